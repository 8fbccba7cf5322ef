// Gamepads in the browser, in Debian's headless Chromium or Firefox ESR (MEADOW_BROWSER), neither
// with a pad of its own: the page's
// navigator.getGamepads() is a stand-in set up before the page loads, with one pad that the test
// connects after the page has loaded, as a browser does at a pad's first press, and presses and
// releases as a player would. The page from MEADOW_WEB_SITE (scripts/web-build's test site).
import { test } from "node:test";
import assert from "node:assert/strict";
import { accessSync, constants } from "node:fs";
import { join } from "node:path";
import {
  canvas565, dataDir, openAtInstructions, readBmp565, readFirstResult, servedInBrowser, setScreen,
  waitForScreen,
} from "./browser.mjs";
import { kindOf } from "./fixtures.mjs";

const site = process.env.MEADOW_WEB_SITE;
if (!site) throw new Error("MEADOW_WEB_SITE is not set: it names the built page's folder (scripts/web-build prints it)");
accessSync(join(site, "index.html"), constants.R_OK);

// The W3C standard layout's buttons by place.
const standard = {
  bottom: 0, right: 1, left: 2, top: 3, leftShoulder: 4, rightShoulder: 5, leftTrigger: 6, rightTrigger: 7,
  back: 8, start: 9, leftStick: 10, rightStick: 11, up: 12, down: 13, leftPad: 14, rightPad: 15, centre: 16,
};
// Right of the herd (which stands left of x = 76), the whole height: a running sheep crosses it.
const besideHerd = { left: 80, top: 0, right: 320, bottom: 240 };
// Inside the false-start sign, right of the herd: 9,600 pixels, of which sleeping sheep and their
// "z"s may cover some. The sign shows when most of them differ from the trial's first screen.
const signArea = { left: 100, top: 60, right: 220, bottom: 140 };
const signDiffers = 5000;
// Above the first score line: the score screen's picture alone.
const aboveScores = { top: 0, bottom: 50 };
// How long to wait for the game to read a press or show a screen at most, s; a bound for a loaded
// machine, not a figure the game must meet.
const patience = 20;

const served = servedInBrowser(site);

// In the page, before its scripts: navigator.getGamepads() with one pad of `mapping`, `buttons`
// buttons and `axes` (their values at rest; four sticks' at 0 unless given), named `id` or as a
// test pad, which returns it only once window.meadowPad.connect() has shown it. Each change of
// the pad's state moves its time stamp on, as a browser's does (SDL reads a pad again only then);
// `samples` counts the readings of the pads.
function stubPads({ mapping, buttons, axes = [0, 0, 0, 0], id = null }) {
  const pad = {
    id: id ?? `Meadow Test Pad (${mapping === "standard" ? "STANDARD GAMEPAD " : ""}Vendor: 1209 Product: 0001)`,
    index: 0,
    mapping,
    connected: true,
    timestamp: 1,
    axes: axes.slice(),
    buttons: Array.from({ length: buttons }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  let shown = false;
  const stub = { samples: 0 };
  navigator.getGamepads = () => {
    ++stub.samples;
    return [shown ? pad : null, null, null, null];
  };
  stub.set = (button, down) => {
    pad.buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
    ++pad.timestamp;
  };
  stub.move = (axis, value) => {
    pad.axes[axis] = value;
    ++pad.timestamp;
  };
  // As a browser: the pad is shown with the press that made it known, then the page is told.
  stub.connect = (button) => {
    stub.set(button, true);
    shown = true;
    pad.connected = true;
    const event = new Event("gamepadconnected");
    event.gamepad = pad;
    dispatchEvent(event);
  };
  stub.pull = () => {
    shown = false;
    pad.connected = false;
    const event = new Event("gamepaddisconnected");
    event.gamepad = pad;
    dispatchEvent(event);
  };
  window.meadowPad = stub;
}

// Opens the page at the instructions with the stand-in pad, not yet connected, and counts the
// presses the game reads (the test site's hook) in window.meadowReads.
async function openWithPad(pad) {
  const game = await openAtInstructions(served.browser, served.url, {
    screens: {
      scorePicture: readBmp565(join(dataDir, "Vemor.bmp")).rgb565,
      credits: readBmp565(join(dataDir, "credits.bmp")).rgb565,
    },
    init: `(${stubPads})(${JSON.stringify(pad)})`,
  });
  // And, at the game's flip after each reading, whether that flip shows the sign (null before
  // there is a trial's screen to tell it by) in window.meadowSigns, by the test site's hooks.
  await game.page.evaluate(([area, differs]) => {
    window.meadowReads = 0;
    window.meadowSigns = [];
    let looks = 0;
    Module.meadowOnPressRead = () => ++window.meadowReads;
    Module.meadowOnFlip = (address) => {
      for (; looks < window.meadowReads; ++looks) {
        const pixels = Module.HEAPU16.subarray(address >> 1, (address >> 1) + 320 * 240);
        const trial = window.meadowScreens.trial;
        window.meadowSigns.push(trial ? window.meadowDiffering("trial", area, pixels) >= differs : null);
      }
    };
  }, [signArea, signDiffers]);
  return game;
}

// Holds `button` down until the game has read a press (`by` names it should none come), then lets
// it go and waits until the pad has been read twice since, so that SDL has seen the release
// before the next press; with `last`, a press that ends the game, it only lets go. With `connect`
// the press is the one that makes the pad known.
async function press(page, button, by, { connect = false, last = false } = {}) {
  const count = await page.evaluate(([button, connect]) => {
    if (connect) window.meadowPad.connect(button);
    else window.meadowPad.set(button, true);
    return window.meadowReads;
  }, [button, connect]);
  try {
    await page.waitForFunction((count) => window.meadowReads > count, { polling: 10, timeout: patience * 1000 }, count);
  } catch {
    const ended = await page.evaluate(() => !document.getElementById("again").hidden);
    throw new Error(`a press of the pad's ${by} (button ${button}) not read within ${patience} s` +
      (ended ? ": the game had ended" : ""));
  }
  const samples = await page.evaluate((button) => {
    window.meadowPad.set(button, false);
    return window.meadowPad.samples;
  }, button);
  if (last) return;
  await page.waitForFunction((samples) => window.meadowPad.samples >= samples + 2, { polling: 10 }, samples);
}

// Waits for the false-start sign on the canvas, against screen "trial" (a trial's first screen);
// false when it does not show within `seconds`.
const signShows = (page, seconds) => page.waitForFunction(([area, differs]) =>
  window.meadowDiffering("trial", area) >= differs, { polling: 10, timeout: seconds * 1000 }, [signArea, signDiffers])
  .then(() => true, () => false);

// Waits for screen `name` to go and keeps what shows then as screen "trial": a trial's first
// screen, with no sheep running.
async function trialAfter(page, name, what) {
  await waitForScreen(page, name, `${what} leaves "${name}"`, { same: false, seconds: patience });
  await setScreen(page, "trial");
}

// Waits for a sheep running right of the herd on the canvas, then reacts with `button` (`by`).
async function catchSheep(page, button, by) {
  await waitForScreen(page, "trial", "a sheep running", { area: besideHerd, same: false, atMost: 40, seconds: patience });
  await press(page, button, by);
}

// A false start by `button` (`by`) in a trial without the sign (the one after a false start begins
// as the sign goes): pressed until the game's flip after a reading shows the sign, as a press in
// the pause after a trial is read and dropped.
async function falseStart(page, button, by) {
  await waitForScreen(page, "trial", `a trial without the sign, for ${by}`,
    { area: signArea, atMost: signDiffers - 1, seconds: patience });
  const start = Date.now();
  let attempts = 0;
  for (; Date.now() - start < patience * 1000; ++attempts) {
    const read = await page.evaluate(() => window.meadowReads);
    await press(page, button, by);
    const handle = await page.waitForFunction((read) => window.meadowSigns.length > read && window.meadowSigns[read] !== null
      ? { sign: window.meadowSigns[read] } : false, { polling: 10, timeout: patience * 1000 }, read);
    if ((await handle.jsonValue()).sign) return;
  }
  throw new Error(`${attempts} presses of the pad's ${by} (button ${button}) read in ${patience} s and no false start`);
}

// Waits for the score screen; returns its first result.
async function firstResult(page) {
  await waitForScreen(page, "scorePicture", "the score screen", { area: aboveScores, seconds: 60 });
  const result = readFirstResult(await canvas565(page));
  await setScreen(page, "score");
  return result;
}

test("a pad in the standard layout, connected after the page has loaded, plays by its buttons' places; Play again answers it", async () => {
  const game = await openWithPad({ mapping: "standard", buttons: 17 });
  const { page } = game;

  // The press that makes the pad known leaves the instructions; the D-pad does.
  await press(page, standard.up, "D-pad up, as the pad connects", { connect: true });
  await trialAfter(page, "instructions", "the D-pad");
  // The page says what the pad's buttons do, once it has one.
  const note = await page.$("#pad-line");
  assert.ok(await note.isVisible(), "no word on the pad's buttons beside the game");
  assert.match(await note.evaluate((element) => element.textContent), /react.*Back quits/);
  // Early in the first trial, before any sheep runs (1.6 s at least): the stick clicks, Start, the
  // centre button and the D-pad are read and do nothing.
  const idle = [["leftStick", "left stick click"], ["rightStick", "right stick click"], ["start", "Start"],
    ["centre", "centre button"], ["down", "D-pad down"]];
  for (const [place, by] of idle) await press(page, standard[place], by);
  const early = await page.evaluate(([area, signArea]) => ({
    besideHerd: window.meadowDiffering("trial", area),
    sign: window.meadowDiffering("trial", signArea),
    credits: window.meadowDiffering("credits"),
  }), [besideHerd, signArea]);
  const report = JSON.stringify(early);
  assert.ok(early.credits > 0, `a quit by a button that should do nothing in a trial: ${report}`);
  assert.ok(early.sign < signDiffers, `a false start by a button that should do nothing in a trial: ${report}`);
  assert.ok(early.besideHerd <= 40, `the sheep ran before the test was done with the idle buttons: ${report}`);

  // Two series: the first trial's sheep caught after it is seen running, false starts after.
  const series = [
    [["bottom", "bottom face button (A, Cross)"], ["right", "right face button"], ["left", "left face button"],
      ["top", "top face button"], ["leftShoulder", "left shoulder"]],
    [["rightShoulder", "right shoulder"], ["leftTrigger", "left trigger"], ["rightTrigger", "right trigger"],
      ["top", "top face button"], ["bottom", "bottom face button"]],
  ];
  const results = [];
  for (const [k, [[catchPlace, catchBy], ...starts]] of series.entries()) {
    if (k > 0) {
      // Start leaves the score screen.
      await press(page, standard.start, "Start");
      await trialAfter(page, "score", "Start");
    }
    await catchSheep(page, standard[catchPlace], catchBy);
    for (const [place, by] of starts) await falseStart(page, standard[place], by);
    results.push(await firstResult(page));
  }
  for (const result of results) {
    assert.ok(result !== null && kindOf(result) === "reaction", `a caught sheep's reaction, not an escape or a false start: ${results}`);
  }

  // The centre button leaves the score screen, Back quits the trial, the right stick click leaves
  // the credits, and the game ends.
  await press(page, standard.centre, "centre button");
  await trialAfter(page, "score", "the centre button");
  await press(page, standard.back, "Back");
  await waitForScreen(page, "credits", "the credits after Back");
  await press(page, standard.rightStick, "right stick click", { last: true });
  await page.waitForSelector("#again", { visible: true, timeout: patience * 1000 });
  assert.ok(game.log.includes("Exited cleanly"), game.log.join("\n"));

  // Play again by a button: the page reloads into the instructions.
  const reload = page.waitForNavigation({ timeout: patience * 1000 });
  await page.evaluate((button) => window.meadowPad.set(button, true), standard.bottom);
  await reload.catch(() => {
    throw new Error(`no reload within ${patience} s of a button pressed while Play again shows`);
  });
  await setScreen(page, "instructions", readBmp565(join(dataDir, "instructions.bmp")).rgb565);
  await waitForScreen(page, "instructions", "the instructions again after Play again by a button", { seconds: 30 });
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("a pad the browser does not map keeps its own numbers; pulled out, it leaves the keyboard, and plugged in again it plays", async () => {
  const game = await openWithPad({ mapping: "", buttons: 12 });
  const { page } = game;
  // Numbered as the console: any button leaves a screen, 10 reacts (here too soon), 9 quits.
  await press(page, 3, "button 3, as the pad connects", { connect: true });
  await trialAfter(page, "instructions", "button 3");
  await press(page, 10, "button 10");
  assert.ok(await signShows(page, patience), "no false start by button 10");
  await waitForScreen(page, "trial", "the sign after a false start goes", { area: signArea, atMost: signDiffers - 1 });

  // Pulled out, then the keyboard: another false start.
  await page.evaluate(() => window.meadowPad.pull());
  await page.keyboard.press("Space");
  assert.ok(await signShows(page, patience), "no false start by Space with the pad pulled out");

  // Plugged in again, with button 9 as the press that shows it: a quit.
  await press(page, 9, "button 9, as the pad connects again", { connect: true });
  await waitForScreen(page, "credits", "the credits after button 9");
  await press(page, 0, "button 0", { last: true });
  await page.waitForSelector("#again", { visible: true, timeout: patience * 1000 });
  assert.ok(game.log.includes("Exited cleanly"), game.log.join("\n"));
  assert.deepEqual(game.errors, []);
  await game.close();
});

test("a pad the browser does not map, named as an Xbox pad, plays as classic SDL reads one: its analogue triggers react", async () => {
  // As Linux numbers xpad's pads: A 0, Back 6; the triggers are axes 2 and 5, at -1 at rest.
  const game = await openWithPad({
    mapping: "", buttons: 11, axes: [0, 0, -1, 0, 0, -1], id: "Microsoft X-Box 360 pad (Vendor: 045e Product: 028e)",
  });
  const { page } = game;
  await press(page, 0, "A, as the pad connects", { connect: true });
  await trialAfter(page, "instructions", "A");
  // Each trigger pulled all the way before the sheep runs is a false start; let go, it is ready
  // for the next pull. Pulled as a player pulls one, through a value on the way, which SDL 2
  // takes for the axis' first reading (it reports an axis' moves only from its second).
  for (const [axis, by] of [[2, "LT"], [5, "RT"]]) {
    await waitForScreen(page, "trial", `a trial without the sign, for ${by}`,
      { area: signArea, atMost: signDiffers - 1, seconds: patience });
    for (const value of [-0.5, 1]) {
      const samples = await page.evaluate(([axis, value]) => {
        window.meadowPad.move(axis, value);
        return window.meadowPad.samples;
      }, [axis, value]);
      await page.waitForFunction((samples) => window.meadowPad.samples >= samples + 2, { polling: 10 }, samples);
    }
    assert.ok(await signShows(page, patience), `no false start by ${by} pulled`);
    await page.evaluate((axis) => window.meadowPad.move(axis, -1), axis);
  }
  await press(page, 6, "Back");
  await waitForScreen(page, "credits", "the credits after Back");
  await press(page, 0, "A", { last: true });
  await page.waitForSelector("#again", { visible: true, timeout: patience * 1000 });
  assert.ok(game.log.includes("Exited cleanly"), game.log.join("\n"));
  assert.deepEqual(game.errors, []);
  await game.close();
});
