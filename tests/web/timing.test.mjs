// Reactions timed as the player sees them, in Debian's headless Chromium or Firefox ESR
// (MEADOW_BROWSER, browser.mjs): from the animation frame that first shows the running sheep to the
// key event's own timeStamp, Space pressed through the browser's own keyboard. The page from
// MEADOW_WEB_SITE (the test site of scripts/web-build), served on 127.0.0.1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { isFirefox, openAtInstructions, servedInBrowser } from "./browser.mjs";
import { escapeTime as escape } from "./fixtures.mjs";
import { playSeries, readableCanvas, watchOnsets } from "./onset.mjs";
import { joinThroughPage, makeRoom } from "./rooms.mjs";

const site = process.env.MEADOW_WEB_SITE;

assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);

// Firefox's WebDriver BiDi hands a key to the page's own process, which stamps it only once the
// page is free: no key reaches a busy page the way a player's does.
const busyKeys = isFirefox ? "Firefox's WebDriver BiDi delivers no key while the page is busy" : false;

test("a result is the time from the animation frame that first shows the running sheep to the key's time stamp", async (t) => {
  const game = await openAtInstructions(served.browser, served.url, { init: readableCanvas });
  const { page } = game;
  // Played in a room, as a group plays: each series sent as it ends changes no result.
  await joinThroughPage(page, (await makeRoom(served.url, "timing")).code);
  await watchOnsets(page);
  // Two series, each sheep caught a different time after it shows: the game's clock and the
  // page's agree to the millisecond (both are floored), whichever part of a display frame the
  // press falls in. A sheep caught within a few ms of its start sleeps in the herd, where its
  // "zzz" would cover the next runners' first pictures from the watcher: such a catch comes last
  // in its series.
  const trials = [];
  for (const delays of [[45, 90, 60, 105, 0], [55, 100, 70, 115, 10]]) trials.push(...(await playSeries(page, delays)));
  // A third series with the page busy as each key comes, so that the game takes the presses well
  // after their stamps: the result must still be the stamp's.
  await t.test("with the page busy as each key comes, the result is still the key's time stamp", { skip: busyKeys },
    async () => {
      const busy = await playSeries(page, [40, 80, 50, 95, 65], { busyMs: 40 });
      trials.push(...busy);
      const late = busy.filter(({ stamp, read }) => read - stamp > 5);
      assert.ok(late.length > 0, `no press was taken late behind the busy page: ${JSON.stringify(busy)}`);
    });
  // A fourth with the page busy from just before each key until well after the sheep has run off
  // the screen (about 0.3 s after its start): the game runs those milliseconds only afterwards,
  // and a press stamped before the escape still counts as a reaction, with its stamp's time.
  await t.test("with the page busy until after the sheep has run off, a press stamped before is a reaction",
    { skip: busyKeys }, async () => {
      const pastEscape = await playSeries(page, [200, 215, 230, 245, 185], { busyMs: 400 });
      trials.push(...pastEscape);
      const escaped = pastEscape.filter(({ onset, stamp, result }) => stamp - onset < 280 && result === escape);
      assert.deepEqual(escaped, [], `presses stamped before the escape left escapes: ${JSON.stringify(pastEscape)}`);
    });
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
