#!/usr/bin/env node
// Serves a built page (scripts/web-build's site folder) on 127.0.0.1, as any static web server
// would, with two headers that make the page cross-origin isolated, so that performance.now()
// and the game's clock tick in microseconds rather than 0.1 ms; the game runs without them too.
// Compressible files go compressed to a browser that accepts it: Brotli where it is accepted (every
// browser over HTTPS), gzip otherwise, as most servers send them.
//
// No request ends the server: one it cannot parse gets 400, a method other than GET and HEAD 405,
// a path outside the site 404 (symbolic links included), and a fault while answering 500.
//
// usage: serve-web.mjs SITE_DIR [PORT]   (port 0 or none: any free port; prints the address)
import { createServer } from "node:http";
import { constants, promises as fs } from "node:fs";
import { extname, join, normalize, sep } from "node:path";
import { promisify } from "node:util";
import { brotliCompress, constants as zlib, gzip } from "node:zlib";
import { createHash } from "node:crypto";
import { pathToFileURL } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// The compression rule, shared with bench/web.mjs's download figures: every file but a PNG, which
// is compressed already, goes compressed at the smallest each coding makes (Brotli's quality 11
// takes about a second for the wasm, gzip's level 9 a few ms; each file is compressed only once
// per coding). The codings are in the order they are preferred: Brotli's is the smaller download.
export const compressible = (path) => extname(path) !== ".png";
export const codings = ["br", "gzip"];
const brotliAsync = promisify(brotliCompress);
const gzipAsync = promisify(gzip);
export const compress = (body, coding) => coding === "br"
  ? brotliAsync(body, { params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: body.length } })
  : gzipAsync(body, { level: 9 });

// The codings of ours that an Accept-Encoding header lets through, the highest weight first,
// Brotli first on a tie; none: the body goes as it is. A coding's weight is its own entry's if it
// has one, otherwise that of "*"; q=0 refuses. No header at all lets none through.
function acceptedCodings(header) {
  if (header === undefined) return [];
  const weights = new Map();
  for (const entry of header.split(",")) {
    const [name, ...parameters] = entry.split(";").map((part) => part.trim());
    if (!name) continue;
    let weight = 1;
    for (const parameter of parameters) {
      const [key, value = ""] = parameter.split("=").map((part) => part.trim());
      if (key.toLowerCase() !== "q") continue;
      // 0 to 1 with at most three decimals; anything else refuses rather than guesses.
      weight = /^(0(\.\d{0,3})?|1(\.0{0,3})?)$/.test(value) ? Number(value) : 0;
    }
    const coding = name.toLowerCase() === "x-gzip" ? "gzip" : name.toLowerCase();
    weights.set(coding, Math.max(weights.get(coding) ?? 0, weight));
  }
  const weight = (coding) => weights.get(coding) ?? weights.get("*") ?? 0;
  return codings.filter((coding) => weight(coding) > 0).sort((a, b) => weight(b) - weight(a));
}

// Whether an If-None-Match header names `tag` (weak or strong alike, as a GET compares them), or is
// "*".
function matchesTag(header, tag) {
  if (header === undefined) return false;
  return header.split(",").some((entry) => {
    const named = entry.trim().replace(/^W\//, "");
    return named === "*" || named === tag;
  });
}

const allowed = "GET, HEAD";
// What a path that names no readable file in the site fails with.
const missing = new Set(["ENOENT", "ENOTDIR", "ELOOP", "ENAMETOOLONG", "EACCES", "ENXIO"]);

// The path a request names, decoded, or null when it cannot be parsed: a bad escape or UTF-8
// sequence, a NUL, an absolute-form target that is no http(s) URL, or none of the two forms.
function requestedPath(target) {
  try {
    let url;
    if (target.startsWith("/")) url = new URL(`http://localhost${target}`);
    else if (/^https?:\/\//i.test(target)) url = new URL(target);
    else return null;
    const path = decodeURIComponent(url.pathname);
    return path.includes("\0") ? null : path;
  } catch {
    return null;
  }
}

// Answers with a status and no body.
function answer(response, status, headers = {}) {
  response.writeHead(status, { ...headers, "Content-Length": 0 }).end();
}

// What makes the page cross-origin isolated, and its clock finer (microseconds, not 0.1 ms).
const isolation = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
};

// Starts serving `site`; resolves to { url, close() }. `compress` stands in for the codings in
// tests that count compressions. `isolated: false` leaves out the two headers that make the page
// cross-origin isolated, as a plain static host does, to test the page there.
export function serve(site, port = 0, { compress: compressBody = compress, isolated = true } = {}) {
  const root = normalize(site + sep);
  // Per file: its version when read (device, inode, size, modification time), its bytes and,
  // once asked for, its bytes in each coding, all promises shared by the requests that come
  // meanwhile, and the codings made so far.
  const cache = new Map();
  // Per connection: when every response begun on it has finished, so that a 400 for a
  // malformed request pipelined behind a good one goes after the good one's answer.
  const settled = new WeakMap();
  const version = (stat) => `${stat.dev}:${stat.ino}:${stat.size}:${stat.mtimeMs}`;

  // The cache entry of the regular file at `path` as it is now, or null for anything else.
  async function file(path) {
    // Non-blocking open: a FIFO named like a page must not hold the server up.
    const handle = await fs.open(path, constants.O_RDONLY | constants.O_NONBLOCK);
    try {
      const stat = await handle.stat();
      if (!stat.isFile()) return null;
      const known = cache.get(path);
      if (known?.version === version(stat)) return known;
      const entry = { version: version(stat), body: handle.readFile(), coded: {}, made: new Set(), hash: null };
      cache.set(path, entry);
      // Unreadable, or changed while read: answered (or failed) once, not kept.
      const kept = await entry.body.then(async () => version(await handle.stat()) === entry.version, () => false);
      if (!kept && cache.get(path) === entry) cache.delete(path);
      return entry;
    } finally {
      await handle.close();
    }
  }

  // `entry`'s bytes in `coding`, made once; a failure is forgotten, so the next request tries again.
  function coded(entry, coding) {
    entry.coded[coding] ??= entry.body.then((body) => compressBody(body, coding)).then((bytes) => {
      entry.made.add(coding);
      return bytes;
    }, (error) => {
      delete entry.coded[coding];
      throw error;
    });
    return entry.coded[coding];
  }

  async function respond(request, response) {
    if (request.method !== "GET" && request.method !== "HEAD") {
      answer(response, 405, { Allow: allowed });
      return;
    }
    const path = requestedPath(request.url);
    if (path === null) {
      answer(response, 400);
      return;
    }
    const name = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
    if (!(extname(name) in types)) {
      answer(response, 404);
      return;
    }
    let entry = null;
    try {
      // Nothing outside the site, whatever the path says or a link points to.
      const real = await fs.realpath(name);
      if (real.startsWith((await fs.realpath(root)) + sep)) entry = await file(real);
    } catch (error) {
      // No such file is a 404; any other failure (a file too large to read, say) a 500.
      if (!missing.has(error.code)) throw error;
    }
    if (!entry) {
      answer(response, 404);
      return;
    }
    const headers = {
      "Content-Type": types[extname(name)],
      "Cache-Control": "no-cache",
      ...(isolated ? isolation : {}),
    };
    let body = await entry.body;
    // A validator, as common servers send one: a browser that has the file asks again with it and
    // gets 304 and no body when the file is the same (the service worker's install does so). A tag
    // per coding, as each is another body; the raw file's hash in each, so that a tag names its
    // coding without the body being made.
    entry.hash ??= createHash("sha256").update(body).digest("base64url").slice(0, 27);
    const tagOf = (coding) => `"${entry.hash}${coding ? `-${coding}` : ""}"`;
    if (compressible(name)) headers.Vary = "Accept-Encoding";
    const accepted = compressible(name) ? acceptedCodings(request.headers["accept-encoding"]) : [];
    // A browser that has the file in any coding it takes (the body as it is included) gets 304 for
    // that one, even one not yet made here (a server started again).
    const had = [...accepted, ""].find((coding) => matchesTag(request.headers["if-none-match"], tagOf(coding)));
    if (had !== undefined) {
      // No Content-Length or Content-Type: a browser takes a 304's headers into the response it
      // keeps, and a length of 0 would empty it.
      const kept = { ETag: tagOf(had), "Cache-Control": headers["Cache-Control"] };
      if (headers.Vary) kept.Vary = headers.Vary;
      response.writeHead(304, kept).end();
      return;
    }
    let coding = accepted[0];
    // Until a file's Brotli is made, a browser that takes gzip too gets gzip, so that no visit
    // waits for it; the requests after it get Brotli.
    if (coding === "br" && !entry.made.has("br") && accepted.includes("gzip")) {
      coded(entry, "br").catch(() => {}); // a failure is tried again by a later request
      coding = "gzip";
    }
    if (coding) {
      body = await coded(entry, coding);
      headers["Content-Encoding"] = coding;
    }
    headers.ETag = tagOf(coding);
    headers["Content-Length"] = body.length;
    response.writeHead(200, headers).end(request.method === "HEAD" ? undefined : body);
  }

  const server = createServer((request, response) => {
    const socket = request.socket;
    const done = new Promise((resolve) => response.once("close", resolve));
    settled.set(socket, Promise.all([settled.get(socket), done]).then(() => {}));
    respond(request, response).catch((error) => {
      console.error(`serve-web: ${request.method} ${request.url}: ${error.message}`);
      if (!response.headersSent) answer(response, 500);
      else response.destroy();
    });
  });
  // A request the parser refused, or a connection that failed: answered when it can be, after
  // whatever is still being answered on the connection, then closed.
  server.on("clientError", (error, socket) => {
    const status = error.code === "HPE_HEADER_OVERFLOW" ? "431 Request Header Fields Too Large"
      : error.code === "ERR_HTTP_REQUEST_TIMEOUT" ? "408 Request Timeout"
      : error.code?.startsWith("HPE_") ? "400 Bad Request" : null;
    if (!status || !socket.writable) {
      socket.destroy();
      return;
    }
    Promise.resolve(settled.get(socket)).then(() => {
      if (socket.writable) socket.end(`HTTP/1.1 ${status}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
      else socket.destroy();
    });
  });
  // CONNECT is no request for a page; without this the connection would close unanswered.
  server.on("connect", (request, socket) => {
    socket.on("error", () => socket.destroy());
    socket.end(`HTTP/1.1 405 Method Not Allowed\r\nAllow: ${allowed}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", reject);
      // From here on a failure to accept (too many open files, say) is told, not fatal.
      server.on("error", (error) => console.error(`serve-web: ${error.message}`));
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [site, port] = process.argv.slice(2);
  if (!site) {
    console.error("usage: serve-web.mjs SITE_DIR [PORT]");
    process.exit(2);
  }
  const { url } = await serve(site, Number(port || 0));
  console.log(`Meadow is served at ${url} (Ctrl+C stops)`);
}
