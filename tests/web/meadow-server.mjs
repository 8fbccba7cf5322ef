// meadow-server started for the tests and the web benchmark: the native build's
// (build/src/server/meadow-server, or the one MEADOW_SERVER names), as scripts/web starts it, on
// 127.0.0.1 and a site folder, its rooms in a throwaway SQLite store of its own. Node's own
// modules only, so that the server's table (server.test.mjs) needs no npm.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const serverPath = process.env.MEADOW_SERVER || join(root, "build", "src", "server", "meadow-server");

// Starts serving `site` on 127.0.0.1:`port` (0: a free port, the one the server prints); resolves
// once it serves to { url, port, exited, output, close }: `exited` resolves to its { code, signal }
// when it ends, `output()` is what it has told on stderr so far, and `close()` stops it (SIGTERM,
// or the signal it is given: "SIGKILL" for a server that dies at once), waits for
// its end and removes its store (again: nothing more). `isolated: false` starts it --plain,
// without the headers that make the page cross-origin isolated, as a plain static host serves.
// `store` names an SQLite file of the caller's instead, which outlives the server, so that one
// started again on it (and on the same port, for the page's same origin) has the same rooms.
export async function serve(site, port = 0, { isolated = true, store = null } = {}) {
  if (!existsSync(serverPath)) {
    throw new Error(`no meadow-server at ${serverPath}: build it (cmake --build build --target meadow-server)` +
      " or name it with MEADOW_SERVER");
  }
  const state = store === null ? mkdtempSync(join(tmpdir(), "meadow-server-")) : null;
  const child = spawn(serverPath, ["--listen", `127.0.0.1:${port}`, "--site", site,
    "--database", `sqlite:${store ?? join(state, "rooms.db")}`, ...(isolated ? [] : ["--plain"])],
  { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => {
    child.once("exit", (code, signal) => resolve({ code, signal }));
    child.once("error", (error) => resolve({ code: null, signal: null, error: error.message }));
  });
  // Not left behind by a process that ends without closing it.
  const orphaned = () => child.kill("SIGKILL");
  process.on("exit", orphaned);
  let closed = null;
  const close = (signal = "SIGTERM") => (closed ??= (async () => {
    process.off("exit", orphaned);
    if (child.exitCode === null && child.signalCode === null) child.kill(signal);
    await exited;
    if (state !== null) rmSync(state, { recursive: true, force: true });
  })());
  const printed = await new Promise((resolve) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (match) resolve(Number(match[1]));
    });
    exited.then(() => resolve(null));
  });
  if (printed === null) {
    await close();
    const end = await exited;
    throw new Error(`meadow-server ended (${end.error ?? end.code ?? end.signal}) before serving ${site}: ${stderr}`);
  }
  return { url: `http://127.0.0.1:${printed}/`, port: printed, exited, output: () => stderr, close };
}
