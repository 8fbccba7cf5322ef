#!/usr/bin/env node
// Serves a built page (scripts/web-build's site folder) on 127.0.0.1, as any static web server
// would, with two headers that make the page cross-origin isolated, so that performance.now()
// and the game's clock tick in microseconds rather than 0.1 ms; the game runs without them too.
// Compressible files go gzipped to a browser that asks, as most servers send them.
//
// usage: serve-web.mjs SITE_DIR [PORT]   (port 0 or none: any free port; prints the address)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import { gzipSync } from "node:zlib";
import { pathToFileURL } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

// Starts serving `site`; resolves to { url, close() }.
export function serve(site, port = 0) {
  const root = normalize(site + sep);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
    // Nothing outside the site, whatever the path says.
    if (!file.startsWith(root) || !(extname(file) in types)) {
      response.writeHead(404).end();
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const headers = {
      "Content-Type": types[extname(file)],
      "Cache-Control": "no-cache",
      "Cross-Origin-Opener-Policy": "same-origin",
      "Cross-Origin-Embedder-Policy": "require-corp",
    };
    if (extname(file) !== ".png" && /\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
      body = gzipSync(body, { level: 9 });
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    response.writeHead(200, headers).end(request.method === "HEAD" ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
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
