// The web build played as a player plays it, in Debian's headless Chromium: the page from
// MEADOW_WEB_SITE (scripts/web-build), served on 127.0.0.1; the desktop's screens drawn by
// MEADOW_DESKTOP_SCREEN (the native desktop_screen).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  canvas565, dataDir, launchBrowser, openAtInstructions, readBmp565, readFirstResult, serve, setScreen,
  waitForScreen,
} from "./browser.mjs";

const site = process.env.MEADOW_WEB_SITE;
const desktopScreen = process.env.MEADOW_DESKTOP_SCREEN;
const work = mkdtempSync(join(tmpdir(), "meadow-web-test-"));
// Inside the false-start sign, right of the herd (which stands left of x = 76): 9,600 pixels, of
// which a sleeping sheep and its "z"s may cover some.
const signArea = { left: 100, top: 60, right: 220, bottom: 140 };
const signShown = { area: signArea, atMost: 2000 };
// Right of the herd, the whole height.
const besideHerd = { left: 80, top: 0, right: 320, bottom: 240 };

let server;
let browser;
before(async () => {
  assert.ok(site && desktopScreen, "MEADOW_WEB_SITE and MEADOW_DESKTOP_SCREEN name the page and the program");
  server = await serve(site);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

// A screen of the desktop game: "score" with five results, or "penalty".
function desktop(...what) {
  const file = join(work, `${what.join("-")}.bmp`);
  execFileSync(desktopScreen, [dataDir, file, ...what.map(String)]);
  return readBmp565(file).rgb565;
}

const penalty = desktop("penalty");
const openWithScreens = (screens, options) =>
  openAtInstructions(browser, server.url, { screens: { penalty, ...screens }, ...options });

// Presses Space on the screen named `shown` and waits for the meadow.
async function startSeries(page, shown) {
  await page.keyboard.press("Space");
  await waitForScreen(page, shown, "a series starts", { same: false });
}

// False starts for the rest of a series: each press shows the sign; the next trial starts when
// the pause takes it away again. `whileShown` runs while the first sign shows; `firstPress` makes
// the first press.
async function falseStarts(page, count, { whileShown, firstPress } = {}) {
  for (let k = 0; k < count; ++k) {
    await (k === 0 && firstPress ? firstPress() : page.keyboard.press("Space"));
    await waitForScreen(page, "penalty", "the false-start sign", signShown);
    if (k === 0 && whileShown) await whileShown();
    if (k < count - 1) await waitForScreen(page, "penalty", "the next trial", { ...signShown, same: false });
  }
}

test("a whole game: instructions, false starts, escapes, credits, Play again", async () => {
  const game = await openWithScreens({
    fiveFalseStarts: desktop("score", 999, 999, 999, 999, 999),
    fiveEscapes: desktop("score", 750, 750, 750, 750, 750),
    credits: readBmp565(join(dataDir, "credits.bmp")).rgb565,
  });
  const { page } = game;

  await startSeries(page, "instructions");
  // A click on the game reacts: here too soon. The meadow (JPEG) and the false-start sign (JPEG,
  // keyed) as the desktop draws them.
  await falseStarts(page, 5, {
    firstPress: () => page.locator("#canvas").click(),
    whileShown: () =>
      waitForScreen(page, "penalty", "the meadow and the sign as on the desktop", { area: besideHerd, seconds: 1 }),
  });
  await waitForScreen(page, "fiveFalseStarts", "the score screen with 999 five times");
  // The first key after a page opens is what browsers let unlock sound.
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), "running");

  await startSeries(page, "fiveFalseStarts");
  await waitForScreen(page, "fiveEscapes", "the score screen with 750 five times (five escapes)", { seconds: 60 });

  await startSeries(page, "fiveEscapes");
  await page.keyboard.press("Escape");
  await waitForScreen(page, "credits", "the credits");
  await page.locator("#canvas").click(); // a click leaves a splash screen too
  await page.locator("#again").waitFor({ state: "visible", timeout: 10000 });
  assert.ok(game.log.includes("Exited cleanly"), game.log.join("\n"));

  await page.locator("#again").click();
  await setScreen(page, "instructions", readBmp565(join(dataDir, "instructions.bmp")).rgb565);
  await waitForScreen(page, "instructions", "the instructions screen again", { seconds: 30 });
  assert.deepEqual(game.errors, []);
  await game.close();
});

// In the page: at every flip, looks right of the herd for a bolting sheep; once seen, presses
// after `delay` ms with an event of the page's own: Space, or a tap (mouse button) on the game.
// Resolves to the times (performance.now, ms) it saw and pressed, and when the game read the press.
function pressAfterBolt([delay, by]) {
  return new Promise((resolve) => {
    const pixels = () => Module.HEAPU16;
    let baseline = null;
    const times = {};
    window.meadowSeen = false;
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
      setTimeout(() => {
        times.pressed = performance.now();
        if (by === "tap") {
          const canvas = document.getElementById("canvas");
          const at = { bubbles: true, button: 0, clientX: canvas.offsetLeft + 50, clientY: canvas.offsetTop + 50 };
          canvas.dispatchEvent(new MouseEvent("mousedown", at));
          canvas.dispatchEvent(new MouseEvent("mouseup", at));
          return;
        }
        const press = new KeyboardEvent("keydown", { key: " ", code: "Space", bubbles: true });
        // SDL 2 reads the old keyCode, which a constructed event leaves at 0.
        Object.defineProperty(press, "keyCode", { get: () => 32 });
        window.dispatchEvent(press);
        window.dispatchEvent(new KeyboardEvent("keyup", { key: " ", code: "Space" }));
      }, Math.max(0, delay - (performance.now() - now)));
    };
  });
}

test("presses at known delays after a sheep bolts give results that follow them; a tap reacts", async () => {
  const game = await openWithScreens({});
  const { page } = game;
  let shown = "instructions";
  const rows = [];
  // One reaction a series, the first trial's: later trials have sleepers right of the herd.
  for (const [delay, by] of [[0, "key"], [60, "key"], [120, "key"], [180, "key"], [90, "tap"]]) {
    await page.keyboard.press("Space");
    await waitForScreen(page, shown, "a series starts", { same: false });
    const times = await page.evaluate(pressAfterBolt, [delay, by]);
    // After the pause, the rest of the series are false starts; the score screen is unlike the
    // meadow beside the herd (there is no sign on it either).
    await page.waitForTimeout(1700);
    await falseStarts(page, 4);
    await waitForScreen(page, "penalty", "the score screen", { ...signShown, same: false });
    await page.waitForFunction(() => window.meadowDiffering("penalty", { left: 80 }) > 40000, null, { polling: 20 });
    await page.waitForTimeout(300);
    await setScreen(page, "score");
    shown = "score";
    rows.push({ delay, by, result: readFirstResult(await canvas565(page)), ...times });
  }
  const table = JSON.stringify(rows, null, 1);
  for (const row of rows) {
    assert.ok(row.result !== null && row.result < 750, `a reaction, not an escape or a false start:\n${table}`);
  }
  // Each result is the time from the sheep's start to the game's reading of the press: the time
  // from seeing the sheep to that reading, plus the lag of seeing it, which is the same few
  // movement steps of 20 ms every time, give or take a step and a frame.
  const lags = rows.map((row) => row.result - (row.read - row.seen));
  for (const lag of lags) assert.ok(lag >= 0 && lag <= 300, `lag ${lag} ms:\n${table}`);
  // One series may be held up by a stalled frame on a busy machine; the others agree.
  const middle = [...lags].sort((a, b) => a - b)[2];
  const agreeing = lags.filter((lag) => Math.abs(lag - middle) <= 25);
  assert.ok(agreeing.length >= 4, `lags ${lags} ms:\n${table}`);
  // And the presses came at the delays asked, give or take a late page timer.
  for (const row of rows) assert.ok(row.read - row.seen > row.delay - 1, table);
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("the page stays responsive while a trial runs, plays without sound, and fits the window", async () => {
  const game = await openWithScreens({}, {
    init: () => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    },
  });
  const { page } = game;
  await startSeries(page, "instructions");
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
  // The screen takes the largest whole factor that fits the window, again after a resize.
  const size = () => page.evaluate(() => [document.getElementById("canvas").style.width,
    document.getElementById("canvas").style.height].join(" x "));
  assert.equal(await size(), "1280px x 960px");
  await page.setViewportSize({ width: 700, height: 500 });
  await page.waitForFunction(() => document.getElementById("canvas").style.width === "640px");
  assert.equal(await size(), "640px x 480px");
  assert.deepEqual(game.errors, []);
  await game.close();
});
