// Offline play and updates, in Debian's headless Chromium or Firefox ESR (MEADOW_BROWSER,
// browser.mjs): the page from MEADOW_WEB_SITE (scripts/web-build's test site), served on
// 127.0.0.1 by meadow-server, its service worker (sw.js, offline.js) keeping the build.
// After one visit the page loads and plays a series with the server gone, cross-origin isolated
// where the server isolated it; a new build written to the server is taken whole or not at all,
// offered only between series and taken when the player asks, with the page's database untouched.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { dataDir, launchBrowser, openGame, readBmp565, serve, setScreen, waitForScreen } from "./browser.mjs";
import { siteSource } from "./fixtures.mjs";
import { playSeries, readableCanvas, watchOnsets } from "./onset.mjs";

// Judges no timing: run.mjs may run it beside other tests.
export const runsBesideOthers = true;
const site = process.env.MEADOW_WEB_SITE;
assert.ok(site, "MEADOW_WEB_SITE names the page");

const work = mkdtempSync(join(tmpdir(), "meadow-offline-"));
after(() => rmSync(work, { recursive: true, force: true }));

// How long to wait at most for the worker or the game, s: a bound for a loaded machine.
const patience = 30;
// Each trial's sheep caught this long after it bolts, ms: a reaction, well before it runs off.
const delays = [120, 120, 120, 120, 120];

// The site as a host keeps it, in a folder of its own that a test may change.
function copySite(name) {
  const folder = join(work, name);
  cpSync(site, folder, { recursive: true });
  return folder;
}

// build-info.js and sw.js for `folder` as it is now, as the build makes them.
function stamp(folder) {
  execFileSync("cmake", [`-DSITE=${folder}`, `-DWORKER=${join(siteSource, "sw.js")}`,
    "-P", join(siteSource, "stamp-site.cmake")]);
}
const versionOf = (folder) => /version = "(\w+)"/.exec(readFileSync(join(folder, "build-info.js"), "utf8"))[1];
// The cache that keeps build `version` of the site at `scope` (the worker's registration's).
const cacheOf = (version, scope) => `meadow-${version} ${scope}`;
// In the page: the build it runs, by its own module.
const pageVersion = async () => (await import(new URL("build-info.js", location.href).href)).version;
const scopeOf = (page) => page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).scope);

// Every file in `folder`, by its path in the site, with its SHA-256.
const hashes = (folder) => Object.fromEntries(readdirSync(folder, { recursive: true, withFileTypes: true })
  .filter((entry) => entry.isFile())
  .map((entry) => {
    const path = join(entry.path ?? entry.parentPath, entry.name);
    return [path.slice(folder.length + 1), createHash("sha256").update(readFileSync(path)).digest("hex")];
  }));

// The next build of the site in `folder`: meadow.js changed, stamped as the build stamps it.
function nextBuild(folder) {
  writeFileSync(join(folder, "meadow.js"), Buffer.concat([readFileSync(join(folder, "meadow.js")),
    Buffer.from("\n// the next build\n")]));
  stamp(folder);
  return versionOf(folder);
}

// In the page: once its service worker is active and controls it.
const controlled = () => navigator.serviceWorker.controller?.state === "activated";

// The page served from `folder` (`options` as serve's, and the page's `path` in it) in a browser of its own, once its worker
// controls it; `body(page, server)` runs, then the browser and the server close. A browser for
// each test lets the tests run at once, most of their time spent waiting for sheep: a browser
// draws only the tab in front.
async function opened(folder, { path = "", ...options }, body, pageOptions = {}) {
  const server = await serve(folder, 0, options);
  const browser = await launchBrowser();
  try {
    const { page } = await openGame(browser, server.url + path, { init: readableCanvas, ...pageOptions });
    await page.waitForFunction(controlled, { timeout: patience * 1000 });
    await body(page, server);
  } finally {
    await browser.close();
    await server.close();
  }
}

// Waits for the instructions after the page has loaded, then watches the game for playSeries.
async function atInstructions(page) {
  await setScreen(page, "instructions", readBmp565(join(dataDir, "instructions.bmp")).rgb565);
  await waitForScreen(page, "instructions", "the instructions screen", { seconds: patience });
  await watchOnsets(page);
}

// A series played through to the score screen: five results read off it.
async function playWhole(page) {
  const results = (await playSeries(page, delays, { seconds: patience })).map((trial) => trial.result);
  assert.ok(results.every((result) => Number.isInteger(result)), `results read off the score screen: ${results}`);
}

// A PNG's width and height from its header.
const pngSize = (bytes) => `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;

// In the page: every record of every store in the database "meadow" (history.js's), with a record
// of its own put in first where there is none, as on a page that keeps no results.
async function database() {
  await (await import(new URL("history.js", location.href).href)).history.ready;
  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const opening = indexedDB.open("meadow");
  opening.onupgradeneeded = () => opening.result.createObjectStore("offline-test", { autoIncrement: true });
  const db = await request(opening);
  const names = [...db.objectStoreNames];
  const contents = async () => {
    const all = {};
    for (const name of names) {
      const store = db.transaction(name).objectStore(name);
      all[name] = { keys: await request(store.getAllKeys()), values: await request(store.getAll()) };
    }
    return all;
  };
  if (Object.values(await contents()).every(({ keys }) => keys.length === 0)) {
    const store = db.transaction(names[0], "readwrite").objectStore(names[0]);
    const record = { offlineTest: "kept across an update" };
    // The key as the store takes it: made by the store, in the record, or beside it.
    let key = store.autoIncrement ? undefined : "offline-test";
    if (store.keyPath !== null && key !== undefined) [record[store.keyPath], key] = [key, undefined];
    await request(key === undefined ? store.add(record) : store.add(record, key));
  }
  const all = await contents();
  db.close();
  return all;
}

// In the page: the waiting worker's outcome once `registration.update()` has found a new sw.js:
// "installed" (waiting) or "redundant" (its install failed).
async function installNew() {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update();
  const worker = registration.installing;
  if (!worker) return registration.waiting ? "installed" : "no new worker";
  return new Promise((resolve) => {
    const look = () => {
      if (worker.state === "installed" || worker.state === "redundant") resolve(worker.state);
    };
    worker.addEventListener("statechange", look);
    look();
  });
}

// The offer's button pressed through the browser's own input: a click, a tap, or the keyboard (Tab
// to the button, as the strip comes first, then Enter).
const pressOffer = {
  mouse: (page) => page.click("#update button"),
  touch: async (page) => (await page.$("#update button")).tap(),
  keyboard: async (page) => {
    await page.keyboard.press("Tab");
    await page.waitForFunction(() => document.activeElement === document.querySelector("#update button"));
    await page.keyboard.press("Enter");
  },
};

// In the page: what a failure needs to be read: the offer, the worker's states, the build and the
// screen the game shows.
async function pageState() {
  const registration = await navigator.serviceWorker.getRegistration();
  const offer = document.getElementById("update");
  const screen = Object.keys(window.meadowScreens ?? {}).find((name) => window.meadowDiffering(name, null) === 0);
  const version = await import(new URL("build-info.js", location.href).href).then((build) => build.version, () => null);
  return { version, offered: !offer.hidden, visibility: getComputedStyle(offer).visibility,
    disabled: offer.querySelector("button").disabled, focus: document.activeElement?.id || document.activeElement?.tagName,
    controller: navigator.serviceWorker.controller?.state, waiting: registration?.waiting?.state,
    active: registration?.active?.state, screen: screen ?? "another" };
}

// Presses the offer's button by `input` as soon as it is in place and enabled; the press must count
// the first time: the page loads again on build `next`, with its worker in charge, and the game took
// no press meanwhile (the test site's hook, kept across the reload).
async function takeOffer(page, next, input) {
  await page.waitForSelector("#update button:enabled", { visible: true, timeout: patience * 1000 });
  await page.evaluate(() => {
    sessionStorage.removeItem("meadowPressRead");
    Module.meadowOnPressRead = () => sessionStorage.setItem("meadowPressRead", "yes");
  });
  const reloaded = page.waitForNavigation({ timeout: patience * 1000 });
  reloaded.catch(() => {}); // told below
  const before = await page.evaluate(pageState);
  try {
    await pressOffer[input](page);
    await reloaded;
    await page.waitForFunction(async (next) => navigator.serviceWorker.controller?.state === "activated" &&
      (await import(new URL("build-info.js", location.href).href)).version === next, { timeout: patience * 1000 }, next);
  } catch (error) {
    const after = await page.evaluate(pageState).catch((why) => String(why));
    throw new Error(`the offer's button did not take the first press (${input}) onto build ${next}: ` +
      `before ${JSON.stringify(before)}, after ${JSON.stringify(after)}`, { cause: error });
  }
  assert.equal(await page.evaluate(() => sessionStorage.getItem("meadowPressRead")), null,
    `the game took the press on the offer (${input})`);
}

describe("offline play and updates", { concurrency: true }, () => {
  for (const isolated of [true, false]) {
    test(`${isolated ? "a server that isolates the page" : "a plain host"}: the manifest installs, and after one visit the page loads and plays a series with the server gone`,
      () => opened(site, { isolated }, async (page, server) => {
        // The manifest as the page links it, and each of its icons at the size it gives.
        const manifest = await page.evaluate(async () => {
          const response = await fetch(document.querySelector("link[rel=manifest]").href);
          return { type: response.headers.get("content-type"), body: await response.json(),
            theme: document.querySelector("meta[name=theme-color]").content };
        });
        assert.equal(manifest.type, "application/manifest+json");
        assert.equal(manifest.theme, manifest.body.theme_color);
        assert.deepEqual(manifest.body.icons.map((icon) => icon.sizes), ["192x192", "512x512"]);
        for (const icon of manifest.body.icons) {
          assert.equal(pngSize(readFileSync(join(site, icon.src))), icon.sizes, icon.src);
        }
        assert.equal(await page.evaluate(() => crossOriginIsolated), isolated);

        await server.close();
        await page.reload();
        await atInstructions(page);
        assert.equal(await page.evaluate(() => crossOriginIsolated), isolated, "isolated as when served");
        await playWhole(page);
        assert.equal(await page.evaluate(() => document.getElementById("update").hidden), true);
      }));
  }

  test("a new build is taken whole, offered between series, taken when asked for; the results stay", () => {
    const folder = copySite("update");
    return opened(folder, {}, async (page) => {
      const old = versionOf(folder);
      await atInstructions(page);
      const oldCaches = await page.evaluate(() => caches.keys());
      const scope = await scopeOf(page);
      assert.deepEqual(oldCaches, [cacheOf(old, scope)]);
      // The game tells the page when a series is on (Module.onScreen): the offer waits for its end.

      // A server half-way through an update: the new worker, the old meadow.js. Nothing is taken.
      const oldScript = readFileSync(join(folder, "meadow.js"));
      const newScript = Buffer.concat([oldScript, Buffer.from("\n// the next build\n")]);
      writeFileSync(join(folder, "meadow.js"), newScript);
      stamp(folder);
      writeFileSync(join(folder, "meadow.js"), oldScript);
      assert.equal(await page.evaluate(installNew), "redundant");
      assert.deepEqual(await page.evaluate(() => caches.keys()), oldCaches);

      // The whole new build, written while a series is on.
      const series = playSeries(page, delays, { seconds: patience });
      series.catch(() => {}); // told when awaited, unless a step before fails first
      await page.waitForFunction(() => window.meadowSeen.stamps.length >= 3, { timeout: patience * 1000 });
      writeFileSync(join(folder, "meadow.js"), newScript);
      const next = versionOf(folder);
      assert.notEqual(next, old);
      assert.equal(await page.evaluate(installNew), "installed");
      // Waiting, not offered: the series goes on, on the old build.
      await new Promise((resolve) => setTimeout(resolve, 600));
      const during = await page.evaluate(() => ({
        offered: getComputedStyle(document.getElementById("update")).visibility === "visible" &&
          !document.getElementById("update").hidden,
        presses: window.meadowSeen.stamps.length,
      }));
      const results = (await series).map((trial) => trial.result);
      assert.ok(results.every((result) => Number.isInteger(result)), `results read off the score screen: ${results}`);
      if (during.presses < 6) assert.equal(during.offered, false, "offered during a series");
      // What the page keeps by now: the series just played, where it keeps results.
      await page.waitForFunction(async () =>
        (await import(new URL("history.js", location.href).href)).history.records().length > 0,
      { timeout: patience * 1000 });
      const kept = await page.evaluate(database);
      assert.ok(Object.values(kept).some(({ keys }) => keys.length > 0), JSON.stringify(kept));
      assert.equal(await page.evaluate(pageVersion), old);
      assert.deepEqual((await page.evaluate(() => caches.keys())).sort(), [cacheOf(next, scope), cacheOf(old, scope)].sort());

      await page.waitForSelector("#update", { visible: true, timeout: patience * 1000 });
      assert.match(await page.$eval("#update", (offer) => offer.textContent), /A new version is ready/);
      // Beside the game, not over it: the page makes room.
      const [offer, canvas] = await page.evaluate(() => ["update", "canvas"].map((id) => {
        const { left, top, right, bottom } = document.getElementById(id).getBoundingClientRect();
        return { left, top, right, bottom };
      }));
      const apart = offer.bottom <= canvas.top || canvas.bottom <= offer.top ||
        offer.right <= canvas.left || canvas.right <= offer.left;
      assert.ok(apart, `the offer ${JSON.stringify(offer)} over the canvas ${JSON.stringify(canvas)}`);
      await takeOffer(page, next, "mouse");

      // Every file the page gets is the new build's, from the new build's cache alone.
      assert.equal(await page.evaluate(pageVersion), next);
      assert.deepEqual(await page.evaluate(() => caches.keys()), [cacheOf(next, scope)]);
      const want = hashes(folder);
      const got = await page.evaluate(async (paths) => {
        const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
        const out = {};
        for (const path of paths) out[path] = hex(await crypto.subtle.digest("SHA-256", await (await fetch(path)).arrayBuffer()));
        return out;
      }, Object.keys(want));
      assert.deepEqual(got, want);
      assert.equal(await page.evaluate(() => document.getElementById("update").hidden), true);
      assert.deepEqual(await page.evaluate(database), kept);
    });
  });
  for (const input of Object.keys(pressOffer)) {
    test(`the offer takes its first press by ${input}, as soon as it shows, and the game takes none`, () => {
      const folder = copySite(`update-${input}`);
      return opened(folder, {}, async (page) => {
        await atInstructions(page);
        const next = nextBuild(folder);
        assert.equal(await page.evaluate(installNew), "installed");
        await takeOffer(page, next, input);
      }, { touch: input === "touch" });
    });
  }

  test("two copies of the site on one origin each keep their own builds and play offline", () => {
    // /meadow/ and /meadow-beta/ of one server, the second a build of its own.
    const origin = join(work, "origin");
    const copies = { meadow: join(origin, "meadow"), "meadow-beta": join(origin, "meadow-beta") };
    for (const folder of Object.values(copies)) cpSync(site, folder, { recursive: true });
    writeFileSync(join(copies["meadow-beta"], "meadow.js"),
      Buffer.concat([readFileSync(join(site, "meadow.js")), Buffer.from("\n// the beta\n")]));
    stamp(copies["meadow-beta"]);
    const versions = Object.fromEntries(Object.entries(copies).map(([name, folder]) => [name, versionOf(folder)]));
    assert.notEqual(versions.meadow, versions["meadow-beta"]);
    return opened(origin, { path: "meadow/" }, async (page, server) => {
      const scopes = { meadow: await scopeOf(page) };
      // The second copy visited, in the same browser: its worker keeps its build beside the first's.
      await page.goto(server.url + "meadow-beta/");
      await page.waitForFunction(controlled, { timeout: patience * 1000 });
      scopes["meadow-beta"] = await scopeOf(page);
      assert.deepEqual(scopes, { meadow: server.url + "meadow/", "meadow-beta": server.url + "meadow-beta/" });
      const both = Object.keys(copies).map((name) => cacheOf(versions[name], scopes[name])).sort();
      assert.deepEqual((await page.evaluate(() => caches.keys())).sort(), both);

      // With the server gone each copy loads and plays from its own cache, as its own build.
      await server.close();
      for (const name of ["meadow", "meadow-beta"]) {
        await page.goto(server.url + name + "/");
        await atInstructions(page);
        assert.equal(await page.evaluate(pageVersion), versions[name], name);
        await playWhole(page);
      }
      assert.deepEqual((await page.evaluate(() => caches.keys())).sort(), both);
    });
  });
});
