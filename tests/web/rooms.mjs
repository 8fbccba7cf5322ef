// What the browser tests of rooms share: rooms made, closed and deleted through meadow-server's
// API from node, what a room holds as its host reads it (trials.json with the host key), and the
// page joined to a room and played through the browser's own input; series posted straight
// through the API (faster than playing, where a test is about what the pages make of them) and
// the host's view opened by its host link.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { request } from "node:http";
import { openGame } from "./browser.mjs";
import { kindOf } from "./fixtures.mjs";

// A new room on the server at `url` (the page's address): { code, hostKey, joinUrl }.
export async function makeRoom(url, title = "") {
  const response = await fetch(new URL("api/rooms", url), {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ title }),
  });
  if (response.status !== 201) throw new Error(`no room made: HTTP ${response.status} ${await response.text()}`);
  return response.json();
}

// A host's request about `room` ({ code, hostKey }): its answer.
export function asHost(url, room, path = "", method = "GET") {
  return fetch(new URL(`api/rooms/${room.code}${path}`, url), {
    method, headers: { Authorization: `Bearer ${room.hostKey}` },
  });
}

// The series `room` holds, as its host exports them: { id: { player, trials: [rows] } }, in the
// order received.
export async function seriesIn(url, room) {
  const response = await asHost(url, room, "/trials.json");
  if (response.status !== 200) throw new Error(`trials.json of ${room.code}: HTTP ${response.status}`);
  const held = {};
  for (const row of await response.json()) {
    held[row.series_id] ??= { player: row.player, trials: [] };
    held[row.series_id].trials.push(row);
  }
  return held;
}

// Waits until `room` holds `count` series (or more), at most `seconds`; returns them.
export async function untilSeriesIn(url, room, count, seconds = 60) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const held = await seriesIn(url, room);
    if (Object.keys(held).length >= count) return held;
    if (Date.now() > until) {
      throw new Error(`room ${room.code} holds ${Object.keys(held).length} series, not ${count}, after ${seconds} s`);
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

// The browser's input for one page at a time, that page in front: Firefox hands keys to the
// window in front only, and the tests play several pages side by side. What the tests wait for
// in a page they poll on a timer, not at animation frames, which a page behind another gets none of.
let inputTurn = Promise.resolve();
export function withInput(page, action) {
  const turn = inputTurn.then(async () => {
    await page.bringToFront();
    return action();
  });
  inputTurn = turn.catch(() => {});
  return turn;
}

// Joins the page to room `code` through its panel, as a player does: the group's controls opened
// unless they are, the code typed (as `typed`, when given, such as in small letters and with
// spaces) unless the page came by the room's link and has it, the name typed, Join pressed. Waits
// until the page says it is in the room.
export async function joinThroughPage(page, code, { name = "", typed = code } = {}) {
  await withInput(page, async () => {
    if (await page.$eval("#group-body", (body) => body.hidden)) await page.click("#group-open");
    if (await page.$eval("#join-code", (field, code) => field.value !== code, code)) {
      await page.click("#join-code");
      await page.keyboard.type(typed);
    }
    if (name) {
      await page.click("#join-name");
      await page.keyboard.type(name);
    }
    await page.click("#join-button");
  });
  await page.waitForFunction((code) => {
    const line = document.getElementById("group-room");
    return !line.hidden && line.textContent.includes(`room ${code}`);
  }, { polling: 100, timeout: 20000 }, code);
}

// In the page, at the screen named `shown`: the game's screens as it tells the page
// (Module.onScreen, wrapped), window.meadowShown.name the last, .scores how many score screens.
export const watchShown = (page, shown) => page.evaluate((shown) => {
  const told = Module.onScreen;
  window.meadowShown = { name: shown, scores: 0 };
  Module.onScreen = (name) => {
    window.meadowShown.name = name;
    if (name === "score") ++window.meadowShown.scores;
    return told(name);
  };
}, shown);

// Plays a series of five false starts from the screen the page shows (the instructions or a
// score screen; watchShown first), by Space through the browser's own input: each press within
// the least wait of a trial (a trial waits at least 1.6 s, after a pause of 1.5 s but the first).
// Exactly five presses: one that comes too late is a reaction or an escape, and the series still
// ends. Waits for the score screen.
export async function playFalseStarts(page) {
  const scores = await page.evaluate(() => window.meadowShown.scores);
  await withInput(page, () => page.keyboard.press("Space"));
  await page.waitForFunction(() => window.meadowShown.name === null, { polling: 100, timeout: 20000 });
  for (let trial = 0; trial < 5; ++trial) {
    await page.evaluate((wait) => new Promise((resolve) => setTimeout(resolve, wait)), trial === 0 ? 600 : 2000);
    if (await page.evaluate(() => window.meadowShown.name !== null)) break; // the series has ended
    await withInput(page, () => page.keyboard.press("Space"));
  }
  await page.waitForFunction((scores) => window.meadowShown.scores > scores, { polling: 100, timeout: 60000 }, scores);
}

// Waits until the group's line `id` ("group-sending": where the series stand; "group-said": what
// the page says of the room) says `text`; tells what the page says otherwise, and what its outbox
// holds.
export async function untilLine(page, id, text, seconds = 60) {
  try {
    await page.waitForFunction((id, text) => document.getElementById(id).textContent.includes(text),
      { polling: 100, timeout: seconds * 1000 }, id, text);
  } catch {
    const said = await page.evaluate(async () => {
      const { outbox } = await import(new URL("outbox.js", location.href).href);
      const lines = ["group-room", "group-sending", "group-said"].map((id) => document.getElementById(id).textContent);
      return JSON.stringify({ lines, outbox: outbox.status() });
    });
    throw new Error(`the page never said "${text}" within ${seconds} s; it says ${said}`);
  }
}

// The group's line of where the series stand, once it says `text`.
export const untilSending = (page, text, seconds) => untilLine(page, "group-sending", text, seconds);

// The server counts its rates per client address (rooms and series a minute): each request from
// the next address of 127.0.0.0/8, so that a test's many posts are no flood from one.
let nextAddress = 0;
const fromAddress = () => `127.0.0.${2 + (nextAddress++ % 250)}`;

/**
 * One request to the server at `base`: resolves to { status, headers, text, json } (json null
 * when the answer is no JSON).
 * @param {string} base the server's address, "http://127.0.0.1:PORT/"
 * @param {string} method
 * @param {string} path from the server's root
 * @param {{ body?: any, key?: string }} [options] a JSON body; the host key for the header
 */
export function call(base, method, path, { body, key } = {}) {
  const text = body === undefined ? null : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const asked = request(new URL(path, base), {
      method, localAddress: fromAddress(),
      headers: {
        ...(text === null ? {} : { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(text) }),
        ...(key ? { Authorization: `Bearer ${key}` } : {}),
      },
    }, (answer) => {
      const chunks = [];
      answer.on("data", (chunk) => chunks.push(chunk));
      answer.on("end", () => {
        const got = Buffer.concat(chunks).toString("utf8");
        let json = null;
        try {
          json = JSON.parse(got);
        } catch {
          // a CSV, or nothing
        }
        resolve({ status: answer.statusCode, headers: answer.headers, text: got, json });
      });
      answer.on("error", reject);
    });
    asked.setTimeout(30000, () => asked.destroy(new Error(`${method} ${path}: no answer in 30 s`)));
    asked.on("error", reject);
    asked.end(text ?? undefined);
  });
}

/**
 * A series as the page posts one to a room: `results` five results (999 a false start, 750 an
 * escape), each kind and input from its result; `hidden` the trials (0 to 4) played unseen.
 */
export function roomSeries(player, results, { hidden = [], at = new Date().toISOString() } = {}) {
  assert.equal(results.length, 5);
  return {
    id: randomUUID(), player,
    trials: results.map((result, i) => {
      const kind = kindOf(result);
      return { result_ms: result, kind, input: kind === "escape" ? "none" : "key", hidden_or_lost_focus: hidden.includes(i) };
    }),
    date_time: at, refresh_hz: 60, browser: "Node 20", precision: "isolated (0.005 ms)", version: "test",
  };
}

/** Posts `series` into room `code`; the answer must be 201. */
export async function postSeries(base, code, series) {
  const posted = await call(base, "POST", `/api/rooms/${code}/series`, { body: series });
  assert.equal(posted.status, 201, `posting ${series.player}'s series: ${posted.text}`);
  return posted.json;
}

/** The room's export as the API gives it to its host: the text of trials.csv or trials.json. */
export async function exported(base, room, kind) {
  const got = await call(base, "GET", `/api/rooms/${room.code}/trials.${kind}`, { key: room.hostKey });
  assert.equal(got.status, 200, `the room's ${kind}: ${got.text}`);
  return got.text;
}

// In the page, before its scripts: every blob it turns into a download kept (meadowBlobs) and the
// download itself kept from the disk.
export function keepDownloads() {
  window.meadowBlobs = [];
  const make = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    window.meadowBlobs.push(blob);
    return make(blob);
  };
  addEventListener("click", (event) => {
    if (event.target instanceof HTMLAnchorElement && event.target.download) event.preventDefault();
  }, true);
}

/**
 * The host's view of `room` opened as its host link opens it (host.html?room=CODE#host=KEY; `key`
 * false leaves the fragment out, a text puts another key in); the page as openGame gives it.
 */
export async function openHost(browser, base, room, { key = room.hostKey, ...options } = {}) {
  const link = new URL(`host.html?room=${room.code}`, base);
  if (key) link.hash = `host=${key}`;
  return openGame(browser, link.href, { init: keepDownloads, ...options });
}

/** In the page: the text of the last `count` downloads, oldest first. */
export const downloadedTexts = (page, count) =>
  page.evaluate((count) => Promise.all(window.meadowBlobs.slice(-count).map((blob) => blob.text())), count);
