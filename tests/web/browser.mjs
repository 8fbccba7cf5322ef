// What the browser tests and the web benchmark share: the browser, Debian's Chromium or Firefox ESR
// (MEADOW_BROWSER), driven by puppeteer-core, the page served by meadow-server (meadow-server.mjs:
// the native build's, or MEADOW_SERVER's), and the game's screen read as RGB565 pixels.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { serve } from "./meadow-server.mjs";

export { serve };

export const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const dataDir = join(root, "data");
export const width = 320; // the game's screen, pixels

// The engine the tests run on: MEADOW_BROWSER=chromium (the default) or firefox, each Debian's
// own build; MEADOW_CHROMIUM or MEADOW_FIREFOX names another executable.
const executables = {
  chromium: process.env.MEADOW_CHROMIUM || "/usr/bin/chromium",
  firefox: process.env.MEADOW_FIREFOX || "/usr/bin/firefox-esr",
};
export const engine = process.env.MEADOW_BROWSER || "chromium";
if (!executables[engine]) {
  throw new Error(`MEADOW_BROWSER=${engine} is none of ${Object.keys(executables).join(", ")}`);
}
export const isFirefox = engine === "firefox";

// None of Chromium's own network traffic, which this machine's network refuses: what it would
// look up (its update and account services, whatever the switches leave on) is not found, but the
// page's address, which needs no lookup. Its sandbox cannot start as root.
const chromiumArgs = [
  ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-background-timer-throttling",
  "--disable-renderer-backgrounding",
];

// Firefox's own traffic that puppeteer's profile (a fresh one each launch) leaves on: telemetry,
// the captive portal and connectivity checks, safe browsing's lists, DNS over HTTPS, push,
// prefetching, system add-on updates, the region lookup, certificate checks. Whatever is left
// (its remote settings) finds every name at 127.0.0.1, without a lookup, and goes no further.
const firefoxPrefs = {
  "network.dns.forceResolve": "127.0.0.1",
  "app.update.auto": false,
  "app.update.enabled": false,
  "app.normandy.enabled": false,
  "app.shield.optoutstudies.enabled": false,
  "toolkit.telemetry.enabled": false,
  "toolkit.telemetry.unified": false,
  "toolkit.telemetry.archive.enabled": false,
  "toolkit.telemetry.server": "",
  "toolkit.telemetry.newProfilePing.enabled": false,
  "toolkit.telemetry.shutdownPingSender.enabled": false,
  "toolkit.telemetry.firstShutdownPing.enabled": false,
  "toolkit.telemetry.updatePing.enabled": false,
  "toolkit.telemetry.bhrPing.enabled": false,
  "toolkit.coverage.opt-out": true,
  "toolkit.coverage.endpoint.base": "",
  "datareporting.usage.uploadEnabled": false,
  "browser.ping-centre.telemetry": false,
  "browser.newtabpage.activity-stream.telemetry": false,
  "browser.newtabpage.activity-stream.feeds.telemetry": false,
  "browser.newtabpage.activity-stream.feeds.snippets": false,
  "browser.newtabpage.activity-stream.showSponsored": false,
  "browser.topsites.contile.enabled": false,
  "browser.discovery.enabled": false,
  "network.captive-portal-service.enabled": false,
  "captivedetect.canonicalURL": "",
  "network.connectivity-service.enabled": false,
  "network.trr.mode": 5,
  "network.dns.disablePrefetch": true,
  "network.prefetch-next": false,
  "network.predictor.enabled": false,
  "browser.safebrowsing.downloads.remote.enabled": false,
  "browser.safebrowsing.provider.google.updateURL": "",
  "browser.safebrowsing.provider.google4.updateURL": "",
  "browser.safebrowsing.provider.mozilla.updateURL": "",
  "dom.push.enabled": false,
  "dom.push.connection.enabled": false,
  "extensions.systemAddon.update.enabled": false,
  "extensions.blocklist.enabled": false,
  "media.gmp-gmpopenh264.enabled": false,
  "media.gmp-widevinecdm.enabled": false,
  "browser.region.network.url": "",
  "browser.region.update.enabled": false,
  "geo.provider.network.url": "",
  "security.OCSP.enabled": 0,
  "security.remote_settings.crlite_filters.enabled": false,
  "security.remote_settings.intermediates.enabled": false,
  "messaging-system.rsexperimentloader.enabled": false,
};

// Firefox's touch screen, which its WebDriver BiDi cannot emulate page by page: touch events on,
// the primary and only pointer coarse (1, without hover), as on a phone.
const firefoxTouchPrefs = {
  "dom.w3c_touch_events.enabled": 1,
  "ui.primaryPointerCapabilities": 1,
  "ui.allPointerCapabilities": 1,
  "dom.maxtouchpoints.testing.value": 1,
};

// A sound device for Firefox, which headless has none of its own (Chromium's does): a private
// PulseAudio server that plays into a null sink, on a socket in a folder of its own; `env` points
// the browser at it.
async function soundServer() {
  const dir = mkdtempSync(join(tmpdir(), "meadow-sound-"));
  const socket = join(dir, "socket");
  const script = join(dir, "null.pa");
  writeFileSync(script, "load-module module-null-sink sink_name=meadow\n" +
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1\n`);
  const server = spawn("pulseaudio", ["-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1",
    "--use-pid-file=no", "--disable-shm=yes"], {
    env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir }, stdio: ["ignore", "ignore", "pipe"],
  });
  let messages = "";
  server.stderr.on("data", (data) => (messages += data));
  const ended = new Promise((resolve) => {
    server.on("error", (error) => resolve(error.message));
    server.on("exit", (code, signal) => resolve(`exit ${code ?? signal}`));
  });
  let failed = null;
  ended.then((why) => (failed = why));
  // Not left behind by a test process that ends without closing its browser.
  const orphaned = () => server.kill();
  process.on("exit", orphaned);
  const close = async () => {
    process.off("exit", orphaned);
    if (failed === null) {
      server.kill();
      await ended;
    }
    rmSync(dir, { recursive: true, force: true });
  };
  for (let waited = 0; !existsSync(socket); waited += 20) {
    if (failed !== null || waited >= 10000) {
      await close();
      const why = failed ?? "no socket in 10 s";
      throw new Error(`no sound server for Firefox (pulseaudio, scripts/deps.sh's WEB_PACKAGES): ${why}\n${messages}`);
    }
    await sleep(20);
  }
  return { env: { PULSE_SERVER: `unix:${socket}` }, close };
}

// Headless and without network traffic of its own: Chromium over the DevTools protocol, Firefox
// over WebDriver BiDi with `sound` (soundServer); `touch`, for Firefox, a touch screen.
// Firefox preferences a player may have set (MEADOW_FIREFOX_PREFS, JSON), such as its reduced
// timer precision, for the benchmark to play the page under them.
const playersPrefs = JSON.parse(process.env.MEADOW_FIREFOX_PREFS || "{}");

function launchEngine({ touch = false, sound } = {}) {
  const common = { executablePath: executables[engine], headless: true, defaultViewport: null };
  if (engine === "chromium") return puppeteer.launch({ ...common, browser: "chrome", args: chromiumArgs });
  return puppeteer.launch({
    ...common, browser: "firefox", protocol: "webDriverBiDi", env: { ...process.env, ...sound.env },
    extraPrefsFirefox: { ...firefoxPrefs, ...(touch ? firefoxTouchPrefs : {}), ...playersPrefs },
  });
}

// The browser, launched: `newPage` opens a page in a context of its own, `size` CSS pixels at
// device scale `scale`, on a touch screen when `touch` is true (Chromium emulates one per page;
// for Firefox a second browser with a touch screen is launched the first time one is asked for),
// in a window of its own when `window` is true: Firefox opens each page as a tab of one window
// otherwise, where every page but the one in front is hidden and plays no frame.
export async function launchBrowser() {
  const sound = isFirefox ? await soundServer() : null;
  const launched = { plain: launchEngine({ sound }) };
  try {
    await launched.plain;
  } catch (error) {
    await sound?.close();
    throw error;
  }
  return {
    version: async () => (await launched.plain).version(),
    async newPage({ size = { width: 1280, height: 1000 }, scale = 1, touch = false, window = false } = {}) {
      if (touch && isFirefox) launched.touch ??= launchEngine({ touch, sound });
      const browser = await launched[touch && isFirefox ? "touch" : "plain"];
      const context = await browser.createBrowserContext();
      const page = await context.newPage(window ? { type: "window" } : undefined);
      await page.setViewport({ ...size, deviceScaleFactor: scale, ...(isFirefox ? {} : { hasTouch: touch }) });
      return { page, close: () => context.close() };
    },
    close: async () => {
      const closed = await Promise.allSettled(Object.values(launched).map(async (browser) => (await browser).close()));
      await sound?.close();
      for (const { status, reason } of closed) if (status === "rejected") throw reason;
    },
  };
}

// The largest whole number of device pixels per game pixel at which 320 x 240 fits `size` (CSS
// pixels) at `scale`.
export const largestFactor = (size, scale) =>
  Math.floor(Math.min((size.width * scale) / 320, (size.height * scale) / 240) + 1e-9);

// Where the game goes in a window of `size` (CSS pixels) at `scale` with no note, worked out here
// rather than read from the page: the results panel (320 px) beside the game where the game keeps
// three quarters of the size it has alone and both fit, else below; the game the largest whole
// factor in its room.
export function expectedPlaces(size, scale) {
  const alone = largestFactor(size, scale);
  const besidePanel = largestFactor({ ...size, width: size.width - 320 }, scale);
  const beside = 4 * besidePanel >= 3 * alone && (320 * besidePanel) / scale + 320 <= size.width + 1e-6;
  return { beside, factor: beside ? besidePanel : alone };
}

// In the page: the boxes of the canvas, the results panel and the note (null when hidden), page
// coordinates in CSS pixels, and what bounds them.
export const pageBoxes = (page) => page.evaluate(() => {
  const box = (id) => {
    const element = document.getElementById(id);
    if (element.hidden) return null;
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left: left + scrollX, top: top + scrollY, right: right + scrollX, bottom: bottom + scrollY };
  };
  return {
    canvas: box("canvas"), panel: box("results"), note: box("tap-note"), ratio: devicePixelRatio,
    innerWidth, innerHeight, scrollWidth: document.documentElement.scrollWidth,
    scrollHeight: document.documentElement.scrollHeight,
  };
});

// Within a tenth of a CSS pixel: the page's layout rounds to 1/64.
const apart = (a, b) =>
  a.right <= b.left + 0.1 || b.right <= a.left + 0.1 || a.bottom <= b.top + 0.1 || b.bottom <= a.top + 0.1;
const whole = (value) => Math.abs(value - Math.round(value)) < 0.05;

// What is wrong with the boxes `shown` (pageBoxes) of a window of `size` at `scale`, a line each;
// with `want` (expectedPlaces) the game's factor and the panel's side too.
export function layoutFaults(shown, size, want = null) {
  const { canvas, panel, note, ratio } = shown;
  const faults = [];
  if (!apart(canvas, panel)) faults.push("the panel over the canvas");
  if (note && !apart(note, panel)) faults.push("the panel over the note");
  if (canvas.left < -0.1 || canvas.top < -0.1 || canvas.right > size.width + 0.1 || canvas.bottom > size.height + 0.1) {
    faults.push("the canvas not whole in the window");
  }
  if (panel.left < -0.1 || panel.right > size.width + 0.1 || shown.scrollWidth > size.width) {
    faults.push("the panel wider than the window");
  }
  if (shown.scrollHeight + 1 < panel.bottom) faults.push("the panel's end out of the page's reach");
  const factor = ((canvas.right - canvas.left) * ratio) / 320;
  if (!whole(factor) || !whole(canvas.left * ratio) || !whole(canvas.top * ratio)) {
    faults.push(`the canvas not on whole device pixels: ${factor} per game pixel at ${canvas.left * ratio},${canvas.top * ratio}`);
  }
  const beside = panel.left >= canvas.right - 0.1 && panel.top < canvas.bottom;
  const below = panel.top >= canvas.bottom - 0.1;
  if (!beside && !below) faults.push("the panel neither beside the game nor below it");
  if (size.height > size.width && !below) faults.push("upright, the panel not below the game");
  if (want && Math.round(factor) !== want.factor) faults.push(`${factor} device pixels per game pixel, not ${want.factor}`);
  if (want && beside !== want.beside) faults.push(`the panel ${beside ? "beside" : "below"}, not ${want.beside ? "beside" : "below"}`);
  return faults;
}

// A new size for the page's viewport, CSS pixels, at the scale it has.
export const resize = (page, size) => page.setViewport({ ...page.viewport(), ...size });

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

// Opens the page in a fresh context (newPage's `size`, `scale` and `touch`); `init` runs before
// the page's scripts; `errors` collects what the console shows as errors and the page's uncaught
// exceptions, `log` every console line.
export async function openGame(browser, url, { init, ...options } = {}) {
  const { page, close } = await browser.newPage(options);
  const errors = [];
  const log = [];
  page.on("console", (message) => {
    log.push(message.text());
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  if (init) await page.evaluateOnNewDocument(init);
  await page.goto(url);
  return { page, errors, log, close };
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
  // RGB565 pixels to and from browser.mjs's text (fromText, toText).
  window.meadowFromText = (text) => {
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    return new Uint16Array(bytes.buffer);
  };
  window.meadowToText = (pixels) => {
    const bytes = new Uint8Array(pixels.buffer, pixels.byteOffset, pixels.byteLength);
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text);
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

// RGB565 pixels as they cross between the test and the page: base64 of their little-endian
// bytes, a few hundred kB a screen where a list of numbers is megabytes over WebDriver BiDi.
const toText = (rgb565) => Buffer.from(rgb565.buffer, rgb565.byteOffset, rgb565.byteLength).toString("base64");
const fromText = (text) => {
  const bytes = Buffer.from(text, "base64");
  return new Uint16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
};

// Gives the page screen `name`: RGB565 pixels, or the canvas as it is now when none are given.
export async function setScreen(page, name, rgb565) {
  await page.evaluate(installScreens);
  await page.evaluate((name, text) => {
    window.meadowScreens[name] = text === null ? window.meadowCanvas565() : window.meadowFromText(text);
  }, name, rgb565 ? toText(rgb565) : null);
}

// Screen `name` kept in the page, or the canvas as RGB565 when no name is given, brought back.
export async function keptScreen(page, name) {
  await page.evaluate(installScreens);
  return fromText(await page.evaluate((name) =>
    window.meadowToText(name === null ? window.meadowCanvas565() : window.meadowScreens[name]), name ?? null));
}

// The canvas as RGB565, brought back from the page.
export const canvas565 = (page) => keptScreen(page);

// Waits until the canvas inside `area` is like screen `name` (at most `atMost` pixels differ) or,
// with `same` false, is not; throws after `seconds` with how many pixels differed last.
export async function waitForScreen(page, name, what, { seconds = 20, area, same = true, atMost = 0 } = {}) {
  try {
    await page.waitForFunction(
      (name, area, same, atMost) => (window.meadowDiffering(name, area) <= atMost) === same,
      { polling: 10, timeout: seconds * 1000 }, name, area ?? null, same, atMost);
  } catch (error) {
    const differing = await page.evaluate((name, area) => window.meadowDiffering(name, area), name, area ?? null);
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
// canvas with, and waits for the instructions; the other options as for openGame.
export async function openAtInstructions(browser, url, { screens = {}, ...options } = {}) {
  const game = await openGame(browser, url, options);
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
