// @ts-check
// The figures the results panel shows of the records kept.
import { median } from "./median.js";

/** @typedef {import("./record.js").SeriesRecord} SeriesRecord */

/**
 * @typedef {object} Stats
 * @property {{ average: number, median: number } | null} last the last series' figures
 * @property {number | null} bestAverage
 * @property {number | null} medianOfLastTen of the last ten series' averages
 * @property {{ at: string, average: number, flagged: boolean }[]} averages oldest first
 * @property {number[]} reactions every single reaction's result, ms
 * @property {number} falseStarts
 * @property {number} escapes
 */

/**
 * @param {readonly SeriesRecord[]} kept oldest first
 * @returns {Stats}
 */
export function stats(kept) {
  const last = kept.length ? kept[kept.length - 1] : null;
  /** @type {number | null} */
  let best = null;
  /** @type {number[]} */
  const reactions = [];
  let falseStarts = 0;
  let escapes = 0;
  for (const record of kept) {
    let reacted = false;
    for (const trial of record.trials) {
      if (trial.kind === "reaction") {
        reacted = true;
        reactions.push(trial.result);
      } else if (trial.kind === "false start") {
        ++falseStarts;
      } else {
        ++escapes;
      }
    }
    // The best is the lowest average of a series played in full view with a reaction in it.
    if (!record.flagged && reacted && (best === null || record.average < best)) best = record.average;
  }
  return {
    last: last ? { average: last.average, median: last.median } : null,
    bestAverage: best,
    medianOfLastTen: median(kept.slice(-10).map((record) => record.average)),
    averages: kept.map((record) => ({ at: record.at, average: record.average, flagged: record.flagged })),
    reactions,
    falseStarts,
    escapes,
  };
}
