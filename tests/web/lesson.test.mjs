// A lesson, in Debian's headless Chromium or Firefox ESR (MEADOW_BROWSER, browser.mjs), on the
// page from MEADOW_WEB_SITE served by meadow-server: a host starts a room from the results panel
// and opens the host's view; three players join it, by the join link, by the code typed and by
// the code typed carelessly, one of them on a touch screen; each plays a series through the real
// game (reactions, a false start, an escape), by key or by tap. The host's view shows each series
// as its score screen shows, by the event stream, and the room's CSV, downloaded through the
// host's button, is each player's own, trial by trial.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { engine, isFirefox, openAtInstructions, openGame, root, servedInBrowser } from "./browser.mjs";
import { csvRecords } from "./csv.mjs";
import { escapeTime, falseStartTime } from "./fixtures.mjs";
import { falseStart, playSeries, readableCanvas, watchOnsets } from "./onset.mjs";
import { downloadedTexts, joinThroughPage, keepDownloads, withInput } from "./rooms.mjs";

const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);
const patience = { polling: 100, timeout: 30000 }; // a bound on each wait, never a time held to
const screenshots = process.env.MEADOW_SCREENSHOTS || join(root, "build-web", "screenshots");

// The players: how each comes to the room, the name each types, and how each presses.
const players = [
  { name: "Ana", how: "link" },
  { name: "Ben Okafor", how: "code" },
  { name: "Chloé", how: "careless", touch: true },
];
// Each series: a reaction, a false start, a reaction, an escape (the press comes in the pause
// after it), a reaction. A false start right after an escape could fall after the next sheep had
// bolted; a reaction's press comes soon after the onset, as a sheep is off the screen some 300 ms
// after it bolts and a busy machine delays a press.
const delays = [60, falseStart, 90, 1500, 40];
const kinds = ["reaction", "false start", "reaction", "escape", "reaction"];

// A tap on the middle of the game, where the page shows it now.
async function tap(page) {
  const box = await (await page.$("#canvas")).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const half = sorted.length >> 1;
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
};
const ms = (value) => (value === null ? "–" : `${Number.isInteger(value) ? value : value.toFixed(1)} ms`);

// The host's row of a player, worked out here from the player's own CSV rows: the series' average
// (the sum over five, truncated), the best only where no trial was played unseen and one is a
// reaction, the median of the reactions.
function expectedRow(name, rows) {
  const results = rows.map((row) => Number(row.result_ms));
  const reactions = rows.filter((row) => row.kind === "reaction").map((row) => Number(row.result_ms));
  const seen = rows.every((row) => row.hidden_or_lost_focus === "no");
  const average = Math.floor(results.reduce((a, b) => a + b) / 5);
  return [name, "1", seen && reactions.length ? ms(average) : "–", ms(reactions.length ? median(reactions) : null)];
}

test("a lesson: a room started from the panel, three players joining it three ways and playing; the host's view shows each series as its score screen does, the room's CSV each player's own", async () => {
  const { browser, url } = served;
  // The host starts the room from the results panel, then opens the host's view on this device.
  const host = await openGame(browser, url, { init: keepDownloads });
  const { page: board } = host;
  await board.waitForSelector("#group-open", patience);
  await withInput(board, async () => {
    await board.click("#group-open");
    await board.click("#host-title");
    await board.keyboard.type("Lesson 4: reactions");
    await board.click("#host-start");
  });
  await board.waitForSelector("#hosted-view", patience);
  const code = await board.$eval("#hosted-code", (shown) => shown.textContent);
  await Promise.all([board.waitForNavigation(), withInput(board, () => board.click("#hosted-view"))]);
  await board.waitForFunction(() => document.getElementById("room-state").textContent.startsWith("Open"), patience);
  assert.equal(await board.$eval("#room-title", (title) => title.textContent), "Lesson 4: reactions");

  // The players join before any plays: by the link, by the code, by the code in small letters
  // with spaces; the touch screen's page at a phone's size.
  const typed = { link: code, code, careless: ` ${code.slice(0, 2).toLowerCase()} ${code.slice(2).toLowerCase()}-` };
  const games = [];
  for (const player of players) {
    const game = await openAtInstructions(browser, player.how === "link" ? `${url}?room=${code}` : url, {
      init: `(${readableCanvas})(); (${keepDownloads})();`,
      window: true, ...(player.touch ? { touch: true, size: { width: 844, height: 390 }, scale: 2 } : {}),
    });
    await joinThroughPage(game.page, code, { name: player.name, typed: typed[player.how] });
    await game.page.evaluate(() => scrollTo(0, 0));
    await watchOnsets(game.page);
    games.push(game);
  }

  // After each score screen the host's view shows the series by the stream, without reading the
  // room's export again; but once: Firefox hands a stream over with its first bytes (the first
  // series, or a keep-alive), and the export is read again then.
  const exportsRead = () => board.evaluate(() =>
    performance.getEntriesByType("resource").filter((entry) => /trials\.json/.test(entry.name)).length);
  const before = await exportsRead();
  // Firefox gives keys to the window in front only: there the players play in turn, each page in
  // front for its whole series, since a press that waits for another page's turn may come after
  // its sheep has run off. Chromium's play side by side, as a class does.
  const play = async (player, i) => {
    const { page } = games[i];
    const series = () => playSeries(page, delays, player.touch ? { press: tap } : {});
    const results = (await (isFirefox ? withInput(page, series) : series())).map((trial) => trial.result);
    assert.deepEqual(results.map((result) => (result === falseStartTime ? "false start" : result === escapeTime ? "escape" : "reaction")),
      kinds, `${player.name}'s series: ${results}`);
    await board.waitForFunction((name) => Array.from(document.querySelectorAll("#players tbody tr"),
      (row) => row.cells[0].textContent).includes(name), patience, player.name);
    return results;
  };
  const played = [];
  if (isFirefox) for (const [i, player] of players.entries()) played.push(await play(player, i));
  else played.push(...(await Promise.all(players.map(play))));
  await board.waitForFunction((count) => document.querySelectorAll("#series tbody tr").length === count, patience, players.length);
  assert.ok(await exportsRead() <= before + 1, "the host's view read the room's export again rather than stream");

  // Each player's own CSV, through the panel's button, and the room's through the host's.
  const own = [];
  for (const { page } of games) {
    await page.evaluate(() => document.getElementById("download-csv").click());
    await page.waitForFunction(() => window.meadowBlobs.length === 1, patience);
    own.push(csvRecords((await downloadedTexts(page, 1))[0]));
  }
  await board.evaluate(() => document.getElementById("download-csv").click());
  await board.waitForFunction(() => window.meadowBlobs.length === 1, patience);
  const room = csvRecords((await downloadedTexts(board, 1))[0]);

  const shared = ["trial", "result_ms", "kind", "input", "date_time", "refresh_hz", "browser", "precision",
    "hidden_or_lost_focus", "version"];
  const pick = (row) => Object.fromEntries(shared.map((column) => [column, row[column]]));
  // The room numbers its series as they came.
  const arrived = [...new Set(room.map((row) => row.player))];
  assert.deepEqual([...arrived].sort(), players.map((player) => player.name).sort());
  players.forEach((player, i) => {
    const theirs = room.filter((row) => row.player === player.name);
    assert.deepEqual(theirs.map(pick), own[i].map(pick), `${player.name}: the room's rows against the player's own`);
    assert.deepEqual(theirs.map((row) => [row.room, row.series]), Array(5).fill([code, String(arrived.indexOf(player.name) + 1)]));
    assert.deepEqual(own[i].map((row) => Number(row.result_ms)), played[i], `${player.name}: the CSV against the score screen`);
    const inputs = own[i].map((row) => row.input);
    assert.deepEqual(inputs, kinds.map((kind) => (kind === "escape" ? "none" : player.touch ? "touch" : "key")), player.name);
  });
  assert.equal(room.length, 5 * players.length);

  // The host's table and histogram, against figures worked out from the players' own rows.
  const shown = await board.evaluate(() => ({
    players: Array.from(document.querySelectorAll("#players tbody tr"), (row) =>
      Array.from(row.cells, (cell) => cell.textContent.trim()).filter((text) => text !== "Take out")),
    binned: Array.from(document.querySelectorAll("#room-reactions tbody tr"), (row) => Number(row.cells[2].textContent))
      .reduce((a, b) => a + b, 0),
    median: document.querySelector("#room-reactions text.median")?.textContent,
    apart: [document.getElementById("room-false-starts").textContent, document.getElementById("room-escapes").textContent],
  }));
  const reactions = own.flat().filter((row) => row.kind === "reaction").map((row) => Number(row.result_ms));
  assert.deepEqual(shown, {
    players: arrived.map((name) => expectedRow(name, own[players.findIndex((player) => player.name === name)])),
    binned: reactions.length,
    median: `median ${ms(median(reactions))}`,
    apart: [String(players.length), String(players.length)],
  });

  // What the lesson looked like, kept for the record: each player's page once its series is sent,
  // and the host's view on the board.
  const folder = join(screenshots, `lesson-${engine}`);
  mkdirSync(folder, { recursive: true });
  for (const [i, { page }] of games.entries()) {
    await page.waitForFunction(() => /sent to/.test(document.getElementById("group-sending").textContent), patience);
    writeFileSync(join(folder, `player-${i + 1}.png`), await page.screenshot({ fullPage: true }));
  }
  await withInput(board, () => board.click("#board-mode"));
  writeFileSync(join(folder, "board.png"), await board.screenshot());
  console.log(`screenshots: ${folder}`);

  for (const game of [host, ...games]) assert.deepEqual(game.errors, []);
  for (const game of [host, ...games]) await game.close();
});
