// The page on screens of every kind, in Debian's headless Chromium or Firefox ESR (MEADOW_BROWSER,
// browser.mjs): at device scales 1, 1.25, 1.5,
// 2 and 3 and several window sizes every game pixel is a whole square of device pixels, as large as
// fits; on a touch screen the page says that a tap plays, and a finger reacts as it touches, once.
// The page from MEADOW_WEB_SITE (the test site of scripts/web-build), served on 127.0.0.1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import {
  dataDir, expectedPlaces, isFirefox, layoutFaults, pageBoxes, readBmp565, resize, servedInBrowser, setScreen,
  waitForScreen,
} from "./browser.mjs";

// Judges no timing: run.mjs may run it beside other tests.
export const runsBesideOthers = true;
const site = process.env.MEADOW_WEB_SITE;
const background = [0x16, 0x1a, 0x14]; // the page's, index.html

assert.ok(site, "MEADOW_WEB_SITE names the page");
const served = servedInBrowser(site);

// A PNG as the browsers write screenshots (8-bit RGB or RGBA, not interlaced) as
// { width, height, rgb }, three bytes a pixel.
function decodePng(file) {
  const width = file.readUInt32BE(16);
  const height = file.readUInt32BE(20);
  const [depth, colour, , , interlace] = file.subarray(24, 29);
  const channels = { 2: 3, 6: 4 }[colour];
  assert.ok(depth === 8 && channels && interlace === 0, `a PNG of depth ${depth}, colour type ${colour}`);
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    if (file.toString("latin1", at + 4, at + 8) === "IDAT") data.push(file.subarray(at + 8, at + 8 + length));
    at += length + 12;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const from = y * (stride + 1) + 1;
    const at = y * stride;
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? rows[at + i - channels] : 0;
      const up = y > 0 ? rows[at - stride + i] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const upLeft = y > 0 && i >= channels ? rows[at - stride + i - channels] : 0;
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      rows[at + i] = (raw[from + i] + predicted) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p) rows.copy(rgb, p * 3, p * channels, p * channels + 3);
  return { width, height, rgb };
}

// Opens the page at the instructions screen in a context of its own.
async function openInstructions({ scale, size, touch = false, init }) {
  const { page, close } = await served.browser.newPage({ size, scale, touch });
  if (init) await page.evaluateOnNewDocument(init);
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(served.url);
  await setScreen(page, "instructions", readBmp565(join(dataDir, "instructions.bmp")).rgb565);
  await waitForScreen(page, "instructions", "the instructions screen", { seconds: 30 });
  return { page, errors, close };
}

// The game's screen as the display shows it, in a screenshot at the device scale of the moment.
// `exact`: device pixels per game pixel, from the canvas's size, and `factor` the nearest whole
// number. `mismatches`: device pixels unlike the canvas's own pixels enlarged `factor` times by
// repetition (nearest neighbour), with the page's background in the ring of device pixels around
// it, for the placement that fits best (within a device pixel of where the canvas says it is);
// `runs`: the lengths of runs of equal device pixels along the first row that differs from the
// enlargement, for the message.
async function shownScreen(page) {
  const info = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const box = canvas.getBoundingClientRect();
    const rgba = canvas.getContext("2d").getImageData(0, 0, 320, 240).data;
    return {
      ratio: devicePixelRatio, left: box.left, top: box.top, width: box.width, innerWidth, innerHeight,
      rgba: Array.from(rgba),
    };
  });
  const shot = decodePng(Buffer.from(await page.screenshot()));
  const exact = (info.width * info.ratio) / 320;
  const factor = Math.round(exact);
  // Device pixels unlike the enlargement placed at (left, top), counted up to `enough`; and the
  // first row with one.
  const compare = (left, top, enough) => {
    let mismatches = 0;
    let firstRow = null;
    for (let y = Math.max(0, top - 1); y < Math.min(shot.height, top + 240 * factor + 1); ++y) {
      const gy = Math.floor((y - top) / factor);
      for (let x = Math.max(0, left - 1); x < Math.min(shot.width, left + 320 * factor + 1); ++x) {
        const gx = Math.floor((x - left) / factor);
        const inside = gx >= 0 && gy >= 0 && gx < 320 && gy < 240;
        const at = (y * shot.width + x) * 3;
        const want = (gy * 320 + gx) * 4;
        for (let c = 0; c < 3; ++c) {
          if (shot.rgb[at + c] !== (inside ? info.rgba[want + c] : background[c])) {
            if (firstRow === null) firstRow = y;
            if (++mismatches >= enough) return { mismatches, firstRow };
            break;
          }
        }
      }
    }
    return { mismatches, firstRow };
  };
  let best = null;
  for (const [dx, dy] of [[0, 0], [-1, 0], [1, 0], [0, -1], [0, 1], [-1, -1], [1, 1], [-1, 1], [1, -1]]) {
    const left = Math.round(info.left * info.ratio) + dx;
    const top = Math.round(info.top * info.ratio) + dy;
    const found = compare(left, top, best ? best.mismatches : Infinity);
    if (best === null || found.mismatches < best.mismatches) best = { left, top, ...found };
  }
  const runs = [];
  if (best.firstRow !== null) {
    const row = best.firstRow * shot.width * 3;
    const at = (x) => row + x * 3;
    const same = (x) => shot.rgb.compare(shot.rgb, at(x), at(x) + 3, at(x + 1), at(x + 1) + 3) === 0;
    let run = 0;
    for (let x = Math.max(0, best.left); x < Math.min(shot.width, best.left + 320 * factor) && runs.length < 24; ++x) {
      ++run;
      if (x + 1 === best.left + 320 * factor || !same(x)) {
        runs.push(run);
        run = 0;
      }
    }
  }
  return { ...info, rgba: undefined, factor, exact: Number(exact.toFixed(3)), ...best, runs };
}

// Waits for `count` of the page's animation frames.
const frames = (page, count) => page.evaluate((count) => new Promise((resolve) => {
  const tick = () => (--count === 0 ? resolve() : requestAnimationFrame(tick));
  requestAnimationFrame(tick);
}), count);


// Windows of every kind: a phone upright and held sideways (the smaller one at 1 and 1.25: a
// factor of 1), the results panel below; 3.75 and 4.5 device pixels per game pixel at 1.25 and 1.5
// by CSS factors; a laptop's browser window; a desktop's, the panel beside.
const sizes = [
  { width: 390, height: 844 },
  { width: 915, height: 412 },
  { width: 1000, height: 760 },
  { width: 1280, height: 1000 },
  { width: 1920, height: 1080 },
];

// One page a scale, the window resized between sizes: the page fits again on each resize. The
// game's factor and the panel's side as worked out here (expectedPlaces), not read from the page.
test("every game pixel a square of device pixels, the largest that fits; the panel beside or below it, never over it", async () => {
  const failures = [];
  for (const scale of [1, 1.25, 1.5, 2, 3]) {
    const game = await openInstructions({ scale, size: sizes[0] });
    for (const size of sizes) {
      await resize(game.page, size);
      await frames(game.page, 2);
      const shown = await shownScreen(game.page);
      const want = expectedPlaces(size, scale);
      const at = `${size.width}x${size.height} at ${scale}`;
      if (shown.mismatches !== 0 || shown.factor !== want.factor) {
        failures.push(`${at}: ${shown.exact} device pixels per game pixel ` +
          `(the largest that fits: ${want.factor}), ${shown.mismatches} device pixels unlike the enlarged screen; ` +
          `canvas at ${shown.left},${shown.top} device pixels` +
          `${shown.runs.length ? `; runs along row ${shown.firstRow}: ${shown.runs.join(" ")}` : ""}`);
      }
      const boxes = await pageBoxes(game.page);
      for (const fault of layoutFaults(boxes, size, want)) failures.push(`${at}: ${fault}; ${JSON.stringify(boxes)}`);
    }
    assert.deepEqual(game.errors, [], `at ${scale}`);
    await game.close();
  }
  assert.deepEqual(failures, []);
});

// An init script records the queries the page makes on the ratio. Firefox tells the page of a new
// ratio itself, as on zoom or on another monitor; Chromium's emulated device scale fires no media
// query events when it changes, so there the test fires "change" as a browser does: on the page's
// query for the ratio before, which no longer matches. Either way the page then asks about the new
// ratio.
const firesRatioChange = isFirefox;
test("the screen fits again when the device pixel ratio changes, as on zoom or another monitor", async () => {
  const size = { width: 1000, height: 760 };
  const game = await openInstructions({
    scale: 1, size,
    init: () => {
      const matchMedia = window.matchMedia.bind(window);
      window.meadowRatioQueries = [];
      window.matchMedia = (query) => {
        const list = matchMedia(query);
        if (query.includes("resolution")) window.meadowRatioQueries.push(list);
        return list;
      };
    },
  });
  const { page } = game;
  let before = 1;
  for (const scale of [1.5, 2, 1.25]) {
    await page.setViewport({ ...size, deviceScaleFactor: scale });
    if (!firesRatioChange) {
      await page.evaluate((before) => {
        const list = window.meadowRatioQueries.findLast((list) => list.media === `(resolution: ${before}dppx)`);
        if (list && !list.matches) list.dispatchEvent(new Event("change"));
      }, before);
    }
    const queries = () => page.evaluate(() => window.meadowRatioQueries.map((list) => list.media));
    await page.waitForFunction((scale) => window.meadowRatioQueries.some((list) => list.media === `(resolution: ${scale}dppx)`),
      { polling: 10, timeout: 20000 }, scale).catch(async () => {
      throw new Error(`from ${before} to ${scale}: the page was not told, its queries ${(await queries()).join(", ")}`);
    });
    await frames(page, 2);
    const shown = await shownScreen(page);
    const want = expectedPlaces(size, scale).factor;
    assert.deepEqual({ factor: shown.factor, mismatches: shown.mismatches }, { factor: want, mismatches: 0 },
      `from ${before} to ${scale}, the page's queries ${(await queries()).join(", ")}: runs ${shown.runs.join(" ")}`);
    before = scale;
  }
  await game.close();
});

// The note's and the canvas's boxes, CSS pixels, and whether the note shows.
const boxes = (page) => page.evaluate(() => {
  const box = (id) => {
    const { left, top, right, bottom } = document.getElementById(id).getBoundingClientRect();
    return { left, top, right, bottom };
  };
  const note = document.getElementById("tap-note");
  return {
    canvas: box("canvas"), note: box("tap-note"), shown: !note.hidden && note.offsetWidth > 0,
    text: note.textContent,
  };
});

test("on a touch screen, and only there, the page says beside the game that a tap plays", async () => {
  const mouse = await openInstructions({ scale: 1, size: sizes[0] });
  assert.equal((await boxes(mouse.page)).shown, false, "no note where the mouse plays");
  await mouse.close();
  // A phone held sideways and upright, at a phone's scale.
  for (const size of [{ width: 915, height: 412 }, { width: 412, height: 915 }]) {
    const game = await openInstructions({ scale: 2.625, size, touch: true });
    const { canvas, note, shown, text } = await boxes(game.page);
    const where = `${size.width}x${size.height}: canvas ${JSON.stringify(canvas)}, note ${JSON.stringify(note)}`;
    assert.ok(shown && /tap/i.test(text), where);
    // Within a tenth of a CSS pixel: the page's layout rounds to 1/64.
    const apart = note.left >= canvas.right - 0.1 || note.top >= canvas.bottom - 0.1;
    const inside = note.left >= -0.1 && note.top >= -0.1 && note.right <= size.width + 0.1 &&
      note.bottom <= size.height + 0.1;
    assert.ok(apart && inside, `the note beside the game, inside the window: ${where}`);
    const screen = await shownScreen(game.page);
    assert.equal(screen.mismatches, 0, `${where}: runs ${screen.runs.join(" ")}`);
    await game.close();
  }
});

test("a finger reacts as it touches the game, once: not again at its lifting", async () => {
  const game = await openInstructions({ scale: 2, size: { width: 915, height: 412 }, touch: true });
  const { page } = game;
  await page.evaluate(() => {
    window.meadowReads = 0;
    Module.meadowOnPressRead = () => ++window.meadowReads;
  });
  const { canvas } = await boxes(page);
  await page.touchscreen.touchStart((canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2);
  // The finger still down: the instructions leave and the first trial starts.
  await waitForScreen(page, "instructions", "the instructions leaving as the finger touches", { same: false });
  await page.touchscreen.touchEnd();
  // Whatever the lifting brings (SDL's release, a browser's mouse events after a touch) has come
  // within a few display frames; a second press would be a false start.
  await frames(page, 10);
  assert.equal(await page.evaluate(() => window.meadowReads), 1, "presses the game read");
  assert.deepEqual(game.errors, []);
  await game.close();
});
