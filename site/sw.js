// @ts-check
// The page's service worker, one build of the site (stamp-site.cmake writes its version and files):
// on install it fetches every file of its build into a cache of its own, and serves the page from
// it, so that after one visit the game loads and plays with no network. A build is kept whole or
// not at all: each file is checked against its hash before any is kept, and an install that fails
// leaves the build before it in charge. A new build waits until the page asks for it (offline.js
// offers it between series), then deletes the older builds' caches of its own copy of the site:
// each copy on an origin (say /meadow/ and /meadow-beta/) keeps its caches under its own scope.

/** @type {ServiceWorkerGlobalScope} */
const worker = /** @type {any} */ (self);
const version = "@MEADOW_VERSION@";
// Every file of this build but this script, with its SHA-256 (hex).
/** @type {[string, string][]} */
const files = /* @MEADOW_FILES@ */ [];

const scope = new URL(worker.registration.scope);
// "meadow-VERSION SCOPE": the scope's whole URL, so that no copy's names begin another's.
const prefix = "meadow-";
const cacheName = prefix + version + " " + scope.href;
const kept = new Set(files.map(([path]) => path));

/**
 * The path of a URL inside the site ("index.html" for the folder itself), or null outside it.
 * @param {string} url
 * @returns {string | null}
 */
function sitePath(url) {
  const { origin, pathname } = new URL(url);
  if (origin !== scope.origin || !pathname.startsWith(scope.pathname)) return null;
  return pathname.slice(scope.pathname.length) || "index.html";
}

/** @param {ArrayBuffer} buffer */
const hex = (buffer) => Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, "0")).join("");

// Everything fetched and checked first, then kept: a file that is missing, fails or belongs to
// another build (a server half-way through being updated) fails the install with nothing kept.
// Each file is asked of the server again ("no-cache"), so that none comes from the HTTP cache
// unchecked, yet one the page has just loaded comes back as a 304 where the server validates, not
// downloaded twice; the hash tells any other build's.
async function install() {
  const fetched = await Promise.all(files.map(async ([path, sha256]) => {
    const url = new URL(path, scope).href;
    const response = await fetch(url, { cache: "no-cache" });
    if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
    const body = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest("SHA-256", body)) !== sha256) throw new Error(`${path}: not build ${version}'s`);
    return /** @type {[string, Response]} */ ([url, response]);
  }));
  const cache = await caches.open(cacheName);
  try {
    for (const [url, response] of fetched) await cache.put(url, response);
  } catch (error) {
    await caches.delete(cacheName); // storage full, say: no half a build
    throw error;
  }
}

/**
 * Whether the cache `name` holds an older build of this copy of the site: one named for this
 * scope, or one of the builds before caches were named for theirs ("meadow-VERSION") whose files
 * lie in this scope.
 * @param {string} name
 * @returns {Promise<boolean>}
 */
async function olderBuild(name) {
  if (name === cacheName || !name.startsWith(prefix)) return false;
  if (name.endsWith(" " + scope.href)) return true;
  if (!/^meadow-[0-9a-f]{12}$/.test(name)) return false;
  const [first] = await (await caches.open(name)).keys();
  return first !== undefined && sitePath(first.url) !== null;
}

worker.addEventListener("install", (event) => event.waitUntil(install()));

// Only once this build is complete (an install that failed never activates): the older builds'
// caches of this scope go, and the pages open now are this build's from their next request on.
worker.addEventListener("activate", (event) => event.waitUntil((async () => {
  for (const name of await caches.keys()) {
    if (await olderBuild(name)) await caches.delete(name);
  }
  await worker.clients.claim();
})()));

// The page, when its player takes the new build.
worker.addEventListener("message", (event) => {
  if (event.data === "take over") worker.skipWaiting();
});

// The site's files from this build's cache, whatever the query (the tests' pages take options
// by it); anything else, or a file the browser has dropped from the cache, from the network.
// Cached responses keep the headers they came with, the cross-origin isolation's among them.
// The rooms' API (api/) is never the worker's: every request of it goes to the network as it is,
// so that a room's title, a series sent or refused is always the server's word of the moment.
worker.addEventListener("fetch", (event) => {
  const { request } = event;
  const path = request.method === "GET" ? sitePath(request.url) : null;
  if (path === null || path.startsWith("api/") || !kept.has(path)) return;
  event.respondWith((async () => {
    const cached = await caches.match(new URL(path, scope).href, { cacheName });
    return cached || fetch(request);
  })());
});
