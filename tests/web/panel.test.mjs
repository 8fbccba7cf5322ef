// The results panel (site/src/panel.js, placed by page.js) in Debian's headless Chromium or Firefox
// ESR (MEADOW_BROWSER, browser.mjs), on the page from MEADOW_WEB_SITE: beside or below the game and
// never over it, the game in whole device pixels; the figures and charts of a history of two
// series (a stand-in for the page's history, history.js) and of the page's own history; its
// buttons, which never take Space from the game. Screenshots go to MEADOW_SCREENSHOTS (build-web/screenshots by default).
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  layoutFaults, openAtInstructions, pageBoxes, root, servedInBrowser, waitForScreen,
} from "./browser.mjs";
import { series } from "./fixtures.mjs";

// Judges no timing: run.mjs may run it beside other tests.
export const runsBesideOthers = true;
const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);
const engine = process.env.MEADOW_BROWSER || "chromium";
const screenshots = process.env.MEADOW_SCREENSHOTS || join(root, "build-web", "screenshots");

// Two series as history.js gives them: the second played with the page hidden, so left out of
// the best; one false start (999) and one escape (750) among the trials.
const twoSeries = {
  records: [{ key: 1 }, { key: 2 }],
  setAside: [{ key: 3, reason: "unknown format" }],
  status: { kept: false, persistent: null, message: "Results cannot be kept: this browser's storage is full." },
  stats: {
    last: { average: 244, median: 242.5 },
    bestAverage: 275,
    medianOfLastTen: 259.5,
    averages: [
      { at: "2027-01-02T10:00:00.000Z", average: 275, flagged: false },
      { at: "2027-01-03T10:00:00.000Z", average: 244, flagged: true },
    ],
    reactions: [250, 300, 280, 270, 240, 260, 230, 245],
    falseStarts: 1,
    escapes: 1,
  },
};
const none = {
  records: [], setAside: [], status: { kept: true, persistent: true, message: null },
  stats: {
    last: null, bestAverage: null, medianOfLastTen: null, averages: [], reactions: [], falseStarts: 0, escapes: 0,
  },
};

// In the page, before its scripts: a history as history.js's has it, over `state`, for the panel
// to show in place of the page's own (openPanel), counting the calls of its downloads and clear;
// each download the page starts counted in meadowDownloads and kept from the disk.
function installHistory(state, empty) {
  const listeners = [];
  const calls = { csv: 0, json: 0, clear: 0 };
  const changed = () => listeners.forEach((listener) => listener());
  window.meadowStub = {
    calls,
    set(next) {
      state = next;
      changed();
    },
  };
  const history = {
    ready: Promise.resolve(),
    records: () => state.records,
    setAside: () => state.setAside,
    status: () => state.status,
    stats: () => state.stats,
    csv: () => (++calls.csv, "series,trial\n"),
    json: () => (++calls.json, "[]"),
    clear: () => {
      ++calls.clear;
      state = empty;
      changed();
      return Promise.resolve();
    },
    onChange: (listener) => {
      listeners.push(listener);
      return () => listeners.splice(listeners.indexOf(listener), 1);
    },
  };
  window.meadowStubHistory = history;
  window.meadowDownloads = [];
  addEventListener("click", (event) => {
    if (event.target instanceof HTMLAnchorElement && event.target.download) {
      event.preventDefault();
      window.meadowDownloads.push(event.target.download);
    }
  }, true);
}
const withHistory = (state) => `(${installHistory})(${JSON.stringify(state)}, ${JSON.stringify(none)})`;

// The page at the instructions, its panel showing the history over `state` (panel.js's
// showHistory, which the page calls with its own).
async function openPanel(options, state = twoSeries, more = "") {
  const game = await openAtInstructions(served.browser, served.url, { init: withHistory(state) + more, ...options });
  await game.page.evaluate(async () =>
    (await import(new URL("panel.js", location.href).href)).showHistory(window.meadowStubHistory));
  return game;
}

// A phone's touch screen, where the note that a tap plays takes room too (every window and scale
// without one: scale.test.mjs's sweep).
test("on a phone's touch screen the panel is beside or below the game and the note, never over them", async () => {
  const failures = [];
  for (const size of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    const game = await openPanel({ scale: 3, size, touch: true });
    const shown = await pageBoxes(game.page);
    assert.ok(shown.note, `${size.width}x${size.height}: the note shows on a touch screen`);
    for (const fault of layoutFaults(shown, size)) {
      failures.push(`${size.width}x${size.height} at 3, touch: ${fault}; ${JSON.stringify(shown)}`);
    }
    await game.close();
  }
  assert.deepEqual(failures, []);
});

// What the panel shows, as text: the figures, the charts' tables and points, the messages.
const shownFigures = (page) => page.evaluate(() => {
  const text = (id) => document.getElementById(id).textContent.trim();
  const rows = (figure) => Array.from(document.querySelectorAll(`#${figure} tbody tr`),
    (row) => Array.from(row.cells, (cell) => cell.textContent));
  return {
    average: text("figure-average"), median: text("figure-median"), best: text("figure-best"),
    lastTen: text("figure-ten"), falseStarts: text("figure-false-starts"), escapes: text("figure-escapes"),
    averages: rows("averages").map((row) => [row[0], row[2], row[3]]),
    points: Array.from(document.querySelectorAll("#averages circle"), (point) => point.getAttribute("class")),
    bins: rows("reactions"),
    bars: document.querySelectorAll("#reactions rect.bin").length,
    labels: Array.from(document.querySelectorAll("#results svg"), (svg) => svg.getAttribute("aria-label")),
    storage: text("results-storage"),
    empty: !document.getElementById("results-empty").hidden,
    disabled: Array.from(document.querySelectorAll("#results-actions button"), (button) => button.disabled),
    heading: document.getElementById("results").getAttribute("aria-labelledby"),
  };
});

test("the panel shows the history's figures, its charts with their tables, and the storage message", async () => {
  const game = await openPanel({ size: { width: 1920, height: 1080 } });
  const { page } = game;
  const shown = await shownFigures(page);
  assert.deepEqual(
    [shown.average, shown.median, shown.best, shown.lastTen, shown.falseStarts, shown.escapes],
    ["244 ms", "242.5 ms", "275 ms", "259.5 ms", "1", "1"]);
  assert.deepEqual(shown.averages, [["1", "275 ms", ""], ["2", "244 ms", "yes"]]);
  assert.deepEqual(shown.points, ["kept", "flagged"], "the series played unseen marked");
  // Bins of 25 ms from 225: 230 240 245 | 250 260 270 | 280 | 300.
  assert.deepEqual(shown.bins, [["225", "250", "3"], ["250", "275", "3"], ["275", "300", "1"], ["300", "325", "1"]]);
  assert.equal(shown.bars, 4);
  assert.equal(shown.labels.length, 2);
  assert.match(shown.labels[0], /2 series.*244 ms to 275 ms.*1 played with the page hidden/);
  assert.match(shown.labels[1], /8 reactions.*25 ms.*230 ms to 300 ms/);
  assert.match(shown.storage, /storage is full.*1 record could not be read and was set aside/);
  assert.equal(shown.empty, false);
  assert.deepEqual(shown.disabled, [false, false, false, false]);
  assert.equal(shown.heading, "results-heading");
  await screenshot(page, "desktop");

  // A table opened stays open as a new series draws the chart again.
  await page.click("#averages summary");
  await page.evaluate((next) => window.meadowStub.set(next), {
    ...twoSeries, records: [...twoSeries.records, { key: 4 }],
    stats: { ...twoSeries.stats, averages: [...twoSeries.stats.averages, { at: 0, average: 262, flagged: false }] },
  });
  assert.deepEqual(await page.evaluate(() => [document.querySelector("#averages details").open,
    document.querySelectorAll("#averages tbody tr").length]), [true, 3]);

  // A change in the history draws the panel again: none kept, and the store working.
  await page.evaluate((none) => window.meadowStub.set(none), none);
  const cleared = await shownFigures(page);
  assert.deepEqual([cleared.average, cleared.best, cleared.lastTen, cleared.storage], ["–", "–", "–", ""]);
  assert.deepEqual([cleared.points, cleared.bins, cleared.empty], [[], [], true]);
  assert.deepEqual(cleared.disabled, [true, true, true, true], "nothing to download, share or clear");
  assert.deepEqual(game.errors, []);
  await game.close();
});

// With the page's own history (history.js): a series handed over as the game hands it
// (Module.onSeries) shows in the panel once kept.
test("a series the game hands over shows in the panel once the page's history keeps it", async () => {
  const game = await openAtInstructions(served.browser, served.url, { size: { width: 1920, height: 1080 } });
  const { page } = game;
  await page.evaluate(async () => (await import(new URL("history.js", location.href).href)).history.ready);
  await page.evaluate((given) => Module.onSeries(given), series([250, 999, 300, 750, 280]));
  await page.waitForFunction(() => document.getElementById("figure-average").textContent === "515 ms", { timeout: 20000 });
  const shown = await shownFigures(page);
  assert.deepEqual([shown.best, shown.falseStarts, shown.escapes, shown.averages, shown.empty],
    ["515 ms", "1", "1", [["1", "515 ms", ""]], false]);
  assert.deepEqual(shown.bins.map((bin) => Number(bin[2])).reduce((a, b) => a + b), 3, "three reactions");
  assert.deepEqual(game.errors, []);
  await game.close();
});

// The page in `name`-engine.png; its path told in the test's output.
async function screenshot(page, name, options = {}) {
  mkdirSync(screenshots, { recursive: true });
  const path = join(screenshots, `panel-${name}-${engine}.png`);
  writeFileSync(path, await page.screenshot(options));
  console.log(`screenshot: ${path}`);
}

// A browser that shares files, or one that does not: navigator.share keeps what it is given.
function sharing(can) {
  window.meadowShared = [];
  if (!can) {
    delete Navigator.prototype.share;
    delete Navigator.prototype.canShare;
    return;
  }
  Navigator.prototype.canShare = (data) => Array.isArray(data.files);
  Navigator.prototype.share = async (data) => {
    const file = data.files[0];
    const head = Array.from(new Uint8Array(await file.slice(0, 8).arrayBuffer()));
    window.meadowShared.push({ name: file.name, type: file.type, head, text: data.text });
  };
}

test("Share gives the score as a picture where the browser shares files, else downloads it", async () => {
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  for (const can of [true, false]) {
    const game = await openPanel({ size: { width: 1920, height: 1080 } }, twoSeries, `;(${sharing})(${can})`);
    const { page } = game;
    await page.click("#share");
    const done = await page.waitForFunction(() => window.meadowShared.length + window.meadowDownloads.length > 0,
      { timeout: 20000 }).then(() => page.evaluate(() => ({ shared: window.meadowShared, downloads: window.meadowDownloads })));
    if (can) {
      assert.deepEqual(done.downloads, []);
      assert.equal(done.shared.length, 1);
      const [{ name, type, head, text }] = done.shared;
      assert.deepEqual({ type, head, png: /\.png$/.test(name) }, { type: "image/png", head: png, png: true });
      assert.match(text, /244 ms/);
    } else {
      assert.equal(done.shared.length, 0);
      assert.match(done.downloads.join(), /^meadow-results-.*\.png$/);
    }
    assert.deepEqual(game.errors, []);
    await game.close();
  }
});

// The game's presses read (the test site's hook), and the downloads the page started.
const counting = (page) => page.evaluate(() => {
  window.meadowReads = 0;
  Module.meadowOnPressRead = () => ++window.meadowReads;
});
const counts = (page) => page.evaluate(() => ({
  reads: window.meadowReads, downloads: window.meadowDownloads.length, csv: window.meadowStub.calls.csv,
  json: window.meadowStub.calls.json, focused: document.activeElement.id || document.activeElement.tagName,
}));

test("on a phone the panel is below the game, the page scrolls to it; a tap there is not the game's", async () => {
  const size = { width: 390, height: 844 };
  const game = await openPanel({ scale: 3, size, touch: true });
  const { page } = game;
  await screenshot(page, "phone", { fullPage: true });
  const shown = await pageBoxes(page);
  assert.ok(shown.scrollHeight > size.height && shown.panel.top >= shown.canvas.bottom, JSON.stringify(shown));
  await counting(page);
  await (await page.$("#download-csv")).tap();
  assert.deepEqual(await counts(page), { reads: 0, downloads: 1, csv: 1, json: 0, focused: "BODY" });
  // The game still at its instructions, and a tap on it still the game's.
  await page.evaluate(() => scrollTo(0, 0));
  const { canvas } = await pageBoxes(page);
  await page.touchscreen.tap((canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2);
  await waitForScreen(page, "instructions", "a tap on the game leaving the instructions", { same: false });
  assert.equal((await counts(page)).reads, 1);
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("Clear history asks first, and clears only on yes", async () => {
  const game = await openPanel({ size: { width: 1920, height: 1080 } });
  const { page } = game;
  const state = () => page.evaluate(() => ({
    asking: !document.getElementById("clear-ask").hidden,
    clears: window.meadowStub.calls.clear,
  }));
  await page.click("#clear-history");
  assert.deepEqual(await state(), { asking: true, clears: 0 });
  await page.click("#clear-no");
  assert.deepEqual(await state(), { asking: false, clears: 0 });
  await page.click("#clear-history");
  await page.click("#clear-yes");
  assert.deepEqual(await state(), { asking: false, clears: 1 });
  assert.equal((await shownFigures(page)).empty, true);
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("Space goes to the game after a click on a panel button and with one focused; Enter presses it", async () => {
  const game = await openPanel({ size: { width: 1920, height: 1080 } });
  const { page } = game;
  await counting(page);
  await page.click("#download-csv");
  assert.deepEqual(await counts(page), { reads: 0, downloads: 1, csv: 1, json: 0, focused: "BODY" },
    "a click downloads once and gives the keys back to the game");
  await page.keyboard.press("Space");
  await waitForScreen(page, "instructions", "Space leaving the instructions after the click", { same: false });
  assert.deepEqual(await counts(page), { reads: 1, downloads: 1, csv: 1, json: 0, focused: "BODY" });

  // By the keyboard: Tab moves through the page's controls (the game reads each Tab as a key, as
  // before) up to Download JSON; Space still goes to the game, Enter presses the button.
  for (let tabs = 0; (await counts(page)).focused !== "download-json"; ++tabs) {
    assert.ok(tabs < 20, "Tab reaches Download JSON");
    await page.keyboard.press("Tab");
  }
  assert.ok(await page.evaluate(() => document.activeElement.matches(":focus-visible")), "the focus shows");
  const before = (await counts(page)).reads;
  await page.keyboard.press("Space");
  await page.waitForFunction((before) => window.meadowReads > before, { timeout: 20000 }, before);
  assert.deepEqual({ ...(await counts(page)), reads: undefined },
    { reads: undefined, downloads: 1, csv: 1, json: 0, focused: "download-json" }, "Space pressed no button");
  await page.keyboard.press("Enter");
  assert.deepEqual({ ...(await counts(page)), reads: undefined },
    { reads: undefined, downloads: 2, csv: 1, json: 1, focused: "download-json" }, "Enter pressed Download JSON");
  assert.deepEqual(game.errors, []);
  await game.close();
});
