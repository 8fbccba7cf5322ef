// The web build played as a player plays it, in Debian's headless Chromium: the page from
// MEADOW_WEB_SITE (scripts/web-build), served on 127.0.0.1; the desktop's score screens drawn by
// MEADOW_SCORE_SHOT (the native score_screen_shot).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  canvas565, dataDir, difference, launchBrowser, openGame, readBmp565, readFirstResult, serve,
  waitForScreen, width,
} from "./browser.mjs";

const site = process.env.MEADOW_WEB_SITE;
const scoreShot = process.env.MEADOW_SCORE_SHOT;
const work = mkdtempSync(join(tmpdir(), "meadow-web-test-"));
const instructions = readBmp565(join(dataDir, "instructions.bmp")).rgb565;
const credits = readBmp565(join(dataDir, "credits.bmp")).rgb565;
// Where only the false-start sign can show in a series without reactions: inside the sign, right
// of the herd (which stands left of x = 76).
const signArea = { left: 120, top: 100, right: 200, bottom: 140 };

let server;
let browser;
before(async () => {
  assert.ok(site && scoreShot, "MEADOW_WEB_SITE and MEADOW_SCORE_SHOT name the page and the program");
  server = await serve(site);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

// The desktop game's score screen for these five results.
function desktopScore(results) {
  const file = join(work, `score-${results.join("-")}.bmp`);
  execFileSync(scoreShot, [dataDir, file, ...results.map(String)]);
  return readBmp565(file).rgb565;
}

function sameArea(a, b, area) {
  for (let y = area.top; y < area.bottom; ++y) {
    for (let x = area.left; x < area.right; ++x) if (a[y * width + x] !== b[y * width + x]) return false;
  }
  return true;
}

async function waitUntil(page, what, check, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  while (!check(await canvas565(page))) {
    if (Date.now() > deadline) throw new Error(`${what}: not within ${seconds} s`);
    await page.waitForTimeout(20);
  }
}

// Presses Space on the instructions or a score screen and waits for the meadow; returns it.
async function startSeries(page, shown) {
  await page.keyboard.press("Space");
  await waitUntil(page, "a series starts", (screen) => difference(screen, shown).count > 0);
  return canvas565(page);
}

// False starts for the rest of a series: each press shows the sign; the next trial starts when
// the pause takes it away again.
async function falseStarts(page, meadow, count) {
  for (let k = 0; k < count; ++k) {
    await page.keyboard.press("Space");
    await waitUntil(page, "the false-start sign", (s) => !sameArea(s, meadow, signArea));
    if (k < count - 1) {
      await waitUntil(page, "the next trial", (s) => sameArea(s, meadow, signArea));
    }
  }
}

test("a whole game: instructions, false starts, escapes, credits, Play again", async () => {
  const game = await openGame(browser, server.url);
  const { page } = game;
  await waitForScreen(page, instructions, "the instructions screen", 30);

  let meadow = await startSeries(page, instructions);
  await falseStarts(page, meadow, 5);
  const fiveFalseStarts = desktopScore([999, 999, 999, 999, 999]);
  await waitForScreen(page, fiveFalseStarts, "the score screen with 999 five times");
  // The first key after a page opens is what browsers let unlock sound.
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), "running");

  meadow = await startSeries(page, fiveFalseStarts);
  await waitForScreen(page, desktopScore([750, 750, 750, 750, 750]),
    "the score screen with 750 five times (five escapes)", 60);

  meadow = await startSeries(page, await canvas565(page));
  await page.keyboard.press("Escape");
  await waitForScreen(page, credits, "the credits");
  await page.keyboard.press("Space");
  await page.locator("#again").waitFor({ state: "visible", timeout: 10000 });
  assert.ok(game.log.includes("Exited cleanly"), game.log.join("\n"));

  await page.locator("#again").click();
  await waitForScreen(page, instructions, "the instructions screen again", 30);
  assert.deepEqual(game.errors, []);
  await game.close();
});

// In the page: at every flip, looks right of the herd for a bolting sheep; once seen, presses
// Space after `delay` ms with a key event of the page's own, or for "tap" resolves at once so that
// the test taps. Resolves to the times (performance.now, ms) it saw and pressed, and when the game
// read the press.
function pressAfterBolt(delay) {
  return new Promise((resolve) => {
    const pixels = () => Module.HEAPU16;
    let baseline = null;
    const times = {};
    Module.meadowOnPressRead = (now) => {
      times.read = now;
      resolve(times);
    };
    Module.meadowOnFlip = (address, now) => {
      const screen = pixels().subarray(address >> 1, (address >> 1) + 320 * 240);
      let changed = 0;
      if (baseline === null) baseline = screen.slice();
      for (let y = 0; y < 240; ++y) {
        for (let x = 100; x < 320; ++x) if (screen[y * 320 + x] !== baseline[y * 320 + x]) ++changed;
      }
      if (changed < 40) return;
      Module.meadowOnFlip = null;
      times.seen = now;
      if (delay === "tap") {
        resolve(times);
        return;
      }
      setTimeout(() => {
        const press = new KeyboardEvent("keydown", { key: " ", code: "Space", bubbles: true });
        Object.defineProperty(press, "keyCode", { get: () => 32 });
        Object.defineProperty(press, "which", { get: () => 32 });
        times.pressed = performance.now();
        window.dispatchEvent(press);
        window.dispatchEvent(new KeyboardEvent("keyup", { key: " ", code: "Space" }));
      }, Math.max(0, delay - (performance.now() - now)));
    };
  });
}

test("presses at known delays after a sheep bolts give results that follow them; a tap reacts", async () => {
  const game = await openGame(browser, server.url);
  const { page } = game;
  await waitForScreen(page, instructions, "the instructions screen", 30);
  let shown = instructions;
  const rows = [];
  // One reaction a series, the first trial's: later trials have sleepers right of the herd.
  for (const delay of [0, 60, 120, 180, "tap"]) {
    await page.keyboard.press("Space");
    await waitUntil(page, "a series starts", (screen) => difference(screen, shown).count > 0);
    const watching = page.evaluate(pressAfterBolt, delay);
    if (delay === "tap") {
      await page.evaluate(() => new Promise((resolve) => {
        const waitSeen = () => (Module.meadowOnFlip ? setTimeout(waitSeen, 1) : resolve());
        waitSeen();
      }));
      await page.locator("#canvas").click({ position: { x: 100, y: 100 } });
    }
    const times = await watching;
    await page.waitForTimeout(1700); // the pause after the reaction, and a little
    const meadowAfterPause = await canvas565(page);
    await falseStarts(page, meadowAfterPause, 4);
    await waitUntil(page, "the score screen", (s) => readFirstResult(s) !== null, 20);
    shown = await canvas565(page);
    rows.push({ delay, result: readFirstResult(shown), ...times });
  }
  const table = JSON.stringify(rows, null, 1);
  for (const row of rows) {
    assert.ok(row.result < 750, `a reaction, not an escape or a false start:\n${table}`);
  }
  // The sheep is seen some steps after it bolts: the same lag, give or take a step of 20 ms and
  // a frame, before every press.
  const lags = rows.filter((row) => row.delay !== "tap").map((row) => row.result - row.delay);
  for (const lag of lags) assert.ok(lag >= 0 && lag <= 150, `lag ${lag} ms:\n${table}`);
  assert.ok(Math.max(...lags) - Math.min(...lags) <= 45, `lags ${lags} ms:\n${table}`);
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("the page stays responsive while a trial runs, and plays without sound", async () => {
  const game = await openGame(browser, server.url, {
    init: () => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    },
  });
  const { page } = game;
  await waitForScreen(page, instructions, "the instructions screen", 30);
  await startSeries(page, instructions);
  // Twenty timers set at once, 10 ms apart (not nested, which browsers slow down to 4 ms): how
  // late each fires while the game's loop runs.
  const lateness = await page.evaluate(() => new Promise((resolve) => {
    const late = [];
    const set = performance.now();
    for (let k = 1; k <= 20; ++k) {
      setTimeout(() => {
        late.push(performance.now() - set - 10 * k);
        if (late.length === 20) resolve(late);
      }, 10 * k);
    }
  }));
  lateness.sort((a, b) => a - b);
  assert.ok(lateness[10] <= 5, `median timer delay ${lateness[10]} ms: ${lateness}`);
  assert.ok(game.log.some((line) => line.startsWith("No sound in this browser")), game.log.join("\n"));
  assert.deepEqual(game.errors, []);
  await game.close();
});
