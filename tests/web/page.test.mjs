// The web build played as a player plays it, in Debian's headless Chromium or Firefox ESR
// (MEADOW_BROWSER, browser.mjs), with the browser's own keyboard, mouse and touchscreen input:
// the page from MEADOW_WEB_SITE (scripts/web-build), served on 127.0.0.1; the desktop's screens
// drawn by MEADOW_DESKTOP_SCREEN (the native desktop_screen).
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { accessSync, constants, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  dataDir, expectedPlaces, keptScreen, openAtInstructions, readBmp565, readFirstResult, resize,
  servedInBrowser, setScreen, waitForScreen, width,
} from "./browser.mjs";
import { escapeTime, falseStartTime, kindOf } from "./fixtures.mjs";
import { watchRunningSheep } from "./onset.mjs";
import { joinThroughPage, makeRoom } from "./rooms.mjs";

// What the tests take from outside, each named when it is missing rather than failing later on an
// undefined path.
function required(variable, what, usable) {
  const value = process.env[variable];
  if (!value) throw new Error(`${variable} is not set: it names ${what}`);
  try {
    usable(value);
  } catch (error) {
    throw new Error(`${variable}=${value} is not ${what}: ${error.message}`);
  }
  return value;
}
const site = required("MEADOW_WEB_SITE", "the built page's folder (scripts/web-build prints it)",
  (path) => accessSync(join(path, "index.html"), constants.R_OK));
const desktopScreen = required("MEADOW_DESKTOP_SCREEN",
  "the native desktop_screen program (tests/web/desktop_screen in a build with MEADOW_BUILD_TESTS)",
  (path) => {
    if (!statSync(path).isFile()) throw new Error("not a file");
    accessSync(path, constants.X_OK);
  });

const work = mkdtempSync(join(tmpdir(), "meadow-web-test-"));
// Inside the false-start sign, right of the herd (which stands left of x = 76): 9,600 pixels, of
// which a sleeping sheep and its "z"s may cover some.
const signArea = { left: 100, top: 60, right: 220, bottom: 140 };
const signShown = { area: signArea, atMost: 2000 };
// Right of the herd, the whole height.
const besideHerd = { left: 80, top: 0, right: 320, bottom: 240 };
// Above the first score line: the score screen's picture alone.
const aboveScores = { top: 0, bottom: 50 };
// How long to wait at most for the game to show or read what a test waits for, s: a bound for a
// loaded machine, not a figure the game must meet.
const patience = 20;

const served = servedInBrowser(site);
after(() => {
  rmSync(work, { recursive: true, force: true });
});

// A screen of the desktop game: "score" with five results, "penalty", or "particles" with
// X Y FRAME triples.
function desktop(...what) {
  const file = join(work, `${what.join("-")}.bmp`);
  execFileSync(desktopScreen, [dataDir, file, ...what.map(String)]);
  return readBmp565(file).rgb565;
}

const penalty = desktop("penalty");
const scorePicture = readBmp565(join(dataDir, "Vemor.bmp")).rgb565;
// Every page here plays in a room, joined through its panel as a player joins: the game plays,
// times and shows exactly as alone, each series sent to the room as it ends.
let room = null; // made by the first page, once the server serves
const openWithScreens = async (screens, options) => {
  const game = await openAtInstructions(served.browser, served.url, { screens: { penalty, scorePicture, ...screens }, ...options });
  room ??= makeRoom(served.url, "page tests");
  await joinThroughPage(game.page, (await room).code);
  return game;
};

// In the page: what the tests watch the game by, through its test hooks, frame by frame rather
// than on the canvas, which shows one flip of many, an animation frame late. `reads` holds the
// times the game read a press; each of `checks` runs at every flip with the screen's pixels and
// its time until it returns true. `order` lists the page's presses as the page's first listener
// sees them, its animation frames and the game's readings, as they come; `presses` has each
// press's event time stamp, `frames` each animation frame's time and the time its callbacks ran
// (performance.now, ms).
function installWatch([signArea, signAtMost, aboveScores]) {
  const watch = { reads: [], checks: [], order: [], presses: [], frames: [], baseline: null };
  window.meadowWatch = watch;
  Module.meadowOnPressRead = (now) => {
    watch.reads.push(now);
    watch.order.push("read");
  };
  Module.meadowOnFlip = (address, now) => {
    if (watch.checks.length === 0) return;
    const pixels = Module.HEAPU16.subarray(address >> 1, (address >> 1) + 320 * 240);
    // A check may add others, which begin at the next flip.
    const due = watch.checks;
    watch.checks = [];
    watch.checks = due.filter((check) => !check(pixels, now)).concat(watch.checks);
  };
  for (const type of ["keydown", "mousedown", "touchstart"]) {
    addEventListener(type, (event) => {
      watch.order.push(event.repeat ? "repeat" : type);
      if (!event.repeat) watch.presses.push(event.timeStamp);
    }, true);
  }
  const frame = (time) => {
    watch.order.push("frame");
    watch.frames.push([time, performance.now()]);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);

  watch.signShown = (pixels) => window.meadowDiffering("penalty", signArea, pixels) <= signAtMost;
  // Whether a sheep runs in `pixels`. Once it has run on, a pixel right of x = 67 differs from
  // `baseline`, the same trial before it ran (a grazing sheep draws in the 59 columns of its frames
  // from x 9 at most). Its first picture may still be in the herd, where the grazing sheep change
  // too: the running sheep's picture is looked for there (onset.mjs), with its left edge at most at
  // x 19, as a sheep grazes at x 0 to 9 and may take its first 10-pixel step before it is first
  // drawn, and only about the rows the herd changed in since the last look, to cost little at
  // every flip.
  const herdRight = 84; // x: a first picture lies left of it
  watch.lastLook = null;
  watch.bolted = (baseline, pixels) => {
    for (let y = 0; y < 240; ++y) {
      for (let x = 68; x < 320; ++x) if (pixels[y * 320 + x] !== baseline[y * 320 + x]) return true;
    }
    const before = watch.lastLook ?? baseline;
    watch.lastLook = pixels.slice();
    let top = 240;
    let bottom = -1;
    for (let y = 0; y < 240; ++y) {
      for (let x = 0; x < herdRight; ++x) {
        if (pixels[y * 320 + x] === before[y * 320 + x]) continue;
        top = Math.min(top, y);
        bottom = y;
        break;
      }
    }
    return bottom >= 0 && window.meadowShowsRunningSheep(pixels, { rightmost: 19, top, bottom });
  };
  // What a flip right after a reaction's reading shows: "sign" when it came too soon or in the
  // trial after, "caught" when the sheep lies there (against the baseline of watchForBolt), "missed"
  // when it had run off the screen and the pause dropped the press.
  watch.outcome = (pixels) => {
    if (watch.signShown(pixels)) return "sign";
    return watch.bolted(watch.baseline, pixels) ? "caught" : "missed";
  };
  // Tests of a flip, by name, for untilFlip. "score" keeps the score screen as screen "score".
  watch.tests = {
    any: () => () => true,
    unlike: (name) => (pixels) => window.meadowDiffering(name, undefined, pixels) > 0,
    noSign: () => (pixels) => !watch.signShown(pixels),
    score: () => (pixels) => {
      if (window.meadowDiffering("scorePicture", aboveScores, pixels) > 0) return false;
      window.meadowScreens.score = pixels.slice();
      return true;
    },
  };
  // Resolves to true at the first flip from now that passes `test`, to false when none does
  // within `seconds`.
  watch.until = (test, seconds) => new Promise((resolve) => {
    let done = false;
    const timer = setTimeout(() => {
      done = true;
      resolve(false);
    }, seconds * 1000);
    watch.checks.push((pixels, now) => {
      if (done) return true;
      if (!test(pixels, now)) return false;
      done = true;
      clearTimeout(timer);
      resolve(true);
      return true;
    });
  });
  // Resolves to `look`'s value at the first flip after the game reads a press made after this
  // call, or to null when no press is read within `seconds`.
  watch.afterNextRead = (look, seconds) => {
    const count = watch.reads.length;
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(null), seconds * 1000);
      watch.checks.push((pixels) => {
        if (watch.reads.length === count) return false;
        clearTimeout(timer);
        resolve(look(pixels));
        return true;
      });
    });
  };
}

async function watchGame(page) {
  await watchRunningSheep(page);
  await page.evaluate(installWatch, [signArea, signShown.atMost, aboveScores]);
}

// Waits for a flip that passes the page's test `name` (of watch.tests) with `arg`, counting from
// before `action` runs; `what` names it should none come within `seconds`.
async function untilFlip(page, what, [name, arg], { action, seconds = patience } = {}) {
  await page.evaluate(([name, arg, seconds]) => {
    const watch = window.meadowWatch;
    watch.expected = watch.until(watch.tests[name](arg), seconds);
  }, [name, arg, seconds]);
  if (action) await action();
  if (!(await page.evaluate(() => window.meadowWatch.expected))) throw new Error(`${what}: not within ${seconds} s`);
}

// The time the game read press number `index` since the page was opened (performance.now, ms).
async function readTime(page, index, by) {
  try {
    const handle = await page.waitForFunction((index) => window.meadowWatch.reads[index],
      { polling: 10, timeout: patience * 1000 }, index);
    return handle.jsonValue();
  } catch {
    throw new Error(`a press by ${by} not read within ${patience} s`);
  }
}

// The centre of the canvas, in the page's coordinates; asked once a page, so that a press at a
// given time is one command to the browser.
const centres = new WeakMap();
async function canvasCentre(page) {
  if (!centres.has(page)) {
    const box = await (await page.$("#canvas")).boundingBox();
    centres.set(page, [box.x + box.width / 2, box.y + box.height / 2]);
  }
  return centres.get(page);
}

// A press, each through the browser's own input: Space, the mouse button, or a tap.
const presses = {
  key: (page) => page.keyboard.press("Space"),
  click: async (page) => page.mouse.click(...(await canvasCentre(page))),
  tap: async (page) => page.touchscreen.tap(...(await canvasCentre(page))),
};

// Presses on the screen named `shown` and waits for the game to show another.
async function leaveScreen(page, shown, press = presses.key) {
  await untilFlip(page, `a press by ${press.name} leaves "${shown}"`, ["unlike", shown], { action: () => press(page) });
}

// Waits for the score screen; returns it (RGB565) and keeps it in the page as screen "score".
async function scoreScreen(page, seconds = patience) {
  await untilFlip(page, "the score screen", ["score"], { seconds });
  return keptScreen(page, "score");
}

// Makes one false start in a running series: waits for a trial without the sign (the trial after a
// false start begins as the sign goes), then presses until the game reads a press that makes the
// sign show at the next flip. Presses in the pause after a trial are read and dropped.
async function falseStart(page, press) {
  await untilFlip(page, "a trial without the sign", ["noSign"]);
  for (let attempt = 1; ; ++attempt) {
    await page.evaluate((patience) => {
      const watch = window.meadowWatch;
      watch.verdict = watch.afterNextRead(watch.signShown, patience);
    }, patience);
    await press(page);
    const sign = await page.evaluate(() => window.meadowWatch.verdict);
    assert.notEqual(sign, null, `a press by ${press.name} not read within ${patience} s`);
    if (sign) return;
    assert.ok(attempt < 1000, `${attempt} presses by ${press.name} and still no false start`);
  }
}

// In the page, before the press that leaves the screen named `shown` for a series: watches the
// flips for a sheep bolting in its first trial, against the trial's first flip (the first unlike
// `shown`, kept as watch.baseline), so that the first picture of the running sheep is seen however
// late the test gets its turn. watch.bolt then resolves `delay` ms after the first flip that shows
// it, with that flip's time (performance.now, ms). From then on, watch.verdict gives watch.outcome
// after the next press read, whose time stamp will be watch.presses[watch.pressIndex].
function watchForBolt([shown, delay, patience]) {
  const watch = window.meadowWatch;
  watch.baseline = null;
  watch.bolt = new Promise((resolve) => {
    watch.checks.push((pixels, now) => {
      if (watch.baseline === null) {
        if (window.meadowDiffering(shown, undefined, pixels) === 0) return false;
        watch.baseline = pixels.slice();
        watch.lastLook = null;
      }
      if (!watch.bolted(watch.baseline, pixels)) return false;
      watch.pressIndex = watch.presses.length;
      watch.verdict = watch.afterNextRead(watch.outcome, patience);
      setTimeout(() => resolve(now), Math.max(0, delay - (performance.now() - now)));
      return true;
    });
  });
}

// In the page, after a reaction to the bolt that `seen` (performance.now, ms) is the flip of: the
// press's event time stamp and the bounds of the result. The game times a reaction from the
// animation frame that first shows the running sheep (the page draws the latest flip at the start
// of each) to the press's time stamp, both in whole ms: that frame is the first whose callbacks
// ran after the flip, so its time is at most when they ran and more than the time of the frame
// before.
function startToPress(seen) {
  const watch = window.meadowWatch;
  const stamp = watch.presses[watch.pressIndex];
  const before = watch.frames.filter(([, ran]) => ran < seen).at(-1);
  // No frame yet when the press came first: the game then times it from its choice to let the
  // sheep go, which is earlier still.
  const first = watch.frames.find(([, ran]) => ran > seen) ?? [null, performance.now()];
  return {
    stamp,
    shortest: Math.max(0, Math.floor(stamp) - Math.floor(first[1])),
    longest: Math.floor(stamp) - Math.floor(before[0]),
  };
}

// A series begun from the screen named `shown` with a press by `by`, and the first trial's sheep
// caught by another `delay` ms after it is first drawn running. A press that comes after the sheep has run
// off (the browser's input can take that long on a busy machine) lets the series run out and the
// next one try again, `attempts` series at most. Returns startToPress's bounds, the series tried and
// the time the bolt was seen.
async function catchFirstSheep(page, shown, delay, by, attempts = 5) {
  const tried = [];
  for (let attempt = 1; attempt <= attempts; ++attempt) {
    const leaving = attempt === 1 ? shown : "score";
    await page.evaluate(watchForBolt, [leaving, delay, patience]);
    await leaveScreen(page, leaving, presses[by]);
    const seen = await page.evaluate(() => window.meadowWatch.bolt);
    await presses[by](page);
    const outcome = await page.evaluate(() => window.meadowWatch.verdict);
    assert.notEqual(outcome, null, `a press by ${by} not read within ${patience} s`);
    if (outcome === "caught") return { seen, attempt, ...(await page.evaluate(startToPress, seen)) };
    // The first trial is an escape when the press came late, and then read in the pause or the
    // next trial; a false start there is a fault.
    const first = readFirstResult(await scoreScreen(page, 90));
    tried.push({ outcome, first, seen, stamp: await page.evaluate(() => window.meadowWatch.presses.at(-1)) });
    assert.equal(first, escapeTime, `the first trial was no escape: ${JSON.stringify(tried)}`);
  }
  throw new Error(`no sheep caught in ${attempts} series: ${JSON.stringify(tried)}`);
}

// One series played from the screen named `shown` with presses made by `by`: the first trial's
// sheep caught `delay` ms after it is seen bolting (catchFirstSheep), the four trials after false
// starts. Ends at the score screen, kept as "score"; returns what its first line says with the
// times of catchFirstSheep.
async function reactionSeries(page, shown, delay, by) {
  const caught = await catchFirstSheep(page, shown, delay, by);
  for (let trial = 2; trial <= 5; ++trial) await falseStart(page, presses[by]);
  return { delay, by, result: readFirstResult(await scoreScreen(page)), ...caught };
}

test("a whole game: instructions, false starts, escapes, credits, Play again", async () => {
  const game = await openWithScreens({
    fiveFalseStarts: desktop("score", ...Array(5).fill(falseStartTime)),
    fiveEscapes: desktop("score", ...Array(5).fill(escapeTime)),
    credits: readBmp565(join(dataDir, "credits.bmp")).rgb565,
  });
  const { page } = game;
  await watchGame(page);
  // The server's COOP and COEP headers isolate the page, whose clock then ticks in microseconds.
  assert.equal(await page.evaluate(() => crossOriginIsolated), true, "the page is not cross-origin isolated");

  await leaveScreen(page, "instructions");
  // A click on the game reacts: here too soon. The meadow (JPEG) and the false-start sign (JPEG,
  // keyed) as the desktop draws them.
  await falseStart(page, presses.click);
  await waitForScreen(page, "penalty", "the meadow and the sign as on the desktop", { area: besideHerd });
  for (let trial = 2; trial <= 5; ++trial) await falseStart(page, presses.key);
  await waitForScreen(page, "fiveFalseStarts", "the score screen with 999 five times");
  // The first key after a page opens is what browsers let unlock sound.
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), "running");

  await leaveScreen(page, "fiveFalseStarts");
  await waitForScreen(page, "fiveEscapes", "the score screen with 750 five times (five escapes)", { seconds: 60 });

  await leaveScreen(page, "fiveEscapes");
  await page.keyboard.press("Escape");
  await waitForScreen(page, "credits", "the credits");
  await presses.click(page); // a click leaves a splash screen too
  await page.waitForSelector("#again", { visible: true, timeout: patience * 1000 });
  assert.ok(game.log.includes("Exited cleanly"), game.log.join("\n"));

  // Play again loads the page again: the test's screens go in once the new page is there.
  await Promise.all([page.waitForNavigation({ timeout: patience * 1000 }), page.click("#again")]);
  await setScreen(page, "instructions", readBmp565(join(dataDir, "instructions.bmp")).rgb565);
  await waitForScreen(page, "instructions", "the instructions screen again", { seconds: 30 });
  assert.deepEqual(game.errors, []);
  await game.close();
});

// What ended each trial of every series the page kept, as its history says (history.js).
const inputs = { key: "key", click: "mouse", tap: "touch" };
const keptInputs = (page) => page.evaluate(async () => {
  const { history } = await import(new URL("history.js", location.href).href);
  await history.ready;
  return history.records().map((record) => record.trials.map((trial) => trial.input));
});

// Each result is the time from the sheep's start to the press, within startToPress's bounds.
function checkReactions(rows) {
  const table = JSON.stringify(rows, null, 1);
  for (const row of rows) {
    assert.ok(row.result !== null && kindOf(row.result) === "reaction",
      `a reaction, not an escape or a false start:\n${table}`);
    assert.ok(row.stamp - row.seen > row.delay - 1, `a press sooner than asked:\n${table}`);
    assert.ok(row.result >= row.shortest && row.result <= row.longest,
      `result ${row.result} ms not within ${row.shortest} to ${row.longest} ms:\n${table}`);
  }
}

// Presses at known delays after a sheep bolts, a series each from the screen before: one
// reaction a series, the first trial's (later trials have sleepers right of the herd). The sheep
// runs off within 0.3 s of its start: the delays leave the page's input time to come.
// tests/web/timing.test.mjs times key presses to the millisecond from the canvas. On a touch
// screen a tap also leaves the score and the credits.
const pressed = [
  { by: "key and mouse button", touch: false, series: [[0, "key"], [40, "click"], [80, "key"], [20, "key"], [60, "click"]] },
  { by: "tap on a touch screen", touch: true, series: [[40, "tap"]], leaves: presses.tap },
];

for (const { by: what, touch, series, leaves } of pressed) {
  test(`presses by ${what} at known delays after a sheep bolts score from its picture to their stamps` +
    (leaves ? "; a tap leaves the score and the credits" : ""), async () => {
    const game = await openWithScreens(leaves ? { credits: readBmp565(join(dataDir, "credits.bmp")).rgb565 } : {}, { touch });
    const { page } = game;
    await watchGame(page);
    let shown = "instructions";
    const rows = [];
    for (const [delay, by] of series) {
      rows.push(await reactionSeries(page, shown, delay, by));
      shown = "score";
    }
    checkReactions(rows);
    // Each series was played by one kind of press, which the page keeps with every trial; a series
    // that came before a caught sheep began with an escape, ended by none.
    const played = (await keptInputs(page)).filter((kept) => kept[0] !== "none");
    assert.deepEqual(played, rows.map(({ by }) => Array(5).fill(inputs[by])));
    if (leaves) {
      await leaveScreen(page, "score", leaves);
      await page.keyboard.press("Escape");
      await waitForScreen(page, "credits", "the credits");
      await leaves(page);
      await page.waitForSelector("#again", { visible: true, timeout: patience * 1000 });
    }
    assert.deepEqual(game.errors, []);
    await game.close();
  });
}

test("the game reads each press in the browser's next animation frame, by key, mouse button and tap", async () => {
  const game = await openWithScreens({}, { touch: true });
  const { page } = game;
  await watchGame(page);
  await leaveScreen(page, "instructions");
  // X and the right mouse button are none of the game's, so that the series goes on; a tap
  // reacts, too soon here, and its pause reads presses as well. Each press waits for its reading
  // before its release, and the next press for a flip after the release: the game takes one
  // event a frame, and a release it has not taken yet would take the press's frame.
  const ways = {
    key: async () => {
      await page.keyboard.down("KeyX");
      await readTime(page, count, "key");
      await page.keyboard.up("KeyX");
    },
    click: async () => {
      const [x, y] = await canvasCentre(page);
      await page.mouse.move(x, y);
      await page.mouse.down({ button: "right" });
      await readTime(page, count, "click");
      await page.mouse.up({ button: "right" });
    },
    tap: async () => {
      await presses.tap(page);
      await readTime(page, count, "tap");
    },
  };
  let count = await page.evaluate(() => window.meadowWatch.reads.length);
  const sent = [];
  for (const by of ["key", "click", "tap", "key", "click", "tap", "key", "click", "tap"]) {
    await page.evaluate(() => window.meadowWatch.order.push("press"));
    await ways[by]();
    await untilFlip(page, "a flip after the release", ["any"]);
    sent.push(by);
    ++count;
  }
  const order = await page.evaluate(() => window.meadowWatch.order);
  // Each press: the first input event after it, then the first reading after that event and the
  // animation frames between them. The game runs its frames when an animation frame comes, so
  // the press is read in the first one after it, before or after the watcher's own callback in
  // that frame: one frame of the watcher's at the most between them.
  const seen = [];
  let at = order.indexOf("press");
  for (const by of sent) {
    const input = order.findIndex((entry, k) => k > at && ["keydown", "mousedown", "touchstart"].includes(entry));
    const read = order.indexOf("read", input);
    const frames = order.slice(input, read === -1 ? undefined : read).filter((entry) => entry === "frame").length;
    seen.push({ by, input: order[input], read: read !== -1, frames });
    at = order.indexOf("press", at + 1);
  }
  const late = seen.filter((press) => !press.read || press.frames > 1);
  assert.deepEqual(late, [], `presses read after the next animation frame:\n${JSON.stringify(seen)}`);
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("a held key's repeats are no presses: no false start while Space is held into a trial", async () => {
  const game = await openWithScreens({});
  const { page } = game;
  await watchGame(page);
  // The press that leaves the instructions is held; its repeats go on into the first trial until a
  // sheep bolts, one an animation frame, more often than a keyboard repeats.
  await page.evaluate(watchForBolt, ["instructions", 0, patience]);
  await untilFlip(page, "the held press leaves the instructions", ["unlike", "instructions"],
    { action: () => page.keyboard.down("Space") });
  let bolted = false;
  const bolt = page.evaluate(() => window.meadowWatch.bolt).then(() => {
    bolted = true;
  });
  const readsBefore = await page.evaluate(() => {
    const watch = window.meadowWatch;
    window.meadowHeld = { reads: watch.reads.length, sign: false };
    watch.checks.push((pixels) => {
      window.meadowHeld.sign ||= watch.signShown(pixels);
      return window.meadowHeld.released;
    });
    return window.meadowHeld.reads;
  });
  let repeats = 0;
  while (!bolted) {
    await page.keyboard.down("Space"); // down again without up: a repeat, as browsers send them
    ++repeats;
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  }
  await bolt;
  await page.keyboard.up("Space");
  const held = await page.evaluate(() => ({
    released: (window.meadowHeld.released = true),
    ...window.meadowHeld,
    readSince: window.meadowWatch.reads.length - window.meadowHeld.reads,
    repeatsSeen: window.meadowWatch.order.filter((entry) => entry === "repeat").length,
  }));
  const report = JSON.stringify({ repeatsSent: repeats, ...held });
  assert.ok(held.repeatsSeen >= 1, `the page saw no repeat: ${report}`);
  assert.equal(held.readSince, 0, `repeats read as presses: ${report}`);
  assert.equal(held.sign, false, `a false start while Space was held: ${report}`);
  // A fresh press after the release is read: the sheep is caught.
  await page.keyboard.press("Space");
  await readTime(page, readsBefore, "key");
  assert.deepEqual(game.errors, []);
  await game.close();
});

// In the page: the "zzz" particles the canvas shows whole over the plain meadow (screen "meadow"):
// boxes of `size` pixels where exactly the non-white pixels of one of `masks` (one per frame of
// zzz.bmp) differ from the meadow. Each with its corner, frame and pixels.
function findParticles([masks, size]) {
  const shown = window.meadowCanvas565();
  const meadow = window.meadowScreens.meadow;
  const found = [];
  for (let frame = 0; frame < masks.length; ++frame) {
    const mask = masks[frame];
    const first = mask.indexOf(1);
    for (let y = 0; y + size <= 240; ++y) {
      for (let x = 0; x + size <= 320; ++x) {
        const at = (k) => (y + Math.floor(k / size)) * 320 + x + (k % size);
        if (shown[at(first)] === meadow[at(first)]) continue;
        let whole = true;
        for (let k = 0; k < size * size && whole; ++k) whole = (shown[at(k)] !== meadow[at(k)]) === (mask[k] === 1);
        if (whole) found.push({ x, y, frame, pixels: Array.from({ length: size * size }, (_, k) => shown[at(k)]) });
      }
    }
  }
  return found.length > 0 ? found : null;
}

test("a sleeping sheep's translucent particles blend with the meadow as on the desktop", async () => {
  const zzz = readBmp565(join(dataDir, "zzz.bmp"));
  const size = zzz.height; // square frames side by side
  const white = 0xffff;
  const frames = Array.from({ length: zzz.width / size }, (_, frame) => Array.from({ length: size * size },
    (_, k) => zzz.rgb565[Math.floor(k / size) * zzz.width + frame * size + (k % size)]));
  const masks = frames.map((pixels) => pixels.map((pixel) => (pixel === white ? 0 : 1)));
  const game = await openWithScreens({ meadow: desktop("particles") });
  const { page } = game;
  await watchGame(page);
  // A sheep caught at once lies near the herd, and its particles rise over the meadow beside it.
  await catchFirstSheep(page, "instructions", 0, "key");
  let particles;
  try {
    const handle = await page.waitForFunction(findParticles, { polling: 50, timeout: 30000 }, [masks, size]);
    particles = await handle.jsonValue();
  } catch {
    throw new Error("no whole particle over the meadow within 30 s");
  }
  const expected = desktop("particles", ...particles.flatMap(({ x, y, frame }) => [x, y, frame]));
  const rows = particles.map(({ x, y, frame, pixels }) => {
    let unlikeDesktop = 0;
    let opaque = 0;
    for (let k = 0; k < size * size; ++k) {
      if (masks[frame][k] === 0) continue;
      if (pixels[k] !== expected[(y + Math.floor(k / size)) * width + x + (k % size)]) ++unlikeDesktop;
      if (pixels[k] === frames[frame][k]) ++opaque;
    }
    return { x, y, frame, unlikeDesktop, opaque };
  });
  const table = JSON.stringify(rows);
  for (const row of rows) {
    assert.equal(row.unlikeDesktop, 0, `particles' pixels unlike the desktop's (opaque: the picture's own): ${table}`);
  }
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("the page gets timers and animation frames during a trial, plays without sound, and fits the window", async () => {
  const game = await openWithScreens({}, {
    init: () => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    },
  });
  const { page } = game;
  await watchGame(page);
  // From the trial's first frame: twenty timers 10 ms apart (not nested, which browsers slow
  // down to 4 ms), all due within 0.2 s, and the page's animation frames, counted until the sheep
  // bolts, which is 1.6 s at least on the game's clock. A game that held the page for its trial,
  // without a turn for the browser's tasks or drawing, leaves them for later. How late timers
  // fire is a figure for bench/run web.
  await page.evaluate(() => {
    const watch = window.meadowWatch;
    const fired = [];
    let frames = 0;
    let baseline = null;
    let flips = 0;
    window.meadowTrial = new Promise((resolve) => {
      watch.checks.push((pixels) => {
        if (baseline === null) {
          if (window.meadowDiffering("instructions", undefined, pixels) === 0) return false;
          baseline = pixels.slice();
          for (let k = 1; k <= 20; ++k) setTimeout(() => fired.push(k), 10 * k);
          const frame = () => {
            ++frames;
            requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
        }
        ++flips;
        if (!watch.bolted(baseline, pixels)) return false;
        resolve({ timersFired: fired.length, animationFrames: frames, flips });
        return true;
      });
    });
  });
  await page.keyboard.press("Space");
  const trial = await page.evaluate(() => window.meadowTrial);
  const report = JSON.stringify(trial);
  assert.equal(trial.timersFired, 20, `timers left for after the sheep bolted: ${report}`);
  assert.ok(trial.animationFrames >= 1, `no animation frame while the trial ran: ${report}`);
  assert.ok(game.log.some((line) => line.startsWith("No sound in this browser")), game.log.join("\n"));
  // The screen takes the largest whole factor that fits its room (the window, less the results
  // panel where that is beside it), again after a resize.
  const size = () => page.evaluate(() => [document.getElementById("canvas").style.width,
    document.getElementById("canvas").style.height].join(" x "));
  const shownAt = (factor) => `${320 * factor}px x ${240 * factor}px`;
  assert.equal(await size(), shownAt(expectedPlaces({ width: 1280, height: 1000 }, 1).factor));
  await resize(page, { width: 700, height: 500 });
  await page.waitForFunction(() => document.getElementById("canvas").style.width === "640px");
  assert.equal(await size(), shownAt(expectedPlaces({ width: 700, height: 500 }, 1).factor));
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("a missing page or reference program is named", () => {
  const self = fileURLToPath(import.meta.url);
  const notExecutable = join(dataDir, "zzz.bmp");
  const program = "is not the native desktop_screen";
  const cases = [
    [{ MEADOW_WEB_SITE: undefined }, "MEADOW_WEB_SITE is not set"],
    [{ MEADOW_WEB_SITE: work }, `MEADOW_WEB_SITE=${work} is not the built page's folder`],
    [{ MEADOW_DESKTOP_SCREEN: undefined }, "MEADOW_DESKTOP_SCREEN is not set"],
    [{ MEADOW_DESKTOP_SCREEN: join(work, "none") }, `MEADOW_DESKTOP_SCREEN=${join(work, "none")} ${program}`],
    [{ MEADOW_DESKTOP_SCREEN: notExecutable }, `MEADOW_DESKTOP_SCREEN=${notExecutable} ${program}`],
    [{ MEADOW_DESKTOP_SCREEN: dataDir }, `MEADOW_DESKTOP_SCREEN=${dataDir} ${program}`],
  ];
  for (const [change, message] of cases) {
    // Run as a plain script, not under this test runner.
    const env = { ...process.env, ...change };
    delete env.NODE_TEST_CONTEXT;
    for (const [name, value] of Object.entries(change)) if (value === undefined) delete env[name];
    const run = spawnSync(process.execPath, [self], { env, encoding: "utf8" });
    assert.notEqual(run.status, 0, `${JSON.stringify(change)}: ran`);
    assert.ok(run.stderr.includes(message), `${JSON.stringify(change)}: "${message}" not in\n${run.stderr}`);
    assert.ok(!run.stderr.includes("TypeError"), run.stderr);
  }
});
