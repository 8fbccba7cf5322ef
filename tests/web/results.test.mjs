// Results kept on the player's device, the game played through the browser's own keyboard in
// Debian's headless Chromium or Firefox ESR (MEADOW_BROWSER, browser.mjs): a series of reactions
// with a false start and an escape, then one during which the page was hidden, kept across a
// reload, shown by the results panel and downloaded as CSV, trial by trial as the score screens
// showed them. The page from MEADOW_WEB_SITE (the test site of scripts/web-build).
import { test } from "node:test";
import assert from "node:assert/strict";
import { installHiding, openAtInstructions, servedInBrowser } from "./browser.mjs";
import { csvRecords } from "./csv.mjs";
import { escapeTime as escape, falseStartTime, kindOf } from "./fixtures.mjs";
import { falseStart, playSeries, readableCanvas, watchOnsets } from "./onset.mjs";

// Judges no timing: run.mjs may run it beside other tests.
export const runsBesideOthers = true;
const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);


// Every blob the page turns into a download, kept so that the test reads what it offered.
function keepDownloads() {
  window.meadowDownloads = [];
  const make = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    window.meadowDownloads.push(blob);
    return make(blob);
  };
}

// As the score screen shows it: the five summed as unsigned 32-bit numbers, divided by five.
const shownAverage = (results) => Math.floor((results.reduce((a, b) => a + b, 0) >>> 0) / 5);

test("two series kept across a reload: the panel's figures and the CSV as the score screens showed them", async () => {
  const game = await openAtInstructions(served.browser, served.url, { init: readableCanvas });
  const { page } = game;
  await watchOnsets(page);
  // A reaction, a false start, a reaction, an escape (the press comes in the pause after it), a
  // reaction. A false start right after an escape could fall after the next sheep had bolted.
  const mixed = await playSeries(page, [150, falseStart, 200, 1500, 250]);
  const first = mixed.map((trial) => trial.result);
  assert.equal(first[1], falseStartTime, `no false start: ${first}`);
  assert.equal(first[3], escape, `no escape: ${first}`);

  // The second series is hidden for a moment in its first trial's wait, which lasts at least
  // 1.6 s after the press that starts it.
  await page.evaluate(installHiding);
  await page.evaluate(() => {
    addEventListener("keydown", () => {
      setTimeout(() => {
        window.meadowHiding.hide();
        setTimeout(() => window.meadowHiding.show(), 200);
      }, 600);
    }, { once: true });
  });
  const second = (await playSeries(page, [180, 220, 160, 200, 240])).map((trial) => trial.result);

  await page.evaluateOnNewDocument(keepDownloads);
  await page.reload();
  // The panel has drawn what was kept.
  await page.waitForFunction(() => document.querySelectorAll("#averages tbody tr").length === 2, { timeout: 30000 });
  const records = await page.evaluate(async () => {
    const { history } = await import(new URL("history.js", location.href).href);
    await history.ready;
    return history.records();
  });
  assert.deepEqual(records.map((record) => record.results), [first, second]);
  assert.deepEqual(records.map((record) => record.flagged), [false, true], "only the hidden series is flagged");

  // The hidden series is left out of the best, and with no reaction in the first the best is none.
  const averages = [shownAverage(first), shownAverage(second)];
  const reacted = first.some((result) => result !== escape && result !== falseStartTime);
  const figures = await page.evaluate(() => ({
    best: document.getElementById("figure-best").textContent,
    ten: document.getElementById("figure-ten").textContent,
    average: document.getElementById("figure-average").textContent,
    falseStarts: document.getElementById("figure-false-starts").textContent,
    escapes: document.getElementById("figure-escapes").textContent,
    averagesTable: [...document.querySelectorAll("#averages tbody tr")].map((row) => row.cells[2].textContent),
  }));
  const ms = (value) => (Number.isInteger(value) ? `${value} ms` : `${value.toFixed(1)} ms`);
  assert.equal(figures.best, reacted ? ms(averages[0]) : "–", JSON.stringify({ figures, averages }));
  assert.equal(figures.ten, ms((averages[0] + averages[1]) / 2), JSON.stringify({ figures, averages }));
  assert.equal(figures.average, ms(averages[1]));
  assert.deepEqual(figures.averagesTable, averages.map(ms), "the chart's table: both series");
  const all = [...first, ...second];
  assert.equal(figures.falseStarts, String(all.filter((r) => r === falseStartTime).length));
  assert.equal(figures.escapes, String(all.filter((r) => r === escape).length));

  // The CSV, downloaded by the panel's button: one row per trial, as the score screens showed them.
  await page.click("#download-csv");
  const csv = await page.waitForFunction(() => window.meadowDownloads.length > 0 && window.meadowDownloads[0].text(),
    { timeout: 10000 });
  const rows = csvRecords(await csv.jsonValue());
  const wanted = [first, second].flatMap((results, series) => results.map((result, trial) => ({
    series: String(series + 1),
    trial: String(trial + 1),
    result_ms: String(result),
    kind: kindOf(result),
    input: kindOf(result) === "escape" ? "none" : "key",
    hidden: series === 1 && trial === 0 ? "yes" : "no",
  })));
  const got = rows.map((row) => ({
    series: row.series, trial: row.trial, result_ms: row.result_ms, kind: row.kind, input: row.input,
    hidden: row.hidden_or_lost_focus,
  }));
  assert.deepEqual(got, wanted);
  assert.ok(rows.every((row) => row.version && row.browser && row.precision && row.date_time), JSON.stringify(rows[0]));
  // The display's refresh rate from the series' animation frames: a headless browser's are 60 a
  // second or so, though a busy machine spaces some out.
  assert.ok(rows.every((row) => Number(row.refresh_hz) > 20 && Number(row.refresh_hz) < 250), JSON.stringify(rows[0]));
  assert.deepEqual(game.errors, []);
  await game.close();
});
