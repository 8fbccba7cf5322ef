// The page's history of series (site/src/history.js) in Debian's headless Chromium or
// Firefox ESR (MEADOW_BROWSER): series handed to Module.onSeries as the game hands them over, kept
// in IndexedDB across reloads, exported as CSV and JSON, damaged and foreign records set aside,
// and a page whose storage is blocked, missing or full that plays all the same. The page from
// MEADOW_WEB_SITE (scripts/web-build's test site).
import { test } from "node:test";
import assert from "node:assert/strict";
import { accessSync, constants } from "node:fs";
import { join } from "node:path";
import { engine, openAtInstructions, openGame, servedInBrowser } from "./browser.mjs";
import { parseCsv } from "./csv.mjs";
import { kindOf, series } from "./fixtures.mjs";

// Judges no timing: run.mjs may run it beside other tests.
export const runsBesideOthers = true;
const site = process.env.MEADOW_WEB_SITE;
if (!site) throw new Error("MEADOW_WEB_SITE is not set: it names the built page's folder (scripts/web-build prints it)");
accessSync(join(site, "index.html"), constants.R_OK);

const served = servedInBrowser(site);

// In the page: once the history is loaded (the page's own module, history.js, imported again is
// the same module).
const ready = (page) => page.evaluate(async () => {
  const { history } = await import(new URL("history.js", location.href).href);
  await history.ready;
  return true;
});
const addAll = (page, list) => page.evaluate(async (list) => {
  const added = [];
  for (const one of list) added.push(await Module.onSeries(one));
  return added;
}, list);
const history = (page) => page.evaluate(async () => {
  const { history } = await import(new URL("history.js", location.href).href);
  return {
    records: history.records(), stats: history.stats(), status: history.status(),
    setAside: history.setAside(), csv: history.csv(), json: history.json(),
  };
});
const clear = (page) => page.evaluate(async () => {
  const { history } = await import(new URL("history.js", location.href).href);
  await history.clear();
});
// The build's version, as the site's stamping wrote it.
const buildVersion = (page) =>
  page.evaluate(async () => (await import(new URL("build-info.js", location.href).href)).version);
// Once the game has loaded: a page left while its wasm still downloads has that fetch fail, which
// emscripten's glue leaves unhandled (Firefox reports it as the page's error).
const reload = async (page) => {
  await page.waitForFunction(() => document.getElementById("loading").hidden, { timeout: 30000 });
  await page.reload();
  await ready(page);
};

test("series are kept across a reload, with the best, the median of the last ten and the counts", async () => {
  const game = await openGame(served.browser, served.url);
  const { page, errors } = game;
  try {
    await ready(page);
    // Averages 180, 200, 150 and 160 (both played unseen: never the best), 750 and 999 (no
    // reaction), then 505, 260, 420, 395, 230, 300. The last ten: a median of (300 + 395) / 2,
    // where all twelve would give 280 and the first ten 327.5.
    const played = [
      series([170, 175, 180, 185, 190]),
      series([190, 195, 200, 205, 210], { inputs: ["mouse", "touch", "pad", "key", "mouse"] }),
      series([150, 150, 150, 150, 150], { blurredTrial: 2 }),
      series([160, 160, 160, 160, 160], { hidden: true }),
      series([750, 750, 750, 750, 750]),
      series([999, 999, 999, 999, 999]),
      series([250, 999, 260, 270, 750], { refreshHz: null }),
      series([240, 250, 260, 270, 280]),
      series([400, 410, 420, 430, 440], { hiddenTrial: 4, refreshHz: 143.9 }),
      series([230, 999, 240, 250, 260]),
      series([210, 220, 230, 240, 250]),
      series([280, 290, 300, 310, 320]),
    ];
    const added = await addAll(page, played);
    const before = await history(page);
    assert.deepEqual(before.records, added);
    await reload(page);
    const after = await history(page);
    assert.deepEqual(after.records, before.records, "the same records after a reload");
    assert.equal(after.status.kept, true);
    assert.equal(after.status.message, null);
    assert.ok([true, false, null].includes(after.status.persistent), `persistent: ${after.status.persistent}`);
    assert.deepEqual(after.setAside, []);

    const build = await buildVersion(page);
    assert.match(build, /^[0-9a-f]{12}$/, "the stamped build's version");
    const browserName = engine === "firefox" ? /^Firefox \d+$/ : /^Chrome \d+$/;
    after.records.forEach((record, i) => {
      const given = played[i];
      const what = `series ${i + 1}`;
      assert.equal(record.format, 1, what);
      assert.equal(record.at, new Date(given.endedAt).toISOString(), what);
      assert.deepEqual(record.results, given.results, what);
      assert.deepEqual(record.trials, given.trials, what);
      assert.equal(record.average, given.average, what);
      assert.equal(record.refreshHz, given.refreshHz, what);
      assert.equal(record.flagged, given.hidden || given.lostFocus, what);
      assert.match(record.browser, browserName, what);
      // The test server sends the headers that isolate the page.
      assert.equal(record.precision, "isolated", what);
      assert.ok(record.timerStepMs > 0 && record.timerStepMs <= 1, `${what}: step ${record.timerStepMs} ms`);
      assert.equal(record.version, build, what);
    });
    // The median of the five as shown, false starts and escapes included.
    assert.deepEqual(after.records.map((record) => record.median),
      [180, 200, 150, 160, 750, 999, 270, 260, 420, 250, 230, 300]);
    assert.deepEqual(after.stats, {
      last: { average: 300, median: 300 },
      bestAverage: 180,
      medianOfLastTen: 347.5,
      averages: played.map((given) => ({
        at: new Date(given.endedAt).toISOString(), average: given.average, flagged: given.hidden || given.lostFocus,
      })),
      reactions: played.flatMap((given) => given.results.filter((result) => kindOf(result) === "reaction")),
      falseStarts: 7,
      escapes: 6,
    });

    await clear(page);
    await reload(page);
    const cleared = await history(page);
    assert.deepEqual(cleared.records, []);
    assert.equal(cleared.stats.last, null);
    assert.equal(cleared.stats.bestAverage, null);
    assert.equal(cleared.stats.medianOfLastTen, null);
    // A series of false starts alone averages 999, one of escapes 750: neither is ever the best.
    await addAll(page, [series([999, 999, 999, 999, 999]), series([750, 750, 750, 750, 750])]);
    const unreacted = await history(page);
    assert.equal(unreacted.stats.bestAverage, null);
    assert.equal(unreacted.stats.medianOfLastTen, (999 + 750) / 2);
    assert.deepEqual(errors, []);
  } finally {
    await game.close();
  }
});

test("the CSV and the JSON give every trial back, text quoted and kept from being taken for a formula", async () => {
  // What the page takes from outside: a browser it does not know (kept as the user agent says it)
  // with a comma and quotes and a leading sign. (A version that needs quoting: history-logic.)
  const agent = '=HYPERLINK("http://x"), Browser';
  const pretend = (agent) => {
    Object.defineProperty(Navigator.prototype, "userAgent", { configurable: true, get: () => agent });
  };
  // As text, with its arguments in it: evaluateOnNewDocument passes none on both engines.
  const game = await openGame(served.browser, served.url, { init: `(${pretend})(${JSON.stringify(agent)});` });
  const { page, errors } = game;
  try {
    await ready(page);
    const version = await buildVersion(page);
    const played = [
      series([312, 999, 287, 750, 301], { hiddenTrial: 1, refreshHz: 59.94, inputs: ["key", "mouse", "touch"] }),
      series([250, 260, 270, 280, 290], { blurredTrial: 4, refreshHz: null, inputs: ["pad", "pad", "key", "touch", "mouse"] }),
    ];
    await addAll(page, played);
    const { records, csv, json } = await history(page);
    assert.equal(records[0].browser, agent);
    const step = records[0].timerStepMs;
    const expected = played.flatMap((given, s) => given.trials.map((trial, t) => ({
      series: s + 1, trial: t + 1, result_ms: trial.result, kind: trial.kind, input: trial.input,
      date_time: new Date(given.endedAt).toISOString(), refresh_hz: given.refreshHz, browser: agent,
      precision: `isolated (${step} ms)`, hidden_or_lost_focus: trial.hidden || trial.lostFocus, version,
    })));
    assert.deepEqual(JSON.parse(json), expected);

    const [header, ...rows] = parseCsv(csv);
    assert.deepEqual(header, ["series", "trial", "result_ms", "kind", "input", "date_time", "refresh_hz", "browser",
      "precision", "hidden_or_lost_focus", "version"]);
    assert.equal(rows.length, 10);
    rows.forEach((row, i) => {
      const want = expected[i];
      assert.deepEqual(row, [
        String(want.series), String(want.trial), String(want.result_ms), want.kind, want.input, want.date_time,
        want.refresh_hz === null ? "" : String(want.refresh_hz), `'${agent}`, want.precision,
        want.hidden_or_lost_focus ? "yes" : "no", version,
      ], `row ${i + 1}`);
    });
    assert.deepEqual(errors, []);
  } finally {
    await game.close();
  }
});

// A record as history.js writes it, to be spoilt below.
const goodRecord = {
  format: 1, at: "2026-12-24T10:00:00.000Z", startedAt: "2026-12-24T09:59:40.000Z",
  results: [300, 999, 280, 750, 260],
  trials: [
    { result: 300, kind: "reaction", input: "key", hidden: false, lostFocus: false },
    { result: 999, kind: "false start", input: "key", hidden: false, lostFocus: false },
    { result: 280, kind: "reaction", input: "mouse", hidden: false, lostFocus: false },
    { result: 750, kind: "escape", input: "none", hidden: false, lostFocus: false },
    { result: 260, kind: "reaction", input: "touch", hidden: false, lostFocus: false },
  ],
  average: 517, median: 300, refreshHz: 60, browser: "Firefox 128", precision: "not isolated", timerStepMs: 1,
  hidden: false, lostFocus: false, flagged: false, version: "0123abcd",
};
const spoilt = (change) => {
  const record = structuredClone(goodRecord);
  change(record);
  return record;
};
// Stored values that are no record this page reads, and the reason each is set aside for.
const foreign = [
  ["a string", "meadow", /not a record but a string/],
  ["null", null, /not a record but null/],
  ["a list", [1, 2, 3], /not a record but a list/],
  ["no format", spoilt((r) => delete r.format), /no format number/],
  ["a newer format", spoilt((r) => (r.format = 2)), /format 2/],
  ["a format as text", spoilt((r) => (r.format = "1")), /format "1"/],
  ["four results", spoilt((r) => r.results.pop()), /not five results/],
  ["an unknown kind", spoilt((r) => (r.trials[2].kind = "sneeze")), /trial 3: unknown kind "sneeze"/],
  ["a false start that is not 999", spoilt((r) => (r.results[1] = r.trials[1].result = 998)), /trial 2: a false start/],
  ["a trial unlike its result", spoilt((r) => (r.trials[0].result = 301)), /trial 1: its result/],
  ["no date", spoilt((r) => (r.at = "yesterday")), /no date/],
];

test("damaged and foreign records are set aside untouched, the others kept, through adds and a newer database", async () => {
  const game = await openGame(served.browser, served.url);
  const { page, errors } = game;
  try {
    await ready(page);
    await addAll(page, [series([200, 210, 220, 230, 240])]);
    // Straight into the database, beside the page's own connection: the foreign values, then a
    // good record after them.
    const keys = await page.evaluate((values) => new Promise((resolve, reject) => {
      const open = indexedDB.open("meadow");
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const transaction = db.transaction("series", "readwrite");
        const requests = values.map((value) => transaction.objectStore("series").add(value));
        transaction.oncomplete = () => {
          db.close();
          resolve(requests.map((request) => request.result));
        };
        transaction.onabort = () => reject(transaction.error);
      };
    }), [...foreign.map(([, value]) => value), goodRecord]);
    const foreignKeys = keys.slice(0, -1);
    // Everything in the database, key by key.
    const stored = () => page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open("meadow");
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const store = db.transaction("series").objectStore("series");
        const values = store.getAll();
        const keys = store.getAllKeys();
        values.transaction.oncomplete = () => {
          db.close();
          resolve(keys.result.map((key, i) => [key, values.result[i]]));
        };
      };
    }));
    const check = async (what, kept) => {
      const seen = await history(page);
      assert.deepEqual(seen.setAside.map(({ key }) => key), foreignKeys, what);
      seen.setAside.forEach(({ reason }, i) => assert.match(reason, foreign[i][2], `${what}: ${foreign[i][0]}`));
      assert.deepEqual(seen.records.map((record) => record.average), kept, what);
      assert.equal(seen.status.kept, true, what);
      const values = new Map(await stored());
      foreignKeys.forEach((key, i) => assert.deepEqual(values.get(key), foreign[i][1], `${what}: ${foreign[i][0]} untouched`));
    };

    await reload(page);
    await check("after a reload", [220, 517]);
    await addAll(page, [series([300, 310, 320, 330, 340])]);
    await check("after another add", [220, 517, 320]);
    await reload(page);
    await check("after an add and a reload", [220, 517, 320]);

    // A newer build takes the database to a higher version with a store of its own: this page
    // lets it (its connection closes), adds at that version and reads it after a reload.
    await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open("meadow", 5);
      open.onupgradeneeded = () => open.result.createObjectStore("newer");
      open.onerror = () => reject(open.error);
      open.onblocked = () => reject(new Error("blocked by the page's own connection"));
      open.onsuccess = () => {
        open.result.close();
        resolve();
      };
    }));
    await addAll(page, [series([400, 410, 420, 430, 440])]);
    await check("after an upgrade and an add", [220, 517, 320, 420]);
    await reload(page);
    await check("after an upgrade and a reload", [220, 517, 320, 420]);

    // Clearing the history deletes what the page reads and leaves what it set aside.
    await clear(page);
    await reload(page);
    await check("after clearing", []);
    assert.deepEqual(errors, []);
  } finally {
    await game.close();
  }
});

// Storage the page cannot use, set up before its scripts run.
const withoutStorage = [
  ["indexedDB.open throws, as in a private window", () => {
    IDBFactory.prototype.open = () => {
      throw new DOMException("The operation is insecure.", "SecurityError");
    };
  }, /cannot be kept on this device/, true],
  ["indexedDB.open fails", () => {
    IDBFactory.prototype.open = () => {
      const request = { error: new DOMException("Internal error opening backing store", "UnknownError") };
      setTimeout(() => request.onerror?.({ preventDefault() {} }), 0);
      return request;
    };
  }, /cannot be kept on this device/, true],
  ["no indexedDB", () => {
    Object.defineProperty(window, "indexedDB", { configurable: true, value: undefined });
  }, /cannot be kept on this device/, true],
  ["storage full", () => {
    IDBObjectStore.prototype.add = () => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    };
  }, /cannot be kept on this device: its storage is full/, false],
];

test("with its storage blocked, missing or full the page plays and says results cannot be kept", async (t) => {
  for (const [what, init, message, refusedAtLoad] of withoutStorage) {
    await t.test(what, async () => {
      const game = await openAtInstructions(served.browser, served.url, { init });
      const { page, errors } = game;
      try {
        await ready(page);
        const loaded = await history(page);
        assert.equal(loaded.status.kept, !refusedAtLoad, "kept, once loaded");
        if (refusedAtLoad) assert.match(loaded.status.message, message);
        const [record] = await addAll(page, [series([260, 999, 240, 750, 220])]);
        assert.equal(record.average, 493);
        const seen = await history(page);
        assert.equal(seen.status.kept, false);
        assert.match(seen.status.message, message);
        // Shown until the page closes all the same.
        assert.deepEqual(seen.records, [record]);
        assert.equal(seen.stats.last.average, 493);
        assert.deepEqual(errors, []);
      } finally {
        await game.close();
      }
    });
  }
});
