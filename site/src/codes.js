// @ts-check
// A trial's result codes as the game shows them on its score screen (src/results/TrialResult.h),
// what ended a trial and how the player pressed: the page's and its tests' one place for them.

/** ms, the result of a press before the sheep bolted */
export const falseStartTime = 999;
/** ms, the result of a sheep that ran off unpressed */
export const escapeTime = 750;

/** @typedef {"reaction" | "false start" | "escape"} Kind */
/** @typedef {"key" | "mouse" | "touch" | "pad" | "none"} Input */

/** @type {readonly Kind[]} */
export const kinds = Object.freeze(["reaction", "false start", "escape"]);
/** @type {readonly Input[]} */
export const inputs = Object.freeze(["key", "mouse", "touch", "pad", "none"]);

/**
 * What a result shown on the score screen stands for.
 * @param {number} result ms
 * @returns {Kind}
 */
export function kindOf(result) {
  if (result === falseStartTime) return "false start";
  if (result === escapeTime) return "escape";
  return "reaction";
}
