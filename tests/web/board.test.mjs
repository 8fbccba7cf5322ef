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
import { engine, root, serve, servedInBrowser } from "./browser.mjs";
import { csvRecords } from "./csv.mjs";
import { escapeTime as E, falseStartTime as F } from "./fixtures.mjs";
import { call, downloadedTexts, exported, makeRoom, openHost, postSeries, roomSeries } from "./rooms.mjs";

// Judges no timing: run.mjs may run it beside other tests.
export const runsBesideOthers = true;

const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);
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
  // The first series opens the stream in Firefox, which hands it over with its first bytes: the
  // series after it must all come by the stream, with no export read again.
  let exports = null;
  for (const [i, series] of lesson.entries()) {
    await postSeries(base, room.code, series);
    await seriesShown(page, i + 1);
    exports ??= (await shownRoom(page)).exports;
  }
  const shown = await shownRoom(page);
  assert.equal(shown.exports, exports, "a series loaded again rather than streamed");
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

test("the host takes out a series and a player's series, closes the room, and deletes it after asking; a second host's view is told", async () => {
  const base = served.url;
  const room = await makeRoom(base, "Taking out");
  for (const series of lesson) await postSeries(base, room.code, series);
  const host = await openHost(served.browser, base, room);
  const other = await openHost(served.browser, base, room);
  const { page } = host;
  await seriesShown(page, lesson.length);
  await seriesShown(other.page, lesson.length);
  const stored = async () => [...new Set(JSON.parse(await exported(base, room, "json")).map((row) => row.series_id))];

  // One series: the second of Ana's.
  await press(page, "Take out series 3");
  await seriesShown(page, lesson.length - 1);
  const left = lesson.filter((_, i) => i !== 2).map((series) => series.id);
  assert.deepEqual(await stored(), left);
  // A player's: asked first; "no" keeps them.
  await press(page, `Take out every series of ${markup}`);
  await press(page, "No, keep them");
  assert.deepEqual(await stored(), left);
  await press(page, "Take out every series of Ana");
  await press(page, "Yes, take them out");
  await seriesShown(page, lesson.length - 2);
  const kept = lesson.filter((series) => series.player !== "Ana").map((series) => series.id);
  assert.deepEqual(await stored(), kept);
  assert.deepEqual((await shownRoom(page)).players.map(([name]) => name), [markup, formula, rightToLeft, anonymous]);

  // Closed: a post is refused, what is in it stays.
  await press(page, "Close the room");
  await press(page, "Yes, close it");
  await stateSays(page, "Closed");
  assert.equal((await call(base, "POST", `/api/rooms/${room.code}/series`, { body: roomSeries("Late", [300, 300, 300, 300, 300]) })).status, 410);
  assert.deepEqual(await stored(), kept);

  // Deleted after asking, "no" first: then nothing of it is left on the server.
  await press(page, "Delete the room");
  await press(page, "No, keep it");
  assert.equal((await call(base, "GET", `/api/rooms/${room.code}`)).status, 200);
  await press(page, "Delete the room");
  await press(page, "Yes, delete it all");
  await stateSays(page, "is deleted");
  for (const path of ["", "/trials.csv", "/trials.json", "/events"]) {
    const answer = await call(base, "GET", `/api/rooms/${room.code}${path}`, { key: room.hostKey });
    assert.equal(answer.status, 404, `${path || "the room"} after deleting: ${answer.status} ${answer.text}`);
  }
  // The other host's stream ended with the room.
  await stateSays(other.page, "has been deleted");
  assert.deepEqual((await shownRoom(other.page)).series, []);
  // The room asked for once its stream ended, to tell a deletion from a drop: a 404, as it should.
  assert.deepEqual([...host.errors, ...other.errors].filter((line) => !/status of 404/.test(line)), []);
  await host.close();
  await other.close();
});

test("after the server is killed and started again on the same store, the feed shows what was posted meanwhile exactly once", async () => {
  const folder = mkdtempSync(join(tmpdir(), "meadow-board-"));
  const store = join(folder, "rooms.db");
  let server = await serve(site, 0, { store });
  const { port } = server;
  try {
    const room = await makeRoom(server.url, "Dropped");
    const before = roomSeries("Before", [300, 310, 320, 330, 340]);
    await postSeries(server.url, room.code, before);
    const host = await openHost(served.browser, server.url, room);
    const { page } = host;
    await seriesShown(page, 1);

    await server.close("SIGKILL");
    await stateSays(page, "Connection lost");
    // Meanwhile, through a server on the same store at another address, which the page never
    // reaches: it learns of these two only once it is back.
    server = await serve(site, 0, { store });
    const meanwhile = [roomSeries("Meanwhile", [250, 260, F, 270, 280]), roomSeries("", [E, 240, 250, 260, 270])];
    for (const series of meanwhile) await postSeries(server.url, room.code, series);
    await server.close();
    server = await serve(site, port, { store });

    await seriesShown(page, 3);
    await stateSays(page, "Open");
    const after = roomSeries("After", [200, 210, 220, 230, 240]);
    await postSeries(server.url, room.code, after);
    await seriesShown(page, 4);
    const shown = await shownRoom(page);
    assert.deepEqual(shown.series, [before, ...meanwhile, after].map((series) => series.id));
    assert.deepEqual(shown.players.map(([name, count]) => [name, count]),
      [["Before", "1"], ["Meanwhile", "1"], [anonymous, "1"], ["After", "1"]]);
    // The page saw its connection fail while the server was away: those are its only errors.
    assert.ok(host.errors.every((line) => /Failed to load resource|NetworkError|ERR_CONNECTION_REFUSED/i.test(line)),
      host.errors.join("\n"));
    await host.close();
  } finally {
    await server.close();
    rmSync(folder, { recursive: true, force: true });
  }
});

// In the page: what keeps the board from being read from the back of a room, a line each: the page
// scrolling, text beyond the screen or cut by a box that clips it, the three parts over one
// another, text under 2 % of the screen's height (the board's type is 3 %, a little less where
// many players must fit), the room's code under 12 %. Text in the chart's drawing counts at the
// size it is drawn.
const boardFaults = (page) => page.evaluate(() => {
  const faults = [];
  const least = innerHeight / 50;
  const page = document.documentElement;
  if (page.scrollWidth > innerWidth || page.scrollHeight > innerHeight) {
    faults.push(`the page scrolls: ${page.scrollWidth} x ${page.scrollHeight} in ${innerWidth} x ${innerHeight}`);
  }
  const inside = (a, b) => a.left >= b.left - 0.5 && a.top >= b.top - 0.5 && a.right <= b.right + 0.5 && a.bottom <= b.bottom + 0.5;
  const screen = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  const texts = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  let shown = 0;
  for (let node = texts.nextNode(); node; node = texts.nextNode()) {
    const text = node.textContent.trim();
    const holder = node.parentElement;
    if (!text || holder.closest(".unseen, style, script")) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) continue; // not drawn: display none, or a closed toggle
    ++shown;
    if (!inside(box, screen)) faults.push(`"${text}" beyond the screen: ${JSON.stringify(box)}`);
    for (let outer = holder.parentElement; outer && outer !== document.body; outer = outer.parentElement) {
      if (getComputedStyle(outer).overflow !== "visible" && !inside(box, outer.getBoundingClientRect())) {
        faults.push(`"${text}" cut by its ${outer.tagName.toLowerCase()}#${outer.id}`);
      }
    }
    const svg = holder.closest("svg");
    const size = parseFloat(getComputedStyle(holder).fontSize) * (svg ? svg.getScreenCTM().a : 1);
    if (size < least - 0.01) faults.push(`"${text}" at ${size.toFixed(1)} px, under ${least.toFixed(1)}`);
  }
  const parts = ["room-part", "players-part", "chart-part"].map((id) => document.getElementById(id).getBoundingClientRect());
  parts.forEach((a, i) => parts.slice(i + 1).forEach((b) => {
    if (a.right > b.left + 0.5 && b.right > a.left + 0.5 && a.bottom > b.top + 0.5 && b.bottom > a.top + 0.5) faults.push("parts over one another");
  }));
  const code = parseFloat(getComputedStyle(document.getElementById("room-code")).fontSize);
  // 14 % of the height, less on a screen narrower than 16:9, where the code's column is the limit.
  if (code < Math.min(innerHeight * 0.12, innerWidth * 0.07)) faults.push(`the code at ${code} px`);
  if (shown < 20) faults.push(`only ${shown} texts shown`);
  return faults;
});

test("board mode fits projectors of 1920x1080, 1280x720, 1280x800 and 1024x768: nothing scrolls or is cut, the type large; a crowded room says how many more", async () => {
  const base = served.url;
  const folder = join(screenshots, `board-${engine}`);
  mkdirSync(folder, { recursive: true });
  // A class's worth of players, the hostile names among them, and a crowd beyond what fits.
  const rooms = { class: 12, crowd: 45 };
  const failures = [];
  for (const [name, count] of Object.entries(rooms)) {
    const room = await makeRoom(base, `Board: ${name}`);
    const names = [markup, formula, rightToLeft, "", ...Array.from({ length: count - 4 }, (_, i) => `Player ${i + 1}`)];
    for (const [i, player] of names.entries()) {
      await postSeries(base, room.code, roomSeries(player, [200 + 7 * i, 240 + (i % 5) * 20, i % 4 ? 280 : F, 300 + i, i % 6 ? 260 : E]));
    }
    const host = await openHost(served.browser, base, room, { size: { width: 1920, height: 1080 } });
    const { page } = host;
    await seriesShown(page, count);
    await press(page, "Board mode");
    // Two 16:9 projectors, a 16:10 and a 4:3 one.
    for (const size of [{ width: 1920, height: 1080 }, { width: 1280, height: 720 }, { width: 1280, height: 800 }, { width: 1024, height: 768 }]) {
      await page.setViewport(size);
      await page.waitForFunction((width) => innerWidth === width, { timeout: patience }, size.width);
      // Fitted again after the resize, by its handler.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const file = join(folder, `${name}-${size.width}x${size.height}.png`);
      await page.screenshot({ path: file });
      console.log(`board mode: ${file}`);
      const where = `${name} at ${size.width}x${size.height}`;
      for (const fault of await boardFaults(page)) failures.push(`${where}: ${fault}`);
      const told = await page.evaluate(() => {
        const rows = Array.from(document.querySelectorAll("#players tbody tr"));
        const more = document.getElementById("players-more");
        return { shown: rows.filter((row) => !row.hidden).length, more: more.hidden ? "" : more.textContent };
      });
      // Every player shown, or those that fit and how many more there are.
      const more = count - told.shown;
      if (told.shown === 0 || (more === 0 ? told.more !== "" : !told.more.startsWith(`and ${more} more players`))) {
        failures.push(`${where}: ${told.shown} of ${count} players shown, and "${told.more}"`);
      }
      if (name === "class" && more > 0) failures.push(`${where}: a class of ${count} does not fit`);
    }
    // Out of board mode by Escape: every player in the table again.
    await page.keyboard.press("Escape");
    const after = await page.evaluate(() => ({
      board: document.body.classList.contains("board"),
      hidden: document.querySelectorAll("#players tbody tr[hidden]").length,
    }));
    assert.deepEqual(after, { board: false, hidden: 0 }, name);
    assert.deepEqual(host.errors, []);
    await host.close();
  }
  assert.deepEqual(failures, []);
});
