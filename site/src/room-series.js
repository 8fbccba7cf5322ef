// @ts-check
// A series as a room's server takes it: the trial fields of the personal export (export.js's rows,
// one mechanism for both), the player's name and an id of the page's own, so that a series sent
// twice (a retry after a lost answer, two tabs) is stored once.
import { rows } from "./export.js";

/** @typedef {import("./record.js").SeriesRecord} SeriesRecord */
/** @typedef {import("./record.js").RoomSeries} RoomSeries */

export const mostNameCharacters = 24; // the server's limit, in Unicode characters
export const mostTitleCharacters = 80;

/**
 * A name or title as typed, made fit to send: control characters (a pasted tab or line end) as
 * spaces, a lone half of a surrogate pair (no character at all) as U+FFFD, the ends trimmed.
 * @param {string} typed
 * @returns {string}
 */
export function cleanText(typed) {
  // eslint-disable-next-line no-control-regex
  const spaced = String(typed).replace(/[\u0000-\u001f\u007f]/g, " ");
  const whole = spaced.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, "\ufffd");
  return whole.trim();
}

/**
 * Characters as the server counts them: Unicode code points, an emoji of two UTF-16 units as one.
 * @param {string} text
 * @returns {number}
 */
export const characters = (text) => [...text].length;

/**
 * What is wrong with a name or title (after cleanText) longer than `most`, or null.
 * @param {string} text
 * @param {number} most
 * @returns {string | null}
 */
export function lengthProblem(text, most) {
  const count = characters(text);
  return count > most ? "at most " + most + " characters, not " + count : null;
}

/**
 * A new series id: a random UUID (version 4). crypto.randomUUID is there only in a secure context
 * (HTTPS, localhost); on a school's plain http:// address the same comes from getRandomValues.
 * @returns {string}
 */
export function newSeriesId() {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40; // version 4
  bytes[8] = (bytes[8] & 0x3f) | 0x80; // the RFC 4122 variant
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return hex.slice(0, 8) + "-" + hex.slice(8, 12) + "-" + hex.slice(12, 16) + "-" + hex.slice(16, 20) + "-" + hex.slice(20);
}

/**
 * The series of `record` as the room takes it, played by `player`, with the id `id`.
 * @param {SeriesRecord} record
 * @param {string} player
 * @param {string} id
 * @returns {RoomSeries}
 */
export function roomSeriesOf(record, player, id) {
  /** @type {any[]} */
  const trials = rows([record]);
  const { date_time, refresh_hz, browser, precision, version } = trials[0];
  return {
    id,
    player,
    trials: trials.map((row) => ({
      result_ms: row.result_ms, kind: row.kind, input: row.input, hidden_or_lost_focus: row.hidden_or_lost_focus,
    })),
    date_time,
    refresh_hz,
    browser,
    precision,
    version,
  };
}
