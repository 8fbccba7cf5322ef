// The web build's figures for docs/PERFORMANCE.md (bench/run web): download size (of this build's
// players' page and, given OTHER_SITE, of the other build's), start time,
// frames per second of the game's loop for each way of yielding to the browser, how late a page
// timer fires meanwhile, the delay from a key event's own time stamp to the game's reading of
// the press, and reactions as the player sees them: each result against the time from the
// animation frame that first shows the running sheep to the key event's time stamp, for this
// site and, given OTHER_SITE (bench/compare's), another build's, series by series in turn; and the
// processor time of the browser's processes on the instructions, in trials and hidden, for the
// players' page of this build, of the other build, and for the floor of any page that redraws a
// 320x240 picture at every display frame (bench/floor), in the same run, in turn.
// Headless Debian Chromium (or Firefox ESR with MEADOW_BROWSER=firefox, tests/web/browser.mjs), the
// pages served on 127.0.0.1 by meadow-server (the native build's, or MEADOW_SERVER's).
//
// usage: node bench/web.mjs SITE_DIR [PRESSES] [OTHER_SITE_DIR OTHER_NAME]
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, sep } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { installHiding, launchBrowser, openAtInstructions, openGame, root, serve } from "../tests/web/browser.mjs";
import { playSeries, readableCanvas, watchOnsets } from "../tests/web/onset.mjs";
import * as codes from "../site/src/codes.js";

const site = process.argv[2];
// The players' page beside a test site, as scripts/web serves it; the site itself where there is
// none.
const playersSite = (testSite) => {
  const players = join(testSite, "..", "site");
  return existsSync(join(players, "index.html")) ? players : testSite;
};
const presses = Number(process.argv[3] || 75);
// The parts to run, all by default: MEADOW_WEB_PARTS="processor" measures only the processor time.
const allParts = ["download", "start", "frames", "presses", "seen", "processor"];
const parts = (process.env.MEADOW_WEB_PARTS || allParts.join(" ")).split(/[\s,]+/).filter(Boolean);
const unknown = parts.filter((part) => !allParts.includes(part));
if (unknown.length > 0) throw new Error(`MEADOW_WEB_PARTS: no part ${unknown.join(", ")}; the parts: ${allParts.join(" ")}`);
const running = (part) => parts.includes(part);
const otherSite = process.argv[4];
const otherName = process.argv[5] || "other";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];
const fixed = (value, digits = 2) => value.toFixed(digits);

// Every file of a site as meadow-server sends it, asked for in one coding at a time: as it is,
// gzipped (to a browser that takes no Brotli) and with Brotli (Chromium and Firefox, over HTTPS
// and to 127.0.0.1; asked for alone, the answer waits for the file's Brotli to be made). Each
// size is the length the server tells, a HEAD's.
async function downloadSize(name, folder) {
  console.log(`-- download of ${name} (${folder}): every file of the site, which the page and its service worker load,` +
    " as sent raw, gzipped and with Brotli");
  const totals = { raw: 0, gzip: 0, br: 0 };
  // The worker keeps every file for offline play, the icons of each size among them. A first visit
  // fetches the page's files twice: the page's own requests, then the worker's, which pass by the
  // HTTP cache so that what it keeps is one build; later visits fetch only sw.js, to compare.
  const files = readdirSync(folder, { recursive: true }).filter((file) => statSync(join(folder, file)).isFile());
  const column = (bytes) => String(bytes).padStart(9);
  const served = await serve(folder);
  try {
    for (const file of files.sort()) {
      const sizes = {};
      for (const [key, coding] of [["raw", "identity"], ["gzip", "gzip"], ["br", "br"]]) {
        const url = served.url + file.split(sep).map(encodeURIComponent).join("/");
        const answer = await fetch(url, { method: "HEAD", headers: { "Accept-Encoding": coding } });
        if (answer.status !== 200) throw new Error(`meadow-server answers ${answer.status} for ${file} (${coding})`);
        sizes[key] = Number(answer.headers.get("content-length"));
      }
      for (const key of Object.keys(totals)) totals[key] += sizes[key];
      console.log(`${file.padEnd(22)} ${column(sizes.raw)} B raw ${column(sizes.gzip)} B gzip ${column(sizes.br)} B Brotli`);
    }
  } finally {
    await served.close();
  }
  console.log(`${"total".padEnd(22)} ${column(totals.raw)} B raw ${column(totals.gzip)} B gzip ${column(totals.br)} B Brotli` +
    ` (${fixed(totals.gzip / 1e6, 3)} MB gzip, ${fixed(totals.br / 1e6, 3)} MB Brotli)`);
}

// Navigation to the first flip that shows the instructions, ms on the page's clock (which starts
// with the navigation).
async function startTime(browser, url) {
  const game = await openAtInstructions(browser, url, {
    init: () => {
      let module;
      Object.defineProperty(window, "Module", {
        configurable: true,
        get: () => module,
        set: (value) => {
          module = value;
          module.meadowOnFlip = () => {
            if (window.meadowFirstFlip === undefined) window.meadowFirstFlip = performance.now();
          };
        },
      });
    },
  });
  const first = await game.page.evaluate(() => window.meadowFirstFlip);
  await game.close();
  return first;
}

// Frames per second over 0.98 s of a trial's loop, and how late 20 timers set 10 ms apart fire
// meanwhile, for one way of yielding. The 0.98 s and the 100 ms before them end before the first
// sheep can bolt.
async function frameRate(browser, url, kind) {
  const game = await openAtInstructions(browser, `${url}?yield=${kind}`);
  const { page } = game;
  await page.keyboard.press("Space"); // the first trial starts: 1.6 s at least before a sheep bolts
  await sleep(100);
  const result = await page.evaluate((measured) => new Promise((resolve) => {
    const flips = [];
    // Every frame of the game's, drawn or not: a catch-up frame that no one sees draws nothing.
    Module.meadowOnFrame = (now) => flips.push(now);
    const late = [];
    const set = performance.now();
    for (let k = 1; k <= 20; ++k) setTimeout(() => late.push(performance.now() - set - 10 * k), 10 * k);
    setTimeout(() => {
      Module.meadowOnFrame = null;
      const gaps = flips.slice(1).map((t, i) => t - flips[i]);
      resolve({ fps: (flips.length - 1) / ((flips.at(-1) - flips[0]) / 1000), gaps, late });
    }, measured);
  }), 980);
  await game.close();
  return result;
}

// Space presses sent through the browser's input pipeline while trials and pauses run: a false start
// then four presses in its pause, trial after trial; each press's delay from its event's time stamp
// to the game's taking it from the queue.
async function pressDelays(browser, url, count) {
  const game = await openAtInstructions(browser, url);
  const { page } = game;
  await page.evaluate(() => {
    window.meadowStamps = [];
    window.meadowReads = [];
    window.meadowDispatched = [];
    addEventListener("keydown", (event) => {
      window.meadowStamps.push(event.timeStamp);
      window.meadowDispatched.push(performance.now());
    }, true);
    Module.meadowOnPressRead = (now) => window.meadowReads.push(now);
  });
  await page.keyboard.press("Space"); // leaves the instructions: not counted
  await sleep(200);
  const counted = [];
  let sent = 1;
  while (counted.length < count) {
    for (let trial = 0; trial < 5 && counted.length < count; ++trial) {
      for (let k = 0; k < 5 && counted.length < count; ++k) {
        counted.push(sent++);
        await page.keyboard.press("Space");
        await sleep(250 + Math.random() * 100);
      }
      await sleep(400); // the 1.5 s pause over: the next press is a false start
    }
    await sleep(800); // the score screen: its leaving press is not counted
    await page.keyboard.press("Space");
    sent++;
    await sleep(200);
  }
  await sleep(200);
  const { stamps, dispatched, reads } = await page.evaluate(() =>
    ({ stamps: window.meadowStamps, dispatched: window.meadowDispatched, reads: window.meadowReads }));
  await game.close();
  if (stamps.length !== reads.length) throw new Error(`${stamps.length} presses but ${reads.length} read`);
  return counted.map((n) => ({ total: reads[n] - stamps[n], browser: dispatched[n] - stamps[n], game: reads[n] - dispatched[n] }));
}

// Processor time, s, of this program's descendants: the browser's processes, as /proc has them
// now (a process that ended meanwhile takes its time with it: the browser keeps its own).
function browserProcessTime() {
  const parents = new Map();
  const ticks = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12])); // utime + stime
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, time] of ticks) {
    for (let up = parents.get(pid); up !== undefined && up > 1; up = parents.get(up)) {
      if (up === process.pid) {
        total += time;
        break;
      }
    }
  }
  return total / 100; // USER_HZ
}

// The share of a core the browser's processes take over 10 s of a page in one phase: on the
// instructions, in trials (left by Space: grazing, bolting, escapes, pauses), or in trials with
// the page hidden (stood in for by browser.mjs's installHiding: a headless browser never hides a
// page). A browser of its own for each measurement, so that nothing of another page runs on.
async function processorShare(url, phase) {
  const browser = await launchBrowser();
  try {
    const { page, close } = await openGame(browser, url);
    await sleep(3000); // loaded and at the instructions
    if (phase !== "instructions") {
      await page.keyboard.press("Space");
      await sleep(1000);
    }
    if (phase === "hidden") {
      await page.evaluate(installHiding);
      await page.evaluate(() => window.meadowHiding.hide());
      await sleep(500);
    }
    const before = browserProcessTime();
    const start = performance.now();
    await sleep(10000);
    const share = (browserProcessTime() - before) / ((performance.now() - start) / 1000);
    await close();
    return share;
  } finally {
    await browser.close();
  }
}

// The result of a trial whose sheep ran off, and of a press the game took before the release.
const { escapeTime: escape, falseStartTime: falseStart } = codes;

// Each build's reactions, `count` trials or more: the result less what the page saw (key
// timeStamp less the onset's animation frame), ms. The builds take turns a series at a time,
// each in a page of its own that plays on; each series catches its sheep 0 to 100 ms after they
// show. An escape (the press reached the page too late) times nothing and is left out, as is a
// false start (a press the game took before it let the sheep go: a trial the page did not see).
async function seenReactions(browser, urls, count) {
  const games = [];
  for (const url of urls) {
    const game = await openAtInstructions(browser, url, { init: readableCanvas });
    await watchOnsets(game.page);
    games.push({ game, errors: [], escapes: 0, falseStarts: 0 });
  }
  while (games.some((entry) => entry.errors.length < count)) {
    for (const entry of games) {
      const delays = Array.from({ length: 5 }, () => Math.round(Math.random() * 100));
      // Firefox draws only the tab in front, and the pages share its window.
      await entry.game.page.bringToFront();
      for (const { onset, stamp, result } of await playSeries(entry.game.page, delays)) {
        if (result === escape) ++entry.escapes;
        else if (result === falseStart) ++entry.falseStarts;
        else entry.errors.push(result - (stamp - onset));
      }
    }
  }
  for (const { game } of games) await game.close();
  return games.map(({ errors, escapes, falseStarts }) => ({ errors, escapes, falseStarts }));
}

const server = await serve(site);
const other = otherSite ? await serve(otherSite) : null;
const browser = await launchBrowser();
try {
  console.log(`${await browser.version()}, page at ${server.url}`);
  // What players download: the players' pages.
  if (running("download")) {
    await downloadSize("this", playersSite(site));
    if (otherSite) await downloadSize(otherName, playersSite(otherSite));
  }

  if (running("start")) {
    const starts = [];
    for (let k = 0; k < 7; ++k) starts.push(await startTime(browser, server.url));
    console.log(`-- start: navigation to the instructions on the canvas, 7 loads: median ${fixed(median(starts), 0)} ms` +
      ` (min ${fixed(Math.min(...starts), 0)}, max ${fixed(Math.max(...starts), 0)})`);
  }

  if (running("frames")) {
    console.log("-- frames of a trial's loop per way of yielding, 3 rounds taking turns; page timers' lateness");
    const kinds = ["frame", "message", "scheduler", "timeout", "sleep"];
    const runs = Object.fromEntries(kinds.map((kind) => [kind, []]));
    for (let round = 0; round < 3; ++round) {
      for (const kind of kinds) runs[kind].push(await frameRate(browser, server.url, kind));
    }
    for (const kind of kinds) {
      const gaps = runs[kind].flatMap((run) => run.gaps);
      const late = runs[kind].flatMap((run) => run.late);
      console.log(`${kind.padEnd(8)} ${fixed(median(runs[kind].map((run) => run.fps)), 0).padStart(6)} frames/s` +
        `  frame median ${fixed(median(gaps), 3)} ms, p99 ${fixed(quantile(gaps, 0.99))} ms, max ${fixed(Math.max(...gaps))} ms` +
        `  timer late median ${fixed(median(late))} ms, max ${fixed(Math.max(...late))} ms`);
    }
  }

  if (running("presses")) {
    const rows = await pressDelays(browser, server.url, presses);
    console.log(`-- key event time stamp to the game's reading, ${rows.length} presses in trials and pauses;` +
      " the browser's part (time stamp to the page's first listener) and the game's (listener to reading)");
    for (const part of ["total", "browser", "game"]) {
      const delays = rows.map((row) => row[part]);
      const mean = delays.reduce((a, b) => a + b, 0) / delays.length;
      const sd = Math.sqrt(delays.reduce((a, b) => a + (b - mean) ** 2, 0) / (delays.length - 1));
      console.log(`${part.padEnd(8)} bias (mean) ${fixed(mean)} ms, spread (sd) ${fixed(sd)} ms,` +
        ` median ${fixed(median(delays))} ms, p95 ${fixed(quantile(delays, 0.95))} ms,` +
        ` min ${fixed(Math.min(...delays))} ms, max ${fixed(Math.max(...delays))} ms`);
    }
  }

  if (running("seen")) {
    const builds = [["this", server.url], ...(other ? [[otherName, other.url]] : [])];
    const seen = await seenReactions(browser, builds.map(([, url]) => url), presses);
    console.log("-- reactions seen: result less (key event time stamp less the animation frame that first shows" +
      " the running sheep), ms; the builds' series in turn");
    builds.forEach(([name], k) => {
      const { errors, escapes, falseStarts } = seen[k];
      const mean = errors.reduce((a, b) => a + b, 0) / errors.length;
      const sd = Math.sqrt(errors.reduce((a, b) => a + (b - mean) ** 2, 0) / (errors.length - 1));
      console.log(`${name.padEnd(7)} n ${errors.length}, bias (mean) ${fixed(mean)} ms, spread (sd) ${fixed(sd)} ms,` +
        ` median ${fixed(median(errors))} ms, min ${fixed(Math.min(...errors))} ms, max ${fixed(Math.max(...errors))} ms;` +
        ` ${escapes} escapes and ${falseStarts} false starts left out`);
    });
  }

  if (running("processor")) {
    const floor = await serve(join(root, "bench", "floor"));
    const players = await serve(playersSite(site));
    const otherPlayers = otherSite ? await serve(playersSite(otherSite)) : null;
    try {
      const pages = [["floor", floor.url], ["this", players.url], ...(otherPlayers ? [[otherName, otherPlayers.url]] : [])];
      const phases = ["instructions", "trials", "hidden"];
      const shares = Object.fromEntries(pages.map(([name]) => [name, Object.fromEntries(phases.map((phase) => [phase, []]))]));
      // Three rounds, the pages and phases in turn within each.
      for (let round = 0; round < 3; ++round) {
        for (const phase of phases) {
          for (const [name, url] of pages) shares[name][phase].push(await processorShare(url, phase));
        }
      }
      console.log("-- processor time of the browser's processes over 10 s, % of a core, median of 3 runs [min-max];" +
        " floor: a 320x240 picture redrawn at every animation frame; hidden: its animation frames held");
      for (const [name] of pages) {
        const cells = phases.map((phase) => {
          const values = shares[name][phase].map((share) => 100 * share);
          return `${phase} ${fixed(median(values), 1)} [${fixed(Math.min(...values), 1)}-${fixed(Math.max(...values), 1)}]`;
        });
        const ratio = median(shares[name].trials) / median(shares.floor.trials);
        console.log(`${name.padEnd(8)} ${cells.join(", ")}; trials ${fixed(ratio)} x the floor's`);
      }
    } finally {
      await floor.close();
      await players.close();
      await otherPlayers?.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
  await other?.close();
}
