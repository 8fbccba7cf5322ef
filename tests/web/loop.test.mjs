// The browser's loop: one game frame for each millisecond of the page's clock, run at the page's
// animation frames. A hidden page has none and so runs no frame; back in front, the game goes on
// from the present, without a burst of the frames it missed. A page's hiding is stood in for
// (browser.mjs's installHiding): a headless browser never hides its pages.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installHiding, openAtInstructions, servedInBrowser } from "./browser.mjs";

const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test("a hidden page runs no frame of the game, and back in front the game goes on without a burst", async () => {
  const game = await openAtInstructions(served.browser, served.url);
  const { page } = game;
  await page.evaluate(installHiding);
  await page.keyboard.press("Space"); // into the first trial, whose wait is 1.6 s or more
  await sleep(300);
  await page.evaluate(() => window.meadowHiding.hide());
  await sleep(2000);
  await page.evaluate(() => window.meadowHiding.show());
  await sleep(1000);
  const frames = await page.evaluate(() => window.meadowHiding.frames);
  const spans = await page.evaluate(() => Module.meadowScreen.hiddenSpans);
  const hidden = frames.filter((frame) => frame.hidden);
  // The animation frame the game had asked for before the page hid may still come: one burst of
  // its frames, the rest of that display frame's milliseconds.
  const whileHidden = hidden.at(-1).flips - hidden[1].flips;
  assert.ok(whileHidden === 0, `${whileHidden} frames of the game while the page was hidden`);
  const after = frames.filter((frame) => !frame.hidden && frame.time > hidden.at(-1).time);
  const perFrame = after.slice(1).map((frame, k) => frame.flips - after[k].flips);
  assert.ok(perFrame.length > 20, `the game's frames after the page came back: ${perFrame}`);
  // A display frame is about 17 ms at 60 Hz: the frames of about as many milliseconds, never the
  // two seconds missed.
  const most = Math.max(...perFrame);
  assert.ok(most <= 100, `a burst of ${most} frames in one animation frame after the page came back`);
  assert.ok(perFrame.filter((flips) => flips > 0).length > perFrame.length / 2,
    `the game goes on after the page came back: ${perFrame}`);
  assert.equal(spans.length, 1, `the page's hidden spans: ${JSON.stringify(spans)}`);
  assert.ok(spans[0].to - spans[0].from >= 1900, `the span the page was hidden: ${JSON.stringify(spans)}`);
  assert.deepEqual(game.errors, []);
  await game.close();
});
