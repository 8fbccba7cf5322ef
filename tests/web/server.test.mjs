// The page server (scripts/serve-web.mjs) without a browser: a table of requests, malformed ones
// sent raw through node:net since node's own client refuses to send them, and the status each must
// get; after them the same server process still answers. Run as its CLI, as scripts/web runs it,
// so that anything that would end the process shows as its exit.
//
// With MEADOW_SERVER=PATH the table runs against meadow-server at PATH (on an SQLite store in the
// test's folder) rather than scripts/serve-web.mjs; the tests that count compressions stay with
// the script.
//
// usage: [MEADOW_SERVER=build/src/server/meadow-server] node --test tests/web/server.test.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { closeSync, ftruncateSync, mkdirSync, mkdtempSync, openSync, rmSync, statSync, symlinkSync,
  utimesSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { compress, serve } from "../../scripts/serve-web.mjs";

const serverScript = fileURLToPath(new URL("../../scripts/serve-web.mjs", import.meta.url));

// A small site beside files it must never give out: text that Brotli and gzip shrink, a PNG that
// they must not touch, a link inside the site and one out of it, a FIFO and a folder named like
// pages, and a sparse file too large to read.
const top = mkdtempSync(join(tmpdir(), "meadow-serve-"));
const site = join(top, "site");
const pages = {
  "index.html": "<!doctype html><title>meadow</title>\n".repeat(40),
  "page.js": "console.log('page');\n".repeat(200),
  "game.wasm": Buffer.alloc(4 << 20, "wasm bytes, compressible "),
  "game.data": "data ".repeat(5000),
  "icons/32x32.png": Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"),
  "manifest.webmanifest": JSON.stringify({ name: "meadow", icons: [] }),
};
// The type each served kind of file goes with; a web app manifest by any other is not installed.
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};
function makeSite() {
  mkdirSync(join(site, "icons"), { recursive: true });
  mkdirSync(join(site, "dir.js"));
  mkdirSync(join(top, "site-other"));
  for (const [name, body] of Object.entries(pages)) writeFileSync(join(site, name), body);
  writeFileSync(join(site, "notes.txt"), "not a page's type");
  writeFileSync(join(top, "secret.js"), "outside the site");
  writeFileSync(join(top, "site-other", "x.js"), "beside the site");
  symlinkSync(join(top, "secret.js"), join(site, "out.js"));
  symlinkSync("page.js", join(site, "in.js"));
  execFileSync("mkfifo", [join(site, "pipe.js")]);
  const huge = openSync(join(site, "huge.js"), "w");
  ftruncateSync(huge, 2 ** 31);
  closeSync(huge);
}

// One exchange on its own connection: every byte the server sends until it closes. `reset` resets
// the connection at the first byte of the answer, `halfClose` ends it after the text.
function exchange(port, text, { reset = false, halfClose = false } = {}) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, "127.0.0.1");
    const chunks = [];
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer to ${JSON.stringify(text.slice(0, 60))} in 30 s`));
    }, 30_000);
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
    socket.on("close", () => {
      clearTimeout(timer);
      resolve(Buffer.concat(chunks));
    });
    // Written, not ended: node's server drops a connection the client half-closed.
    socket.write(text);
    if (reset) socket.once("data", () => socket.resetAndDestroy());
    if (halfClose) socket.end();
  });
}

// The responses in `bytes`, bodies delimited by Content-Length unless `head` (no body follows).
function responses(bytes, head = false) {
  const found = [];
  let at = 0;
  while (at < bytes.length) {
    const end = bytes.indexOf("\r\n\r\n", at);
    assert.notEqual(end, -1, `no end of headers in ${JSON.stringify(bytes.subarray(at).toString())}`);
    const [statusLine, ...lines] = bytes.subarray(at, end).toString("latin1").split("\r\n");
    const headers = Object.fromEntries(lines.map((line) => {
      const colon = line.indexOf(":");
      return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
    }));
    const length = head ? 0 : Number(headers["content-length"] ?? bytes.length - end - 4);
    found.push({ status: Number(statusLine.split(" ")[1]), headers, body: bytes.subarray(end + 4, end + 4 + length) });
    at = end + 4 + length;
  }
  return found;
}

// A request as text: METHOD TARGET with a Host, the given header lines and Connection: close.
const request = (method, target, ...lines) =>
  `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\n${lines.map((line) => line + "\r\n").join("")}Connection: close\r\n\r\n`;
const get = (target, ...lines) => request("GET", target, ...lines);

const file = (name) => Buffer.from(pages[name]);
// [what, request text, status, and for a 200 the file whose bytes it sends and the coding]
const table = [
  // Pages, as a browser asks for them.
  ["the page", get("/"), 200, "index.html", null],
  ["the page with a query", get("/index.html?yield=message"), 200, "index.html", null],
  ["an escape for a letter", get("/%69ndex.html"), 200, "index.html", null],
  ["absolute form, any host", get("http://elsewhere:1/page.js"), 200, "page.js", null],
  ["a link that stays inside", get("/in.js"), 200, "page.js", null],
  // Brotli once a file's is made, which a request for Brotli alone waits for; gzip meanwhile.
  ["the wasm, first asked for as a browser over HTTPS asks", get("/game.wasm", "Accept-Encoding: gzip, deflate, br, zstd"), 200, "game.wasm", "gzip"],
  ["the wasm, Brotli alone", get("/game.wasm", "Accept-Encoding: br"), 200, "game.wasm", "br"],
  ["the wasm, as a browser over HTTPS asks", get("/game.wasm", "Accept-Encoding: gzip, deflate, br, zstd"), 200, "game.wasm", "br"],
  ["the wasm, as a browser over HTTP asks", get("/game.wasm", "Accept-Encoding: gzip, deflate"), 200, "game.wasm", "gzip"],
  ["HEAD, gzip accepted", request("HEAD", "/game.data", "Accept-Encoding: gzip"), 200, "game.data", "gzip"],
  ["HEAD, Brotli accepted", request("HEAD", "/game.data", "Accept-Encoding: br"), 200, "game.data", "br"],
  ["a PNG, both accepted", get("/icons/32x32.png", "Accept-Encoding: gzip, br"), 200, "icons/32x32.png", null],
  ["the web app manifest", get("/manifest.webmanifest", "Accept-Encoding: gzip"), 200, "manifest.webmanifest", "gzip"],
  // Accept-Encoding, weights and all.
  ["no Accept-Encoding", get("/page.js"), 200, "page.js", null],
  ["an empty Accept-Encoding", get("/page.js", "Accept-Encoding:"), 200, "page.js", null],
  ["gzip in capitals", get("/page.js", "Accept-Encoding: GZIP"), 200, "page.js", "gzip"],
  ["x-gzip, gzip's old name", get("/page.js", "Accept-Encoding: x-gzip"), 200, "page.js", "gzip"],
  ["gzip;q=0", get("/page.js", "Accept-Encoding: gzip;q=0"), 200, "page.js", null],
  ["gzip ; Q=0.000", get("/page.js", "Accept-Encoding: br;q=0, gzip ; Q=0.000"), 200, "page.js", null],
  ["gzip;q=0.001", get("/page.js", "Accept-Encoding: gzip;q=0.001"), 200, "page.js", "gzip"],
  ["br in capitals", get("/page.js", "Accept-Encoding: BR"), 200, "page.js", "br"],
  ["gzip below br", get("/page.js", "Accept-Encoding: br;q=1, gzip;q=0.1"), 200, "page.js", "br"],
  ["br below gzip", get("/page.js", "Accept-Encoding: br;q=0.5, gzip"), 200, "page.js", "gzip"],
  ["br;q=0", get("/page.js", "Accept-Encoding: gzip, br;q=0"), 200, "page.js", "gzip"],
  ["*", get("/page.js", "Accept-Encoding: *"), 200, "page.js", "br"],
  ["*;q=0", get("/page.js", "Accept-Encoding: *;q=0"), 200, "page.js", null],
  ["gzip refused before *", get("/page.js", "Accept-Encoding: gzip;q=0, *"), 200, "page.js", "br"],
  ["both refused after *", get("/page.js", "Accept-Encoding: *, gzip;q=0, br;q=0"), 200, "page.js", null],
  ["gzip beside *, a lower weight", get("/page.js", "Accept-Encoding: gzip, *;q=0.5"), 200, "page.js", "gzip"],
  ["other codings only", get("/page.js", "Accept-Encoding: deflate, zstd, identity"), 200, "page.js", null],
  // Requests that cannot be parsed.
  ["a lone %", get("/%"), 400],
  ["a bad escape", get("/%zz.js"), 400],
  ["an overlong UTF-8 dot", get("/%C0%AE%C0%AE/secret.js"), 400],
  ["an escaped NUL", get("/page.js%00.png"), 400],
  ["a raw NUL", get("/page\0.js"), 400],
  ["absolute form, bad port", get("http://127.0.0.1:99999/page.js"), 400],
  ["absolute form, bad escape", get("http://127.0.0.1/%"), 400],
  ["absolute form, not http", get("ftp://127.0.0.1/page.js"), 400],
  ["asterisk form", get("*"), 400],
  ["authority form", get("127.0.0.1:80"), 400],
  ["a space in the path", get("/page .js"), 400],
  ["no request line", "hello\r\n\r\n", 400],
  ["an unknown version", "GET / HTTP/7.0\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["no Host", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", 400],
  ["a NUL in a header", get("/", "X-Thing: a\0b"), 400],
  ["headers too large", get("/", `X-Thing: ${"a".repeat(20_000)}`), 431],
  // Methods.
  ["POST", request("POST", "/", "Content-Length: 5") + "hello", 405],
  ["PUT", request("PUT", "/page.js", "Content-Length: 0"), 405],
  ["DELETE", request("DELETE", "/page.js"), 405],
  ["OPTIONS *", request("OPTIONS", "*"), 405],
  ["TRACE", request("TRACE", "/"), 405],
  ["a malformed path, POSTed", request("POST", "/%"), 405],
  ["CONNECT", "CONNECT 127.0.0.1:80 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", 405],
  // Outside the site, or no page.
  ["no such file", get("/nothing.js"), 404],
  ["a type the site does not serve", get("/notes.txt"), 404],
  ["a folder without an index", get("/icons/"), 404],
  ["a folder named like a page", get("/dir.js"), 404],
  ["a FIFO named like a page", get("/pipe.js"), 404],
  ["dot segments", get("/../secret.js"), 404],
  ["escaped dots", get("/%2e%2e/secret.js"), 404],
  ["escaped dots and slash", get("/%2e%2e%2fsecret.js"), 404],
  ["escaped slashes, deeper", get("/icons/..%2f..%2f..%2f..%2fetc%2fpasswd%2e.js"), 404],
  ["into a folder beside the site", get("/%2e%2e%2fsite-other/x.js"), 404],
  ["a backslash", get("/..\\secret.js"), 404],
  ["absolute form, dot segments", get("http://127.0.0.1/%2e%2e%2fsecret.js"), 404],
  ["a link out of the site", get("/out.js"), 404],
  // A fault while answering.
  ["a file too large to read", get("/huge.js"), 500],
];

let server;
let port;
let stderr = "";
let exited; // resolves to the server's { code, signal } when it ends
before(async () => {
  makeSite();
  const command = process.env.MEADOW_SERVER
    ? [process.env.MEADOW_SERVER, ["--site", site, "--listen", "127.0.0.1:0", "--database", `sqlite:${join(top, "rooms.db")}`]]
    : [process.execPath, [serverScript, site]];
  server = spawn(...command, { stdio: ["ignore", "pipe", "pipe"] });
  server.stderr.on("data", (chunk) => (stderr += chunk));
  exited = new Promise((resolve) => server.once("exit", (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (match) resolve(match);
    });
    server.once("exit", (code) => reject(new Error(`the server exited (${code}) before serving: ${stderr}`)));
  });
  port = Number(url[1]);
});
after(() => {
  server?.kill("SIGKILL");
  rmSync(top, { recursive: true, force: true });
});

// Fails if the server's process ends before it answers another request.
async function assertNotEnded(after) {
  const end = await Promise.race([exited, exchange(port, get("/")).then(() => null, () => exited)]);
  assert.equal(end, null, `the server ended (${JSON.stringify(end)}) after ${after}:\n${stderr}`);
}

// The server's process is still there and answers a plain GET.
async function assertAlive() {
  await assertNotEnded("the requests");
  const [answer] = responses(await exchange(port, get("/")));
  assert.equal(answer?.status, 200);
  assert.deepEqual(answer.body, file("index.html"));
}

test("each request gets its status, its coding and its file's bytes; the server lives on", async () => {
  const wrong = [];
  for (const [what, text, status, name, coding] of table) {
    const head = text.startsWith("HEAD");
    const bytes = await exchange(port, text).catch(() => Buffer.alloc(0));
    const [answer = { status: "none", headers: {}, body: Buffer.alloc(0) }, ...more] = responses(bytes, head);
    if (answer.status === "none") await assertNotEnded(`${what}: ${JSON.stringify(text.slice(0, 80))}`);
    const got = { status: answer.status, coding: answer.headers["content-encoding"] ?? null, more: more.length };
    const want = { status, coding: status === 200 ? coding : null, more: 0 };
    if (status === 405) [got.allow, want.allow] = [answer.headers.allow, "GET, HEAD"];
    if (status === 200) {
      const decode = { br: brotliDecompressSync, gzip: gunzipSync }[got.coding];
      const sent = coding && got.coding === coding && !head ? decode(answer.body) : answer.body;
      const size = coding ? (await compress(file(name), coding)).length : file(name).length;
      [got.length, want.length] = [Number(answer.headers["content-length"]), size];
      [got.body, want.body] = [head ? answer.body.length : sent.equals(file(name)), head ? 0 : true];
      [got.isolated, want.isolated] = [answer.headers["cross-origin-embedder-policy"] + " " +
        answer.headers["cross-origin-opener-policy"], "require-corp same-origin"];
      [got.type, want.type] = [answer.headers["content-type"], types[extname(name)]];
    }
    try {
      assert.deepEqual(got, want);
    } catch {
      wrong.push(`${what}: ${JSON.stringify(text.slice(0, 80))} got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
    }
  }
  assert.deepEqual(wrong, []);
  await assertAlive();
});

test("connections that fail or stop half-way leave the server answering", async () => {
  // Reset while the 4 MB wasm is on its way.
  await exchange(port, get("/game.wasm"), { reset: true });
  // Half a request, then the connection closed.
  await exchange(port, "GET /page.js HTTP/1.1\r\nHo", { halfClose: true });
  await assertAlive();
});

test("a malformed request pipelined behind a good one is answered after it", async () => {
  const found = responses(await exchange(port, get("/page.js").replace("Connection: close\r\n", "") +
    "GET /page .js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  assert.deepEqual(found.map((answer) => answer.status), [200, 400]);
  assert.deepEqual(found[0].body, file("page.js"));
  await assertAlive();
});

test("each file is compressed once per coding, and again only when it changes", async () => {
  const compressed = [];
  const local = await serve(site, 0, {
    compress: (body, coding) => {
      compressed.push(`${coding} ${body.length}`);
      return compress(body, coding);
    },
  });
  const fetchCoded = async (path, { method = "GET", coding = "gzip" } = {}) => {
    const answer = await fetch(local.url + path, { method, headers: { "Accept-Encoding": coding } });
    assert.equal(answer.status, 200);
    return Buffer.from(await answer.arrayBuffer()); // fetch has decoded it
  };
  try {
    // Requests one after the other, and at the same time; a HEAD needs the size too; each coding
    // on its own.
    for (let k = 0; k < 3; ++k) await fetchCoded("game.data");
    await fetchCoded("game.data", { method: "HEAD" });
    for (let k = 0; k < 2; ++k) assert.ok((await fetchCoded("game.data", { coding: "br" })).equals(file("game.data")));
    const together = await Promise.all([1, 2, 3, 4].map(() => fetchCoded("game.wasm")));
    assert.ok(together.every((body) => body.equals(file("game.wasm"))));
    // No coding asked for, nothing compressed.
    await fetch(local.url + "page.js", { headers: { "Accept-Encoding": "identity" } });
    const data = file("game.data").length;
    assert.deepEqual(compressed.sort(), [`br ${data}`, `gzip ${data}`, `gzip ${file("game.wasm").length}`]);

    // A new size, then the same size with a new time: each time the new bytes, compressed anew.
    const changed = join(site, "game.data");
    const longer = "fresh data ".repeat(3000);
    writeFileSync(changed, longer);
    assert.equal((await fetchCoded("game.data")).toString(), longer);
    const same = "FRESH DATA ".repeat(3000);
    writeFileSync(changed, same);
    const { mtime } = statSync(changed);
    utimesSync(changed, mtime, new Date(mtime.getTime() + 5000));
    assert.equal((await fetchCoded("game.data")).toString(), same);
    assert.equal(compressed.length, 5, `compressed: ${compressed}`);
  } finally {
    writeFileSync(join(site, "game.data"), pages["game.data"]);
    await local.close();
  }
});

test("a file asked for again with its tag gets 304 and no body, no length, the same tag; a tag per coding", async () => {
  const local = process.env.MEADOW_SERVER ? { url: `http://127.0.0.1:${port}/`, close: async () => {} } : await serve(site, 0);
  const ask = (path, headers = {}) => fetch(local.url + path, { headers: { "Accept-Encoding": "gzip", ...headers } });
  const path = "index.html";
  const changed = join(site, "index.html");
  try {
    const first = await ask(path);
    const tag = first.headers.get("etag");
    assert.match(tag ?? "", /^"[\w-]+"$/, "a strong tag");
    const cases = [
      // [If-None-Match, status]
      [tag, 304],
      [`W/${tag}`, 304], // a GET compares tags weakly
      [`"other", ${tag}`, 304],
      ["*", 304],
      ['"other"', 200],
    ];
    for (const [given, status] of cases) {
      const answer = await ask(path, { "If-None-Match": given });
      const body = Buffer.from(await answer.arrayBuffer());
      const got = {
        status: answer.status,
        tag: answer.headers.get("etag"),
        body: status === 304 ? body.length : body.equals(file("index.html")),
        // A 304 carries no length of its own, which a browser would take into the response it keeps.
        length: status === 304 ? answer.headers.get("content-length") : null,
      };
      assert.deepEqual(got, { status, tag, body: status === 304 ? 0 : true, length: null }, `If-None-Match: ${given}`);
    }
    // A tag per coding, as each is another body, the same while the file stays. A browser that has
    // the file in a coding it takes gets 304 with that coding's tag; in one it does not take, the
    // file.
    const tagIn = async (coding) => (await ask(path, { "Accept-Encoding": coding })).headers.get("etag");
    const tags = { gzip: tag, br: await tagIn("br"), identity: await tagIn("identity") };
    assert.equal(new Set(Object.values(tags)).size, 3, `tags ${JSON.stringify(tags)}`);
    assert.deepEqual({ br: await tagIn("br"), identity: await tagIn("identity") }, { br: tags.br, identity: tags.identity });
    const again = [
      // [Accept-Encoding, If-None-Match, status, tag]
      ["gzip, br", tags.identity, 304, tags.identity],
      ["gzip, br", tags.br, 304, tags.br],
      ["gzip", tags.br, 200, tags.gzip],
      ["br;q=0, gzip", `${tags.br}, ${tags.gzip}`, 304, tags.gzip],
    ];
    for (const [accepts, given, status, want] of again) {
      const answer = await ask(path, { "Accept-Encoding": accepts, "If-None-Match": given });
      await answer.arrayBuffer();
      assert.deepEqual([answer.status, answer.headers.get("etag")], [status, want], `${accepts}; If-None-Match: ${given}`);
    }
    // A changed file: another tag.
    writeFileSync(changed, "<!doctype html><title>another build</title>\n");
    const after = await ask(path, { "If-None-Match": tag });
    assert.equal(after.status, 200);
    assert.notEqual(after.headers.get("etag"), tag);
  } finally {
    writeFileSync(changed, pages["index.html"]);
    await local.close();
  }
});
