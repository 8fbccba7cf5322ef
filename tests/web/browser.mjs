// What the browser tests and the web benchmark share: Debian's Chromium driven by playwright-core,
// the page served by scripts/serve-web.mjs, and the game's screen read as RGB565 pixels.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "../../scripts/serve-web.mjs";

export { serve };

export const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const dataDir = join(root, "data");
export const width = 320; // the game's screen, pixels

// Headless, and none of Chromium's own network traffic, which this machine's network refuses.
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.MEADOW_CHROMIUM || "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
    ],
  });
}

// For a test file: the site served and a browser launched before its tests, both closed after
// them. The returned object's `browser` and `url` are set from the first test on.
export function servedInBrowser(site) {
  const served = {};
  let server;
  before(async () => {
    server = await serve(site);
    served.url = server.url;
    served.browser = await launchBrowser();
  });
  after(async () => {
    await served.browser?.close();
    await server?.close();
  });
  return served;
}

// Opens the page in a fresh context, with a touchscreen when `touch` is true; `errors` collects
// what the console shows as errors and the page's uncaught exceptions, `log` every console line.
export async function openGame(browser, url, { init, touch = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1000 }, hasTouch: touch });
  const page = await context.newPage();
  const errors = [];
  const log = [];
  page.on("console", (message) => {
    log.push(message.text());
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  if (init) await page.addInitScript(init);
  await page.goto(url);
  return { page, errors, log, close: () => context.close() };
}

// A 24-bit BMP (bottom-up or top-down) as { width, height, rgb565 }.
export function readBmp565(path) {
  const file = readFileSync(path);
  const offset = file.readUInt32LE(10);
  const w = file.readInt32LE(18);
  const h = file.readInt32LE(22);
  if (file.readUInt16LE(28) !== 24) throw new Error(`${path}: not a 24-bit BMP`);
  const rows = Math.abs(h);
  const stride = Math.ceil((w * 3) / 4) * 4;
  const rgb565 = new Uint16Array(w * rows);
  for (let y = 0; y < rows; ++y) {
    const row = offset + stride * (h > 0 ? rows - 1 - y : y);
    for (let x = 0; x < w; ++x) {
      const b = file[row + 3 * x];
      const g = file[row + 3 * x + 1];
      const r = file[row + 3 * x + 2];
      rgb565[y * w + x] = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    }
  }
  return { width: w, height: rows, rgb565 };
}

// In the page: the canvas as the player sees it, as RGB565 (the game's 16-bit precision), and
// named screens to compare it with, so that waiting for a screen sends nothing back and forth.
function installScreens() {
  if (window.meadowScreens) return;
  window.meadowScreens = {};
  window.meadowCanvas565 = () => {
    const canvas = document.getElementById("canvas");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint16Array(rgba.length / 4);
    for (let i = 0; i < out.length; ++i) {
      out[i] = ((rgba[4 * i] >> 3) << 11) | ((rgba[4 * i + 1] >> 2) << 5) | (rgba[4 * i + 2] >> 3);
    }
    return out;
  };
  // Pixels of `shown` (the canvas by default) unlike screen `name` inside `area` (the whole
  // screen by default).
  window.meadowDiffering = (name, area, shown = window.meadowCanvas565()) => {
    const expected = window.meadowScreens[name];
    const { left = 0, top = 0, right = 320, bottom = 240 } = area || {};
    let count = 0;
    for (let y = top; y < bottom; ++y) {
      for (let x = left; x < right; ++x) if (shown[y * 320 + x] !== expected[y * 320 + x]) ++count;
    }
    return count;
  };
}

// Gives the page screen `name`: RGB565 pixels, or the canvas as it is now when none are given.
export async function setScreen(page, name, rgb565) {
  await page.evaluate(installScreens);
  await page.evaluate(([name, pixels]) => {
    window.meadowScreens[name] = pixels ? Uint16Array.from(pixels) : window.meadowCanvas565();
  }, [name, rgb565 ? Array.from(rgb565) : null]);
}

// The canvas as RGB565, brought back from the page.
export async function canvas565(page) {
  await page.evaluate(installScreens);
  return Uint16Array.from(await page.evaluate(() => Array.from(window.meadowCanvas565())));
}

// Waits until the canvas inside `area` is like screen `name` (at most `atMost` pixels differ) or,
// with `same` false, is not; throws after `seconds` with how many pixels differed last.
export async function waitForScreen(page, name, what, { seconds = 20, area, same = true, atMost = 0 } = {}) {
  try {
    await page.waitForFunction(
      ([name, area, same, atMost]) => (window.meadowDiffering(name, area) <= atMost) === same,
      [name, area, same, atMost], { polling: 10, timeout: seconds * 1000 });
  } catch (error) {
    const differing = await page.evaluate(([name, area]) => window.meadowDiffering(name, area), [name, area]);
    throw new Error(`${what}: not within ${seconds} s; ${differing} pixels differ from "${name}"`);
  }
}

// The game's first score line read off RGB565 pixels with the game's own font files (vera.bmp,
// vera.dat) at the place ScoreScreen.h gives: the number after "1. ", or null when none is there.
export function readFirstResult(screen) {
  const header = readFileSync(join(root, "src", "screens", "ScoreScreen.h"), "utf8");
  const constant = (name) => Number(new RegExp(`${name} = (\\d+);`).exec(header)[1]);
  const font = readBmp565(join(dataDir, "vera.bmp"));
  const widths = readFileSync(join(dataDir, "vera.dat"));
  const cell = 16; // glyph cells, pixels; black is transparent
  const y = constant("firstResultY");
  const advance = (text) => [...text].reduce((sum, c) => sum + widths[c.charCodeAt(0)], 0);
  let pen = constant("resultX") + advance("1. ");
  const matches = (code, x) => {
    let opaque = 0;
    for (let row = 0; row < cell; ++row) {
      for (let column = 0; column < Math.min(widths[code], cell); ++column) {
        const glyph = font.rgb565[((code & 0xf0) + row) * font.width + (code & 15) * cell + column];
        if (glyph === 0) continue;
        ++opaque;
        if (screen[(y + row) * width + x + column] !== glyph) return false;
      }
    }
    return opaque > 0;
  };
  let digits = "";
  for (;;) {
    const digit = [..."0123456789"].find((d) => matches(d.charCodeAt(0), pen));
    if (digit === undefined) break;
    digits += digit;
    pen += widths[digit.charCodeAt(0)];
  }
  return digits === "" ? null : Number(digits);
}

// Opens the page with the instructions screen and `screens` (name: RGB565 pixels) to compare the
// canvas with, and waits for the instructions; `init` and `touch` as for openGame.
export async function openAtInstructions(browser, url, { screens = {}, init, touch } = {}) {
  const game = await openGame(browser, url, { init, touch });
  await setScreen(game.page, "instructions", readBmp565(join(dataDir, "instructions.bmp")).rgb565);
  for (const [name, pixels] of Object.entries(screens)) await setScreen(game.page, name, pixels);
  await waitForScreen(game.page, "instructions", "the instructions screen", { seconds: 30 });
  return game;
}

// For page.evaluate: the game's flips counted at every animation frame of a watcher's own, and a
// switch that hides the page as a browser hides a page in the background (a headless browser
// never does): its animation frames are held until it shows again, and document.hidden and
// visibilityState say so, with the visibilitychange event a browser sends.
export function installHiding() {
  const watch = { flips: 0, frames: [], held: [], hidden: false };
  window.meadowHiding = watch;
  // The test site's hook of every frame, drawn or not; a page without it (the players' site,
  // another page) has its animation frames held all the same.
  if (typeof Module !== "undefined") {
    Module.meadowOnFrame = () => {
      ++watch.flips;
    };
  }
  const frame = requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => (watch.hidden ? watch.held.push(callback) : frame(callback));
  Object.defineProperty(document, "hidden", { configurable: true, get: () => watch.hidden });
  Object.defineProperty(document, "visibilityState", {
    configurable: true,
    get: () => (watch.hidden ? "hidden" : "visible"),
  });
  const count = (time) => {
    watch.frames.push({ time, flips: watch.flips, hidden: watch.hidden });
    frame(count);
  };
  frame(count);
  const turn = (hidden) => {
    watch.hidden = hidden;
    document.dispatchEvent(new Event("visibilitychange"));
    if (!hidden) for (const callback of watch.held.splice(0)) frame(callback);
  };
  watch.hide = () => turn(true);
  watch.show = () => turn(false);
}
