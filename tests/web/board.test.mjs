// The host's view of a room (site/host.html, host.js, board.js) in Debian's headless Chromium or
// Firefox ESR (MEADOW_BROWSER, browser.mjs), on the page from MEADOW_WEB_SITE served by
// meadow-server, the series posted straight through the API from node (rooms.mjs): the host link,
// the players, the histogram and the room's median as each series is stored, hostile names as
// text, taking series out, closing and deleting, the downloads against the API's, the feed across
// a server that stops and starts again, and board mode on two projectors' screens. Screenshots go
// to MEADOW_SCREENSHOTS (build-web/screenshots by default).
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { root, serve, servedInBrowser } from "./browser.mjs";
import { csvRecords } from "./csv.mjs";
import {
  call, downloadedTexts, escapeTime as E, exported, falseStartTime as F, makeRoom, openHost, postSeries, roomSeries,
} from "./rooms.mjs";

const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);
const engine = process.env.MEADOW_BROWSER || "chromium";
const screenshots = process.env.MEADOW_SCREENSHOTS || join(root, "build-web", "screenshots");
const patience = 20000; // ms: a bound on every wait, never a time the page is held to

// Names a page must show as text and a spreadsheet must not run: markup, a formula, text written
// right to left, and none at all.
const markup = "<img src=x onerror=f()>";
const formula = '=HYPERLINK("//x","y")';
const rightToLeft = "שלום עולם";
const anonymous = "Anonymous player";

// A room's series and, worked out here by hand, what the host's view shows of them.
const lesson = [
  roomSeries("Ana", [250, 300, F, 280, E]),
  roomSeries(markup, [310, 320, 330, 340, 350]),
  roomSeries("Ana", [200, 220, 240, 260, 280], { hidden: [2] }), // played partly unseen: never the best
  roomSeries(formula, [F, F, F, F, F]),
  roomSeries(rightToLeft, [F, 410, 420, E, 430]),
  roomSeries("", [260, 270, E, 280, 290]),
];
// Player, series, best average, median reaction; in the order each player first came.
const players = [
  ["Ana", "2", "515 ms", "255 ms"],
  [markup, "1", "330 ms", "330 ms"],
  [formula, "1", "–", "–"],
  [rightToLeft, "1", "601 ms", "420 ms"],
  [anonymous, "1", "370 ms", "275 ms"],
];
// Every reaction above: 20 of them, their median 285 ms; false starts and escapes apart.
const reactions = { count: 20, median: "285 ms", falseStarts: 7, escapes: 3 };

// What the host's view shows, as text.
const shownRoom = (page) => page.evaluate(() => {
  const rows = (selector) => Array.from(document.querySelectorAll(`${selector} tbody tr`), (row) =>
    Array.from(row.cells, (cell) => cell.textContent.trim()).filter((text) => text !== "Take out"));
  return {
    state: document.getElementById("room-state").textContent,
    players: rows("#players"),
    series: Array.from(document.querySelectorAll("#series tbody tr"), (row) => row.dataset.id),
    bins: rows("#room-reactions"),
    median: document.querySelector("#room-reactions text.median")?.textContent ?? null,
    falseStarts: document.getElementById("room-false-starts").textContent,
    escapes: document.getElementById("room-escapes").textContent,
    news: document.getElementById("host-news").textContent,
    // Every request the page made for the room's export: a series that shows without one came
    // by the event stream.
    exports: performance.getEntriesByType("resource").filter((entry) => /trials\.json/.test(entry.name)).length,
  };
});

const seriesShown = (page, count) =>
  page.waitForFunction((count) => document.querySelectorAll("#series tbody tr").length === count,
    { timeout: patience }, count);
const stateSays = (page, words) =>
  page.waitForFunction((words) => document.getElementById("room-state").textContent.includes(words),
    { timeout: patience }, words);

/** Presses a button of the page by its text (the first whose text or label begins so). */
async function press(page, words) {
  const pressed = await page.evaluate((words) => {
    const button = Array.from(document.querySelectorAll("button")).find((b) =>
      !b.hidden && b.getClientRects().length > 0 &&
      ((b.getAttribute("aria-label") || "").startsWith(words) || b.textContent.startsWith(words)));
    if (!button || button.disabled) return false;
    button.click();
    return true;
  }, words);
  assert.ok(pressed, `no button "${words}" to press`);
}

test("the host link: its key kept in this browser and out of the address bar; without a key, or with a wrong one, said plainly", async () => {
  const base = served.url;
  const room = await makeRoom(base, "Year 9 science");
  const host = await openHost(served.browser, base, room);
  await stateSays(host.page, "Open");
  const seen = await host.page.evaluate(() => ({
    href: location.href, title: document.getElementById("room-title").textContent,
    code: document.getElementById("room-code").textContent, join: document.getElementById("join-link").href,
    urls: performance.getEntriesByType("resource").map((entry) => entry.name),
  }));
  assert.equal(seen.href, new URL(`host.html?room=${room.code}`, base).href, "the key out of the address bar");
  assert.deepEqual([seen.title, seen.code, seen.join], ["Year 9 science", room.code, room.joinUrl]);
  assert.ok(seen.urls.every((url) => !url.includes(room.hostKey)), `the key in a URL: ${seen.urls}`);
  // Opened again without the fragment, the key kept in this browser serves.
  await host.page.goto(new URL(`host.html?room=${room.code.toLowerCase()}`, base).href);
  await stateSays(host.page, "Open");
  assert.deepEqual(host.errors, []);
  await host.close();

  // In a fresh browser context each: what the page says.
  const cases = [
    { what: "no key", room, key: false, words: "host link" },
    { what: "a wrong key", room, key: "A".repeat(43), words: "refused" },
    { what: "no room", room: { code: "" }, key: false, words: "host link" },
    { what: "a room that is gone", room: { code: "ZZZZZZ" }, key: "A".repeat(43), words: "no room ZZZZZZ" },
  ];
  for (const { what, room, key, words } of cases) {
    const page = await openHost(served.browser, base, room, { key });
    await page.page.waitForFunction((words) => document.querySelector("main").innerText.includes(words),
      { timeout: patience }, words).catch(async () => {
      assert.fail(`${what}: the page does not say "${words}": ${await page.page.evaluate(() => document.querySelector("main").innerText)}`);
    });
    await page.close();
  }
});

test("each series shows as it is stored: the players, every reaction with the room's median, false starts and escapes apart; names as text; the downloads are the API's", async () => {
  const base = served.url;
  const room = await makeRoom(base, "Hostile names");
  const host = await openHost(served.browser, base, room);
  const { page } = host;
  await stateSays(page, "Open");
  for (const [i, series] of lesson.entries()) {
    await postSeries(base, room.code, series);
    await seriesShown(page, i + 1);
  }
  const shown = await shownRoom(page);
  assert.equal(shown.exports, 1, "a series loaded again rather than streamed");
  assert.deepEqual(shown.players, players);
  assert.deepEqual(shown.series, lesson.map((series) => series.id));
  assert.equal(shown.bins.reduce((sum, [, , count]) => sum + Number(count), 0), reactions.count, JSON.stringify(shown.bins));
  assert.deepEqual([shown.median, shown.falseStarts, shown.escapes],
    [`median ${reactions.median}`, String(reactions.falseStarts), String(reactions.escapes)]);
  // Told short: the last one, and how many came together.
  assert.match(shown.news, /Anonymous player.*370 ms/);
  // Markup stays text: nothing made of it, nothing run.
  const made = await page.evaluate(() => ({
    images: document.images.length, ran: typeof window.f, isolated: document.querySelectorAll("td bdi").length,
  }));
  assert.deepEqual(made, { images: 0, ran: "undefined", isolated: players.length + lesson.length });

  // The downloads through the host's buttons, byte for byte the API's.
  await press(page, "Download CSV");
  await page.waitForFunction(() => window.meadowBlobs.length === 1, { timeout: patience });
  await press(page, "Download JSON");
  await page.waitForFunction(() => window.meadowBlobs.length === 2, { timeout: patience });
  const [csv, json] = await downloadedTexts(page, 2);
  assert.equal(csv, await exported(base, room, "csv"));
  assert.equal(json, await exported(base, room, "json"));
  const names = csvRecords(csv).filter((row) => row.trial === "1").map((row) => row.player);
  assert.deepEqual(names, ["Ana", markup, "Ana", "'" + formula, rightToLeft, ""], "the formula guarded in the CSV");
  assert.deepEqual(host.errors, []);
  await host.close();
});
