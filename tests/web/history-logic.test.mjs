// The page's history without a browser: its modules as they ship (site/src), imported here, for
// what a record says of the browser (its name, the timer's step), the best average's rule, the
// exports, and the page's history where the browser has no IndexedDB.
import { test } from "node:test";
import assert from "node:assert/strict";
import { series, siteModule } from "./fixtures.mjs";

const { browserName, timerStep } = await import(siteModule("probes.js"));
const { recordOf } = await import(siteModule("record.js"));
const { stats } = await import(siteModule("stats.js"));
const { csv, json } = await import(siteModule("export.js"));

// What the probes saw of the browser, as a record keeps it.
const played = { browser: "Chrome 131", precision: "isolated", timerStepMs: 0.005 };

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

test("the record names the browser by its user agent, and the timer's step and isolation", () => {
  for (const [what, userAgent, name] of agents) assert.equal(browserName(userAgent), name, what);
  for (const [step, stepMs] of [[0.005, 0.005], [0.1, 0.1], [1, 1], [100 / 6, 16.7], [0, null]]) {
    let now = 1000;
    assert.equal(timerStep(() => (now += step)), stepMs, `a step of ${step} ms`);
  }
  for (const precision of ["isolated", "not isolated"]) {
    const record = recordOf(series([200, 210, 220, 230, 240]), { ...played, precision }, "abc");
    assert.equal(record.precision, precision);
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

test("the best average is the lowest of series in full view with a reaction", () => {
  for (const [what, given, best] of bests) {
    const records = given.map((one) => recordOf(one, played, "abc"));
    assert.equal(stats(records).bestAverage, best, what);
  }
});

test("what the game hands over that is no series makes no record", () => {
  const good = series([200, 210, 220, 230, 240]);
  for (const wrong of [null, "series", { ...good, results: [200] }, { ...good, average: "200" }]) {
    assert.equal(recordOf(wrong, played, "abc"), null, JSON.stringify(wrong));
  }
});

// What the page takes from outside: a browser it does not know (kept as the user agent says it)
// with a comma and quotes, and the build's version with a line break, each with a leading sign.
test("the CSV and the JSON keep a text from being taken for a formula, quoted where it must be", () => {
  const agent = '=HYPERLINK("http://x"), Browser';
  const version = "-2+3\nnext";
  const record = recordOf(series([312, 999, 287, 750, 301]), { ...played, browser: agent }, version);
  const [header, first] = csv([record]).split("\r\n");
  assert.equal(header, "series,trial,result_ms,kind,input,date_time,refresh_hz,browser,precision,hidden_or_lost_focus,version");
  assert.equal(first, `1,1,312,reaction,key,${record.at},60,"'=HYPERLINK(""http://x""), Browser",isolated (0.005 ms),no,"'-2+3\nnext"`);
  const rows = JSON.parse(json([record]));
  assert.equal(rows.length, 5);
  assert.equal(rows[0].browser, agent);
  assert.equal(rows[3].version, version);
});

test("without IndexedDB the series are shown until the page closes and the status says why", async () => {
  const { history: kept } = await import(siteModule("history.js"));
  await kept.ready;
  assert.deepEqual({ ...kept.status() }, {
    kept: false, persistent: null, message: "Results cannot be kept on this device: this browser has no storage for them.",
  });
  // What the game hands over that is no series is not kept.
  const warn = console.warn;
  console.warn = () => {}; // what it says of a series it refuses
  try {
    for (const wrong of [null, "series", { ...series([200, 210, 220, 230, 240]), results: [200] }]) {
      assert.equal(await kept.add(wrong), null);
    }
  } finally {
    console.warn = warn;
  }
  await kept.add(series([200, 210, 220, 230, 240]));
  assert.equal(kept.records().length, 1);
  assert.equal(kept.records()[0].version, "unknown", "the version of a page no build stamped");
  await kept.clear();
  assert.equal(kept.records().length, 0);
});
