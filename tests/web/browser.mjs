// What the browser tests and the web benchmark share: Debian's Chromium driven by playwright-core,
// the page served by scripts/serve-web.mjs, and the game's screen read as RGB565 pixels.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export { serve } from "../../scripts/serve-web.mjs";

export const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const dataDir = join(root, "data");
export const width = 320; // the game's screen, pixels
export const height = 240;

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

// Opens the page in a fresh context; `errors` collects what the console shows as errors and the
// page's uncaught exceptions, `log` every console line.
export async function openGame(browser, url, { init } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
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

// The canvas as the player sees it, as RGB565 (the game's 16-bit precision).
export async function canvas565(page) {
  const values = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Array(rgba.length / 4);
    for (let i = 0; i < out.length; ++i) {
      const r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
      out[i] = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    }
    return out;
  });
  return Uint16Array.from(values);
}

// How many pixels differ, and the first one that does, for a failure message.
export function difference(actual, expected) {
  let count = 0;
  let first = null;
  for (let i = 0; i < expected.length; ++i) {
    if (actual[i] !== expected[i]) {
      if (first === null) {
        first = `(${i % width}, ${Math.floor(i / width)}): ` +
          `0x${actual[i].toString(16)} instead of 0x${expected[i].toString(16)}`;
      }
      ++count;
    }
  }
  return { count, first };
}

// Waits until the canvas equals `expected` (RGB565); throws with the last difference after
// `seconds`.
export async function waitForScreen(page, expected, what, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const shown = await canvas565(page);
    const diff = difference(shown, expected);
    if (diff.count === 0) return;
    if (Date.now() > deadline) {
      throw new Error(`${what} did not show: ${diff.count} pixels differ, first ${diff.first}`);
    }
    await page.waitForTimeout(50);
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
