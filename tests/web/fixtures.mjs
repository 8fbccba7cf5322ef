// What the page's tests share: the site's folder, the page's own result codes (never typed again
// here) and a series as the game hands it to the page.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { escapeTime, falseStartTime, kindOf } from "../../site/src/codes.js";

export { escapeTime, falseStartTime, kindOf };

// The site's own folder in the tree: its page, modules, worker and stamping.
export const siteSource = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "site");
// A module of the site, to import in node.
export const siteModule = (name) => new URL(`../../site/src/${name}`, import.meta.url).href;

// A series as the game hands it over: five results (999 a false start, 750 an escape), the
// average as the score screen shows it (the sum over 5, truncated); `hiddenTrial` and
// `blurredTrial` name a trial (0 to 4) played hidden or out of focus, `hidden` the series alone,
// `flagged` every trial out of focus; each series ends a minute after the one before.
let clock = Date.UTC(2026, 11, 24, 9, 0, 0);
export function series(results, {
  hiddenTrial = -1, blurredTrial = -1, hidden = false, flagged = false, refreshHz = 60, inputs = [],
} = {}) {
  const trials = results.map((result, i) => {
    const kind = kindOf(result);
    return {
      result, kind, input: kind === "escape" ? "none" : inputs[i] ?? "key",
      hidden: i === hiddenTrial, lostFocus: flagged || i === blurredTrial,
    };
  });
  clock += 60000;
  return {
    results, average: Math.trunc(results.reduce((a, b) => a + b) / 5), trials, refreshHz,
    hidden: hidden || hiddenTrial >= 0, lostFocus: flagged || blurredTrial >= 0, startedAt: clock - 20000,
    endedAt: clock,
  };
}
