// What the rooms' browser tests share: rooms made and series posted straight through the API
// from node (faster than playing, where the test is about what the pages make of them), and the
// host's view opened with its host link. Node's own modules, with the browser.mjs helpers.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { request } from "node:http";
import { escapeTime, falseStartTime, kindOf } from "./fixtures.mjs";
import { openGame } from "./browser.mjs";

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

/** A new room on the server at `base`: { code, hostKey, joinUrl }. */
export async function makeRoom(base, title = "") {
  const made = await call(base, "POST", "/api/rooms", { body: title ? { title } : {} });
  assert.equal(made.status, 201, `making a room: ${made.text}`);
  return made.json;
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
export { escapeTime, falseStartTime };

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
