// @ts-check
// The records the page keeps, one per finished series, and the checks that a series handed over by
// the game, or a record read back from the browser's storage, is one.
import { escapeTime, falseStartTime, inputs, kinds } from "./codes.js";
import { median } from "./median.js";

/** @typedef {import("./codes.js").Kind} Kind */
/** @typedef {import("./codes.js").Input} Input */
/** @typedef {import("./probes.js").Played} Played */

/**
 * One trial of a series: its result as the score screen shows it (ms), what ended it, how the
 * player pressed, and whether the page was hidden or lost the focus during it.
 * @typedef {{ result: number, kind: Kind, input: Input, hidden: boolean, lostFocus: boolean }} Trial
 */

/**
 * A finished series as the game hands it to the page (Module.onSeries): the five results and
 * their average as the score screen shows them; times on the page's wall clock (ms since 1970).
 * @typedef {object} Series
 * @property {number[]} results
 * @property {number} average
 * @property {Trial[]} trials
 * @property {number | null} refreshHz
 * @property {boolean} hidden
 * @property {boolean} lostFocus
 * @property {number} startedAt
 * @property {number} endedAt
 */

/**
 * A series as the page keeps it in the browser's storage (format 1).
 * @typedef {object} SeriesRecord
 * @property {number} format
 * @property {string} at ISO date and time the series ended
 * @property {string | null} startedAt
 * @property {number[]} results
 * @property {Trial[]} trials
 * @property {number} average
 * @property {number} median of the five as shown, false starts and escapes included
 * @property {number | null} refreshHz
 * @property {string} browser
 * @property {"isolated" | "not isolated"} precision
 * @property {number | null} timerStepMs
 * @property {boolean} hidden
 * @property {boolean} lostFocus
 * @property {boolean} flagged played partly unseen or in another window's shadow: never the best
 * @property {string} version the page's build
 */

/**
 * A series as a room's server will take it: the export's fields, one series with its trials.
 * @typedef {object} RoomSeries
 * @property {string} id
 * @property {string} player
 * @property {{ result_ms: number, kind: Kind, input: Input, hidden_or_lost_focus: boolean }[]} trials
 * @property {string} date_time
 * @property {number | null} refresh_hz
 * @property {string} browser
 * @property {string} precision
 * @property {string} version
 */

/** The shape of a record written here; a record of another format is set aside, not read. */
export const format = 1;

/** @param {unknown} value @returns {value is number} */
const isNumber = (value) => typeof value === "number" && isFinite(value);
/** @param {unknown} value @returns {value is boolean} */
const isBool = (value) => typeof value === "boolean";

/**
 * What is wrong with five trials (from the game or from a record), or null.
 * @param {unknown} results
 * @param {unknown} trials
 * @returns {string | null}
 */
export function trialsProblem(results, trials) {
  if (!Array.isArray(results) || results.length !== 5) return "not five results";
  if (!Array.isArray(trials) || trials.length !== 5) return "not five trials";
  for (let i = 0; i < 5; ++i) {
    const trial = trials[i];
    const which = "trial " + (i + 1) + ": ";
    if (!isNumber(results[i])) return which + "its result is not a number";
    if (trial === null || typeof trial !== "object") return which + "not an object";
    if (trial.result !== results[i]) return which + "its result is not the series' own";
    if (!kinds.includes(trial.kind)) return which + "unknown kind " + JSON.stringify(trial.kind);
    if (!inputs.includes(trial.input)) return which + "unknown input " + JSON.stringify(trial.input);
    if (trial.kind === "false start" && trial.result !== falseStartTime) return which + "a false start is not 999";
    if (trial.kind === "escape" && trial.result !== escapeTime) return which + "an escape is not 750";
    if (!isBool(trial.hidden) || !isBool(trial.lostFocus)) return which + "hidden or lost focus not true or false";
  }
  return null;
}

/**
 * Why a stored value is not a record this page reads, or null when it is one.
 * @param {any} value
 * @returns {string | null}
 */
export function recordProblem(value) {
  if (value === null || typeof value !== "object" || Array.isArray(value)) {
    return "not a record but " + (value === null ? "null" : Array.isArray(value) ? "a list" : "a " + typeof value);
  }
  if (!("format" in value)) return "no format number";
  if (value.format !== format) {
    return "format " + JSON.stringify(value.format) + ", not the " + format + " this page reads";
  }
  if (typeof value.at !== "string" || isNaN(Date.parse(value.at))) return "no date and time";
  if (value.startedAt !== null && typeof value.startedAt !== "string") return "start time not a date";
  const trials = trialsProblem(value.results, value.trials);
  if (trials) return trials;
  if (!isNumber(value.average) || !isNumber(value.median)) return "no average or median";
  if (value.refreshHz !== null && !isNumber(value.refreshHz)) return "refresh rate not a number";
  if (typeof value.browser !== "string" || typeof value.version !== "string") return "no browser or version";
  if (value.precision !== "isolated" && value.precision !== "not isolated") return "unknown timer precision";
  if (value.timerStepMs !== null && !isNumber(value.timerStepMs)) return "timer step not a number";
  if (!isBool(value.hidden) || !isBool(value.lostFocus) || !isBool(value.flagged)) return "flags not true or false";
  return null;
}

/**
 * The record of a series as the game hands it over, played in `played` on build `version`, or
 * null when the series is not one.
 * @param {any} series
 * @param {Played} played
 * @param {string} version
 * @returns {SeriesRecord | null}
 */
export function recordOf(series, played, version) {
  if (series === null || typeof series !== "object") return null;
  if (trialsProblem(series.results, series.trials) || !isNumber(series.average)) return null;
  /** @type {Trial[]} */
  const trials = series.trials.map((/** @type {Trial} */ trial) => ({
    result: trial.result, kind: trial.kind, input: trial.input, hidden: trial.hidden, lostFocus: trial.lostFocus,
  }));
  const hidden = series.hidden === true || trials.some((trial) => trial.hidden);
  const lostFocus = series.lostFocus === true || trials.some((trial) => trial.lostFocus);
  const ended = isNumber(series.endedAt) ? series.endedAt : Date.now();
  /** @type {number[]} */
  const results = series.results.slice();
  return {
    format,
    at: new Date(ended).toISOString(),
    startedAt: isNumber(series.startedAt) ? new Date(series.startedAt).toISOString() : null,
    results,
    trials,
    average: series.average,
    // Of the five as the score screen shows them, false starts (999) and escapes (750) included.
    median: /** @type {number} */ (median(results)),
    refreshHz: isNumber(series.refreshHz) ? series.refreshHz : null,
    browser: played.browser,
    precision: played.precision,
    timerStepMs: played.timerStepMs,
    hidden,
    lostFocus,
    flagged: hidden || lostFocus,
    version: String(version),
  };
}
