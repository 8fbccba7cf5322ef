// Reactions timed as the player sees them, in Debian's headless Chromium: from the animation frame
// that first shows the running sheep on the canvas to the key event's own timeStamp, Space pressed
// through the browser's own keyboard. The page from MEADOW_WEB_SITE (the test site of
// scripts/web-build), served on 127.0.0.1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { openAtInstructions, servedInBrowser } from "./browser.mjs";
import { playSeries, readableCanvas, watchOnsets } from "./onset.mjs";

const site = process.env.MEADOW_WEB_SITE;
const escape = 750; // the result of a trial whose sheep ran off

assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);

test("a result is the time from the animation frame that first shows the running sheep to the key's time stamp", async () => {
  const game = await openAtInstructions(served.browser, served.url, { init: readableCanvas });
  const { page } = game;
  await watchOnsets(page);
  // Two series, each sheep caught a different time after it shows: the game's clock and the
  // page's agree to the millisecond (both are floored), whichever part of a display frame the
  // press falls in.
  const trials = [];
  for (const delays of [[0, 45, 90, 20, 65], [10, 55, 100, 30, 75]]) trials.push(...(await playSeries(page, delays)));
  const rows = trials.map(({ onset, stamp, result }) => ({ result, seen: +(stamp - onset).toFixed(3) }));
  const table = JSON.stringify(rows);
  // A press that reaches the page after the sheep has run off (a stalled machine) leaves an
  // escape, which times nothing.
  const timed = rows.filter((row) => row.result !== escape);
  assert.ok(timed.length >= 5, `too few sheep caught to compare: ${table}`);
  const off = timed.filter((row) => !(Math.abs(row.result - row.seen) < 1));
  assert.deepEqual(off, [], `results not within 1 ms of what the page saw: ${table}`);
  assert.deepEqual(game.errors, []);
  await game.close();
});
