// Playing in a room, in Debian's headless Chromium or Firefox ESR (MEADOW_BROWSER, browser.mjs),
// through the browser's own keyboard and mouse, against meadow-server on SQLite: joining by the
// link, by the code typed and by the code typed carelessly, the room's title and the player's name
// shown as text, typing a name playing nothing; every series reaching the room exactly once with
// the network gone, the server killed and started again, the tab closed while offline and two
// tabs opened later; a closed room, a deleted room, leaving a room. The pages play side by side,
// each in a context of its own, in one browser.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openAtInstructions, serve, servedInBrowser } from "./browser.mjs";
import { siteSource } from "./fixtures.mjs";
import {
  asHost, joinThroughPage, makeRoom, playFalseStarts, seriesIn, untilLine, untilSending, untilSeriesIn, watchShown,
  withInput,
} from "./rooms.mjs";

// Judges no timing: run.mjs may run it beside other tests.
export const runsBesideOthers = true;

const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);

// The page at the instructions, at `address`, watched by watchShown; `reads` counts the presses
// the game reads (the test site's hook).
async function openPage(address, browser = served.browser) {
  const game = await openAtInstructions(browser, address, { window: true });
  await watchShown(game.page, "instructions");
  await game.page.evaluate(() => {
    window.meadowReads = 0;
    Module.meadowOnPressRead = () => ++window.meadowReads;
  });
  return game;
}

// The series the page's own history keeps, once it keeps `count` (or after 20 s): the date and
// time each ended and its five results.
const keptHere = (page, count = 1) => page.evaluate(async (count) => {
  const { history } = await import(new URL("history.js", location.href).href);
  await history.ready;
  for (let waited = 0; history.records().length < count && waited < 20000; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return history.records().map((record) => ({ at: record.at, results: record.results }));
}, count);

// What is wrong with the series a room holds, against the series `kept` in the page's history,
// played by `player`: each there once, whole, as played.
function heldFaults(held, kept, player) {
  const faults = [];
  const series = Object.entries(held).map(([id, { player: by, trials }]) => ({
    id, by, at: trials[0].date_time, results: trials.map((row) => row.result_ms),
  }));
  if (series.length !== kept.length) faults.push(`${series.length} series, not ${kept.length}`);
  for (const { at, results } of kept) {
    const found = series.filter((one) => one.at === at);
    if (found.length !== 1) faults.push(`the series of ${at} there ${found.length} times`);
    for (const one of found) {
      if (one.results.join() !== results.join()) faults.push(`${one.id}: results ${one.results}, not ${results}`);
      if (one.by !== player) faults.push(`${one.id}: player ${JSON.stringify(one.by)}, not ${JSON.stringify(player)}`);
    }
  }
  return faults;
}

describe("a room", { concurrency: true }, () => {
  // How the player comes to the room, and the name typed: markup, a spreadsheet's formula and
  // right-to-left text (with an override of the direction), each of which must show as typed.
  const joins = [
    { how: "by the link", link: true, name: "<img src=x onerror=f()>" },
    { how: "by the code typed", typed: (code) => code, name: "=1+1 Ann", leaves: true },
    { how: "by the code in small letters with spaces and a dash", typed: (code) => ` ${code.slice(0, 3).toLowerCase()}-${code.slice(3).toLowerCase()} `, name: "\u202eשרה כהן" },
  ];
  for (const { how, link, typed, name, leaves } of joins) {
    test(`joined ${how}: the room's title and the name shown as text, typing plays nothing, the series arrives once`, async () => {
      const title = `<b>Class</b> =SUM(A1) ${how.length}`;
      const room = await makeRoom(served.url, title);
      const game = await openPage(link ? `${served.url}?room=${room.code}` : served.url);
      const { page } = game;
      if (!link) {
        await withInput(page, async () => {
          await page.click("#group-open");
          await page.click("#join-code");
          await page.keyboard.type(typed(room.code));
        });
      }
      await page.waitForFunction((title) => document.getElementById("join-title").textContent.includes(title),
        { polling: 100, timeout: 20000 }, title);
      await withInput(page, async () => {
        await page.click("#join-name");
        await page.keyboard.type(name);
      });
      // Every key typed, Space among them, was the field's.
      const still = await page.evaluate(() => [window.meadowShown.name, window.meadowReads]);
      assert.deepEqual(still, ["instructions", 0], "typing a name played the game");
      await withInput(page, () => page.click("#join-button"));
      await page.waitForFunction(() => !document.getElementById("group-room").hidden, { polling: 100, timeout: 20000 });
      const shown = await page.$eval("#group", (group) => ({
        line: group.querySelector("#group-room").textContent,
        elements: [...group.querySelectorAll("#group-room *")].map((element) => element.localName),
        images: group.querySelectorAll("img").length,
      }));
      assert.ok(shown.line.includes(`room ${room.code}`) && shown.line.includes(title) && shown.line.includes(name),
        `the room's line: ${JSON.stringify(shown)}`);
      assert.deepEqual([shown.elements, shown.images], [["strong", "bdi", "bdi"], 0], "markup in the room's line");
      // The keys are the game's again: Space starts a series.
      await playFalseStarts(page);
      const held = await untilSeriesIn(served.url, room, 1);
      await untilSending(page, `sent to ${room.code}`);
      const kept = await keptHere(page);
      assert.deepEqual(heldFaults(await seriesIn(served.url, room), kept, name), []);
      assert.equal(held[Object.keys(held)[0]].trials[0].room, room.code);
      if (leaves) {
        // Leaving: the page says so, and the next series stays on this device only.
        await withInput(page, () => page.click("#leave-room"));
        await page.waitForFunction(() => document.getElementById("group-room").hidden, { polling: 100 });
        assert.match(await page.$eval("#group-said", (line) => line.textContent), new RegExp(`left room ${room.code}`));
        await playFalseStarts(page);
        assert.equal((await keptHere(page, 2)).length, 2);
        assert.equal(await page.$eval("#group-sending", (line) => line.textContent), "");
        assert.deepEqual(heldFaults(await seriesIn(served.url, room), kept, name), []);
      }
      await game.close();
    });
  }

  test("the network gone mid-series, two series played, the network back: both arrive, nothing twice", async () => {
    const room = await makeRoom(served.url, "offline");
    const game = await openPage(`${served.url}?room=${room.code}`);
    const { page } = game;
    await joinThroughPage(page, room.code);
    const first = playFalseStarts(page);
    await page.waitForFunction(() => window.meadowShown.name === null, { polling: 100 });
    await page.setOfflineMode(true);
    await first;
    await playFalseStarts(page);
    await untilSending(page, "waiting to send (2)");
    assert.deepEqual(Object.keys(await seriesIn(served.url, room)), []);
    await page.setOfflineMode(false);
    await untilSending(page, `sent to ${room.code}`);
    const kept = await keptHere(page, 2);
    assert.equal(kept.length, 2);
    assert.deepEqual(heldFaults(await seriesIn(served.url, room), kept, ""), []);
    await game.close();
  });

  test("the server killed mid-series and started again on its store: both series arrive, nothing twice", async () => {
    const folder = mkdtempSync(join(tmpdir(), "meadow-room-test-"));
    const store = join(folder, "rooms.db");
    let server = await serve(site, 0, { store });
    try {
      const room = await makeRoom(server.url, "restarted");
      const game = await openPage(`${server.url}?room=${room.code}`);
      const { page } = game;
      await joinThroughPage(page, room.code);
      const first = playFalseStarts(page);
      await page.waitForFunction(() => window.meadowShown.name === null, { polling: 100 });
      await server.close("SIGKILL");
      await first;
      await playFalseStarts(page);
      await untilSending(page, "waiting to send (2)");
      server = await serve(site, server.port, { store });
      await untilSending(page, `sent to ${room.code}`);
      const kept = await keptHere(page, 2);
      assert.equal(kept.length, 2);
      assert.deepEqual(heldFaults(await seriesIn(server.url, room), kept, ""), []);
      await game.close();
    } finally {
      await server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("the tab closed while offline, two tabs opened later: the series arrives once", async () => {
    const room = await makeRoom(served.url, "closed tab");
    const game = await openPage(`${served.url}?room=${room.code}`);
    const { page } = game;
    await joinThroughPage(page, room.code, { name: "Kim" });
    await page.setOfflineMode(true);
    await playFalseStarts(page);
    await untilSending(page, "waiting to send (1)");
    const context = page.browserContext();
    await page.close();
    // Later, two tabs of the same browser at once: both find the series waiting.
    const tabs = await Promise.all([0, 1].map(async () => {
      const tab = await context.newPage();
      await tab.setViewport({ width: 1280, height: 1000 });
      await tab.goto(served.url);
      return tab;
    }));
    await Promise.all(tabs.map((tab) => untilSending(tab, `sent to ${room.code}`)));
    const kept = await keptHere(tabs[0]);
    assert.equal(kept.length, 1);
    assert.deepEqual(heldFaults(await seriesIn(served.url, room), kept, "Kim"), []);
    await game.close();
  });

  test("a room started from the panel: its code, join link and QR code, its host link with the key this once", async () => {
    const game = await openPage(served.url);
    const { page } = game;
    const title = "Class 3B <i>=2+2</i>";
    await withInput(page, async () => {
      await page.click("#group-open");
      await page.click("#host-title");
      await page.keyboard.type(title);
    });
    assert.deepEqual(await page.evaluate(() => [window.meadowShown.name, window.meadowReads]), ["instructions", 0],
      "typing a title played the game");
    await withInput(page, () => page.click("#host-start"));
    await page.waitForFunction(() => document.querySelector("#hosted-qr svg"), { polling: 100, timeout: 20000 });
    const shown = await page.evaluate(async () => {
      const { hostedRooms } = await import(new URL("rooms-db.js", location.href).href);
      const code = document.getElementById("hosted-code").textContent;
      return {
        code, kept: await hostedRooms.get(code),
        join: document.getElementById("hosted-link").href,
        host: document.getElementById("hosted-host-link").value,
        view: document.getElementById("hosted-view").href,
        modules: document.querySelector("#hosted-qr path").getAttribute("d"),
        privacy: document.getElementById("group-privacy").getClientRects().length > 0,
      };
    });
    const { code, kept } = shown;
    assert.match(code, /^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{6}$/);
    assert.deepEqual([shown.join, shown.view, shown.host, kept.title, shown.privacy], [
      `${served.url}?room=${code}`, `${served.url}host.html?room=${code}`,
      `${served.url}host.html?room=${code}#host=${kept.hostKey}`, title, true,
    ]);
    // The key kept is the room's: the host reads it with it; the title is the server's too.
    assert.equal((await asHost(served.url, kept, "/trials.json")).status, 200);
    assert.equal((await (await fetch(new URL(`api/rooms/${code}`, served.url))).json()).title, title);
    // The QR code's dark modules are the join link's as the library encodes it, inside 4 of white.
    const { default: qrcode } = await import(join(siteSource, "node_modules", "qrcode-generator", "dist", "qrcode.mjs"));
    const expected = qrcode(0, "M");
    expected.addData(shown.join);
    expected.make();
    const dark = [];
    for (let row = 0; row < expected.getModuleCount(); ++row) {
      for (let column = 0; column < expected.getModuleCount(); ++column) {
        if (expected.isDark(row, column)) dark.push(`${column + 4},${row + 4}`);
      }
    }
    const drawn = [...shown.modules.matchAll(/M(\d+) (\d+)/g)].map(([, x, y]) => `${x},${y}`);
    assert.deepEqual(drawn.sort(), dark.sort(), "the QR code is not the join link's");
    // Shown once: after a reload the host link is gone, the room listed with its host's view.
    await page.reload();
    await page.waitForFunction(() => document.querySelector("#hosted-rooms a"), { polling: 100, timeout: 20000 });
    assert.deepEqual(await page.evaluate(() => [document.getElementById("hosted").hidden,
      document.querySelector("#hosted-rooms a").href, document.body.textContent.includes("#host=")]),
    [true, `${served.url}host.html?room=${code}`, false]);
    await game.close();
  });

  // The host ends the room while the player is in it: the page says so at the next series, which
  // stays in the player's history.
  const ended = [
    { how: "closed", end: (room) => asHost(served.url, room, "/close", "POST"), status: 200 },
    { how: "deleted", end: (room) => asHost(served.url, room, "", "DELETE"), status: 204 },
  ];
  for (const { how, end, status } of ended) {
    test(`a room ${how} by its host: the page says so and keeps the series here`, async () => {
      const room = await makeRoom(served.url, how);
      const game = await openPage(`${served.url}?room=${room.code}`);
      const { page } = game;
      await joinThroughPage(page, room.code);
      assert.equal((await end(room)).status, status);
      await playFalseStarts(page);
      const word = how === "closed" ? "is closed" : "is gone";
      await untilLine(page, "group-said", `Room ${room.code} ${word}`);
      assert.equal((await keptHere(page)).length, 1);
      if (how === "closed") assert.deepEqual(heldFaults(await seriesIn(served.url, room), [], ""), []);
      else assert.equal((await fetch(new URL(`api/rooms/${room.code}`, served.url))).status, 404);
      await game.close();
    });
  }
});
