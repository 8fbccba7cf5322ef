// @ts-check
// The CSV and JSON exports of the records kept: one row per trial, the series numbered from 1,
// oldest first.

/** @typedef {import("./record.js").SeriesRecord} SeriesRecord */

export const columns = ["series", "trial", "result_ms", "kind", "input", "date_time", "refresh_hz", "browser",
  "precision", "hidden_or_lost_focus", "version"];

/**
 * @param {readonly SeriesRecord[]} records
 * @returns {Record<string, string | number | boolean | null>[]}
 */
export function rows(records) {
  return records.flatMap((record, index) => record.trials.map((trial, t) => ({
    series: index + 1,
    trial: t + 1,
    result_ms: trial.result,
    kind: trial.kind,
    input: trial.input,
    date_time: record.at,
    refresh_hz: record.refreshHz,
    browser: record.browser,
    precision: record.precision + (record.timerStepMs === null ? "" : " (" + record.timerStepMs + " ms)"),
    hidden_or_lost_focus: trial.hidden || trial.lostFocus,
    version: record.version,
  })));
}

// A CSV field (RFC 4180): a text that a spreadsheet would take for a formula (= + - @, a tab or a
// carriage return first) gets an apostrophe before it; one with a comma, a quote or a line break
// goes in quotes, its quotes doubled.
/**
 * @param {string | number | boolean | null} value
 * @returns {string}
 */
export function field(value) {
  if (value === null) return "";
  if (typeof value === "boolean") return value ? "yes" : "no";
  let text = String(value);
  if (typeof value === "string" && /^[=+\-@\t\r]/.test(text)) text = "'" + text;
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

/**
 * The CSV: a header, a row per trial, CRLF after every line, as RFC 4180 has it.
 * @param {readonly SeriesRecord[]} records
 * @returns {string}
 */
export function csv(records) {
  return rows(records).reduce((text, row) => text + columns.map((column) => field(row[column])).join(",") + "\r\n",
    columns.join(",") + "\r\n");
}

/**
 * @param {readonly SeriesRecord[]} records
 * @returns {string}
 */
export function json(records) {
  return JSON.stringify(rows(records), null, 2);
}
