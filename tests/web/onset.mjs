// What the reaction timing test and the web benchmark share: reactions measured as the player sees
// them. The onset is the animation frame that first shows a running sheep on the canvas, found by
// the page's own animation frame callback, which runs after the game's page has drawn; the press is
// the key event's own timeStamp. Both are on the page's clock (performance.now, ms). The results
// are read off the score screen.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { dataDir, readBmp565, readFirstResult, root, setScreen, waitForScreen, width, canvas565 } from "./browser.mjs";

// The running sheep's picture, as the tests look for it: the top band of each frame of
// running.bmp (64 x 48 pixels a frame). Sheep stand close one above another, and the sheep below
// covers all but this band of the one above it.
const frameSize = 64;
const band = 18; // rows, pixels
const colourKey = ((106 >> 3) << 11) | ((76 >> 2) << 5) | (48 >> 3); // the sheep sheets' key
// Where a running sheep is looked for: anywhere its band fits across the screen, since the first
// picture of it may come late on a busy machine, when it has run far from the herd (the game moves
// it by the time, not by the frame).
const lastX = width - frameSize;

// Each frame of the running sheep's band as its opaque pixels: offsets in a 320-pixel-wide
// screen and their colours.
function runningBands() {
  const sheet = readBmp565(join(dataDir, "running.bmp"));
  const frames = [];
  for (let frame = 0; frame < sheet.width / frameSize; ++frame) {
    const offsets = [];
    const colours = [];
    for (let y = 0; y < band; ++y) {
      for (let x = 0; x < frameSize; ++x) {
        const colour = sheet.rgb565[y * sheet.width + frame * frameSize + x];
        if (colour === colourKey) continue;
        offsets.push(y * width + x);
        colours.push(colour);
      }
    }
    frames.push({ offsets, colours });
  }
  return frames;
}

// In the page (or node): globalThis.meadowShowsRunningSheep(pixels, {rightmost, top, bottom}),
// whether RGB565 pixels of the screen show a running sheep anywhere, in the herd too, from its very
// first picture; only with its frame's left edge at `rightmost` or left of it, and its band over a
// row from `top` to `bottom`, when given, which costs less.
// `args` are runningSheep()'s.
export function installRunningSheep([frames, lastX, band]) {
  // A pixel a "zzz" particle covers: bluer than red by 16 of 255 or more, as zzz.bmp's blues
  // blended over anything are and no running sheep's colour is. A sleeping sheep's particles rise
  // over the next runners; where the first picture of one comes late (a slow animation frame), it
  // may be under them.
  const covered = (pixel) => (pixel & 31) - (pixel >> 11) >= 2;
  // A frame's band matches where 95 % of its pixels do, those covered by particles aside (half of
  // them at most). Two of four pixels spread over the band, alike or covered, come first, to pass
  // over most places at once.
  const matches = (pixels, at, { offsets, colours }) => {
    const n = offsets.length;
    let quick = 0;
    for (const k of [0, n >> 2, n >> 1, n - 1]) {
      const pixel = pixels[at + offsets[k]];
      if (pixel === colours[k] || covered(pixel)) ++quick;
    }
    if (quick < 2) return false;
    const allowed = Math.floor(n * 0.05);
    let wrong = 0;
    let hidden = 0;
    for (let k = 0; k < n; ++k) {
      const pixel = pixels[at + offsets[k]];
      if (pixel === colours[k]) continue;
      if (covered(pixel) ? ++hidden > n / 2 : ++wrong > allowed) return false;
    }
    return true;
  };
  globalThis.meadowShowsRunningSheep = (pixels, { rightmost = lastX, top = 0, bottom = 239 } = {}) => {
    for (let y = Math.max(0, top - band + 1); y <= Math.min(bottom, 240 - band); ++y) {
      for (let x = 0; x <= Math.min(rightmost, lastX); ++x) {
        for (const frame of frames) if (matches(pixels, y * 320 + x, frame)) return true;
      }
    }
    return false;
  };
}

// What installRunningSheep looks for: the bands of the running sheep's frames, the last x of a
// frame's left edge on the screen, the band's rows.
export const runningSheep = () => [runningBands(), lastX, band];

// Gives the page window.meadowShowsRunningSheep.
export async function watchRunningSheep(page) {
  await page.evaluate(installRunningSheep, runningSheep());
}

// In the page: at every animation frame, once every callback of the frame has run and the frame is
// drawn, whether the canvas shows a running sheep; each first frame that does, after the first
// watched, is an onset (its timestamp, ms). The game's page may draw in any of the frame's
// callbacks, before or after this watcher's: a message posted from the callback comes after them. Every keydown's timeStamp is kept, and onsetAfter(since) resolves at the first
// onset after page time `since`. Needs meadowCanvas565 (browser.mjs's setScreen) and
// meadowShowsRunningSheep.
function installOnsets() {
  const seen = { onsets: [], stamps: [], reads: [], showing: false, watching: false, waiting: [] };
  window.meadowSeen = seen;
  addEventListener("keydown", (event) => {
    if (!event.repeat) seen.stamps.push(event.timeStamp);
  }, true);
  // A finger's touch is a press as well (playSeries's `press` by tap).
  addEventListener("touchstart", (event) => seen.stamps.push(event.timeStamp), true);
  // The test site's hook: when the game took each press from its queue.
  if (typeof Module !== "undefined") Module.meadowOnPressRead = (now) => seen.reads.push(now);
  const showsRunningSheep = window.meadowShowsRunningSheep;
  const afterFrame = new MessageChannel();
  afterFrame.port1.onmessage = ({ data: time }) => {
    const showing = showsRunningSheep(window.meadowCanvas565());
    // The screen as watching starts is no onset: the instructions picture has a running sheep.
    const first = !seen.watching;
    seen.watching = true;
    if (showing && !seen.showing && !first) {
      seen.onsets.push(time);
      seen.waiting = seen.waiting.filter(({ since, resolve }) => {
        if (time <= since) return true;
        resolve(time);
        return false;
      });
    }
    seen.showing = showing;
  };
  const frame = (time) => {
    requestAnimationFrame(frame);
    afterFrame.port2.postMessage(time);
  };
  requestAnimationFrame(frame);
  seen.onsetAfter = (since) => new Promise((resolve) => seen.waiting.push({ since, resolve }));
}

// The score screen's lines as ScoreScreen.h places them.
const scoreHeader = readFileSync(join(root, "src", "screens", "ScoreScreen.h"), "utf8");
const scoreConstant = (name) => Number(new RegExp(`${name} = (\\d+);`).exec(scoreHeader)[1]);
const resultCount = scoreConstant("resultCount");
const resultSpacing = scoreConstant("resultSpacing");
const firstResultY = scoreConstant("firstResultY");

// For openAtInstructions's init: the page's 2D canvas kept in memory rather than on the GPU, so
// that reading it back at every animation frame takes a few milliseconds, not tens. What the page
// draws, and when it shows, stays the same.
export function readableCanvas() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, options) {
    return getContext.call(this, type, type === "2d" ? { ...options, willReadFrequently: true } : options);
  };
}

// Starts watching the page's canvas and keys (the page at the instructions, from
// browser.mjs's openAtInstructions), and gives it the score screen's picture to wait for.
export async function watchOnsets(page) {
  await setScreen(page, "scorePicture", readBmp565(join(dataDir, "Vemor.bmp")).rgb565);
  await watchRunningSheep(page);
  await page.evaluate(installOnsets);
  // Until the watcher has seen the screen once, a press could leave it before any onset is known.
  await page.waitForFunction(() => window.meadowSeen.watching);
}

// The results on a score screen (RGB565), in trial order: line k is read as the first line of the
// screen moved up k lines.
export function readResults(screen) {
  const results = [];
  for (let k = 0; k < resultCount; ++k) results.push(readFirstResult(screen.subarray(k * resultSpacing * width)));
  return results;
}

// In playSeries's delays: a trial ended by a press before its sheep bolts.
export const falseStart = "false start";

// Plays a series from the screen the page shows (the instructions or a score screen), started by
// a press: the sheep of trial k is caught delays[k] ms after its onset (or a false start made), by
// `press` (Space through the browser's own input by default; a tap on a touch screen's page). With `busyMs`, the page's main thread is kept busy that long from just
// before each press, as a page busy with other work would be: the browser stamps the key as it
// comes, and the game can take it only after that. Returns each trial's onset, its press's
// timeStamp, with `busyMs` when the game took the press (`read`, by the test site's hook), and its
// result; a result is 750 where the press came after the sheep had run off (on a busy machine).
export async function playSeries(page, delays, { seconds = 30, busyMs = 0, press = (page) => page.keyboard.press("Space") } = {}) {
  const counts = () => page.evaluate(() => [window.meadowSeen.stamps.length, window.meadowSeen.reads.length]);
  const lastStamp = () => page.evaluate(() => window.meadowSeen.stamps.at(-1));
  await press(page);
  let since = await lastStamp();
  const trials = [];
  for (const [k, delay] of delays.entries()) {
    if (delay === falseStart) {
      // Before the sheep can bolt: a trial waits at least 1.6 s, after a pause of 1.5 s but the
      // first.
      await page.evaluate((wait) => new Promise((resolve) => setTimeout(resolve, wait)), k === 0 ? 600 : 2000);
      const [stamps] = await counts();
      await press(page);
      await page.waitForFunction((stamps) => window.meadowSeen.stamps.length > stamps, {}, stamps);
      since = await lastStamp();
      trials.push({ onset: null, stamp: since });
      continue;
    }
    const onset = await page.evaluate(([since, delay, seconds]) => new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no running sheep within ${seconds} s`)), seconds * 1000);
      window.meadowSeen.onsetAfter(since).then((onset) => {
        clearTimeout(timer);
        setTimeout(() => resolve(onset), Math.max(0, delay - (performance.now() - onset)));
      });
    }), [since, delay, seconds]);
    const [stamps, reads] = await counts();
    if (busyMs > 0) {
      // The spin starts in a task of its own, before the key is sent a few ms later.
      await page.evaluate((busyMs) => {
        setTimeout(() => {
          const end = performance.now() + busyMs;
          while (performance.now() < end);
        }, 0);
      }, busyMs);
      await new Promise((resolve) => setTimeout(resolve, Math.min(10, busyMs / 4)));
    }
    await press(page);
    await page.waitForFunction((stamps) => window.meadowSeen.stamps.length > stamps, {}, stamps);
    since = await lastStamp();
    const trial = { onset, stamp: since };
    if (busyMs > 0) {
      // The game takes the press after the page's first listener has stamped it.
      await page.waitForFunction((reads) => window.meadowSeen.reads.length > reads, {}, reads);
      trial.read = await page.evaluate((reads) => window.meadowSeen.reads[reads], reads);
    }
    trials.push(trial);
  }
  const aboveScores = { top: 0, bottom: firstResultY };
  await waitForScreen(page, "scorePicture", "the score screen", { area: aboveScores, seconds });
  const results = readResults(await canvas565(page));
  return trials.map((trial, k) => ({ ...trial, result: results[k] }));
}
