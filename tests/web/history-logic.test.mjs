// The page's history (src/platform/web/page/history.js) without a browser: the script as it
// ships, run in a context of its own with a user agent, a clock and no IndexedDB, for what it
// reads from the browser (the browser's name, the timer's step) and the best average's rule.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createContext, runInContext } from "node:vm";

const page = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "src", "platform", "web", "page");
const script = readFileSync(join(page, "history.js"), "utf8");

// window.meadowHistory in a page with `userAgent` whose performance.now() moves by `step` ms at
// each call (0: it never moves), cross-origin isolated or not.
function history({ userAgent = "", step = 0.1, isolated = false } = {}) {
  let now = 1000;
  const context = createContext({
    navigator: { userAgent },
    performance: { now: () => (now += step) },
    crossOriginIsolated: isolated,
    console: { ...console, warn: () => {} }, // what it says of a series it refuses
  });
  context.window = context;
  runInContext(script, context);
  return context.meadowHistory;
}

function series(results, { flagged = false } = {}) {
  return {
    results,
    average: Math.trunc(results.reduce((a, b) => a + b) / 5),
    trials: results.map((result) => ({
      result, kind: result === 999 ? "false start" : result === 750 ? "escape" : "reaction",
      input: result === 750 ? "none" : "key", hidden: false, lostFocus: flagged,
    })),
    refreshHz: 60, hidden: false, lostFocus: flagged, startedAt: 0, endedAt: 20000,
  };
}

const agents = [
  ["Chromium on Linux", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36", "Chrome 156"],
  ["headless Chromium", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/131.0.6778.85 Safari/537.36", "Chrome 131"],
  ["Firefox ESR", "Mozilla/5.0 (X11; Linux x86_64; rv:153.0) Gecko/20100101 Firefox/153.0", "Firefox 153"],
  ["Edge", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.91", "Edge 120"],
  ["Opera", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 Safari/537.36 OPR/105.0.0.0", "Opera 105"],
  ["Samsung Internet", "Mozilla/5.0 (Linux; Android 13; SM-S911B) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/23.0 Chrome/115.0.0.0 Mobile Safari/537.36", "Samsung Internet 23"],
  ["Safari on a Mac", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Safari/605.1.15", "Safari 17"],
  ["Safari on an iPhone", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Mobile/15E148 Safari/604.1", "Safari 17"],
  ["Chrome on an iPhone", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/120.0.6099.119 Mobile/15E148 Safari/604.1", "Chrome 120"],
  ["Firefox on an iPhone", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) FxiOS/121.0 Mobile/15E148 Safari/605.1.15", "Firefox 121"],
  ["none", "", "unknown"],
  ["one it does not know, cut short", `SomeBrowser ${"x".repeat(100)}`, `SomeBrowser ${"x".repeat(48)}`],
];

test("the record names the browser by its user agent, and the timer's step and isolation", async () => {
  for (const [what, userAgent, name] of agents) {
    const kept = history({ userAgent });
    await kept.ready;
    const record = await kept.add(series([200, 210, 220, 230, 240]));
    assert.equal(record.browser, name, what);
  }
  for (const [step, isolated, precision, stepMs] of [
    [0.005, true, "isolated", 0.005],
    [0.1, false, "not isolated", 0.1],
    [1, false, "not isolated", 1],
    [100 / 6, false, "not isolated", 16.7],
    [0, false, "not isolated", null],
  ]) {
    const kept = history({ step, isolated });
    const record = await kept.add(series([200, 210, 220, 230, 240]));
    assert.deepEqual([record.precision, record.timerStepMs], [precision, stepMs], `a step of ${step} ms`);
  }
});

// Which series may be the best: played in full view, with at least one reaction.
const bests = [
  ["false starts alone", [series([999, 999, 999, 999, 999])], null],
  ["escapes alone", [series([750, 750, 750, 750, 750])], null],
  ["played unseen", [series([150, 150, 150, 150, 150], { flagged: true })], null],
  ["one reaction among false starts", [series([999, 999, 999, 999, 300]), series([999, 999, 999, 999, 999])], 859],
  ["the lowest of those that count", [series([250, 250, 250, 250, 250]), series([150, 150, 150, 150, 150], { flagged: true }),
    series([240, 240, 240, 240, 240]), series([260, 260, 260, 260, 260])], 240],
];

test("the best average is the lowest of series in full view with a reaction", async () => {
  for (const [what, played, best] of bests) {
    const kept = history();
    for (const one of played) await kept.add(one);
    assert.equal(kept.stats().bestAverage, best, what);
  }
});

test("without IndexedDB the series are shown until the page closes and the status says why", async () => {
  const kept = history();
  await kept.ready;
  assert.deepEqual({ ...kept.status() }, {
    kept: false, persistent: null, message: "Results cannot be kept on this device: this browser has no storage for them.",
  });
  // What the game hands over that is no series is not kept.
  for (const wrong of [null, "series", { ...series([200, 210, 220, 230, 240]), results: [200] }]) {
    assert.equal(await kept.add(wrong), null);
  }
  await kept.add(series([200, 210, 220, 230, 240]));
  assert.equal(kept.records().length, 1);
  await kept.clear();
  assert.equal(kept.records().length, 0);
});
