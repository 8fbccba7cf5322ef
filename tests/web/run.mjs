// Runs every test here, found by its name (*.test.mjs), with no list to keep: those that open a
// browser (they launch one through browser.mjs) once per engine (MEADOW_BROWSERS="chromium
// firefox" by default), the others (node alone) once; each run even when one before fails, each
// file's seconds shown. `npm test` and scripts/test's web stage run this; the browser tests need
// MEADOW_WEB_SITE and MEADOW_DESKTOP_SCREEN (tests/README.md).
//
// A browser test judges the game's timing unless its file says it does not (`export const
// runsBesideOthers = true;`): those that do run one at a time, each engine in turn, with nothing
// beside them. The others, and the node ones, run first, MEADOW_WEB_JOBS at a time (by default as
// many as there are cores, two at least), both engines at once: most of their time is spent
// waiting for sheep. Each file's output is shown whole when it ends. `node run.mjs --beside-others`
// runs those alone, `node run.mjs --alone` the others, for scripts/test to run what judges
// nothing by the clock beside the first.
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const found = readdirSync(here).filter((name) => name.endsWith(".test.mjs")).sort();
const text = (name) => readFileSync(join(here, name), "utf8");
// A browser test is one that launches a browser by browser.mjs; one that takes only its helpers
// runs in node alone.
const launches = /import\s*\{[^}]*\b(?:servedInBrowser|launchBrowser)\b[^}]*\}\s*from\s*"\.\/browser\.mjs"/;
const opensBrowser = (name) => launches.test(text(name));
const besideOthers = (name) => /^export const runsBesideOthers = true;/m.test(text(name));
const inBrowser = found.filter(opensBrowser);
const inNode = found.filter((name) => !opensBrowser(name));
const engines = (process.env.MEADOW_BROWSERS || "chromium firefox").split(/\s+/).filter(Boolean);
// On 2 cores, three at a time left Firefox's page measuring a 20 Hz display now and then, four
// often; two at a time took 148 s where three took 134 s.
const jobs = Math.max(1, Number(process.env.MEADOW_WEB_JOBS) || Math.max(2, availableParallelism()));
const part = process.argv[2];
if (part !== undefined && part !== "--beside-others" && part !== "--alone") {
  console.log(`run.mjs: ${part} is neither --beside-others nor --alone`);
  process.exit(2);
}

// node --test over `files` with `env` added, its output passed on as it comes or, with `whole`,
// kept and shown in one piece at the end; resolves to whether all passed and the seconds taken.
function run(what, files, env, whole) {
  console.log(`-- ${what}: ${files.join(" ")}${whole ? " (started)" : ""}`);
  const started = Date.now();
  const child = spawn(process.execPath, ["--test", ...files], {
    cwd: here, stdio: whole ? ["ignore", "pipe", "pipe"] : "inherit", env: { ...process.env, ...env },
  });
  let output = "";
  if (whole) for (const stream of [child.stdout, child.stderr]) stream.on("data", (data) => (output += data));
  return new Promise((resolve) => {
    const end = (passed, why = "") => {
      const seconds = Math.round((Date.now() - started) / 1000);
      if (whole) process.stdout.write(`-- ${what}: its output\n${output}`);
      console.log(`-- ${what}: ${passed ? "passed" : "FAILED"}${why}, ${seconds} s`);
      resolve({ what, passed, seconds });
    };
    child.on("error", (error) => end(false, ` (${error.message})`));
    child.on("exit", (code, signal) => end(code === 0, signal ? ` (${signal})` : ""));
  });
}

// The runs that may go side by side: the node files, then each file beside others on every engine.
const together = [() => run("node", inNode, {}, true)].slice(inNode.length === 0 || part === "--alone" ? 1 : 0);
for (const name of part === "--alone" ? [] : inBrowser.filter(besideOthers)) {
  for (const engine of engines) together.push(() => run(`${name} on ${engine}`, [name], { MEADOW_BROWSER: engine }, true));
}
const results = [];
await Promise.all(Array.from({ length: jobs }, async () => {
  while (together.length > 0) results.push(await together.shift()());
}));
// Then those that judge timing, alone.
for (const engine of part === "--beside-others" ? [] : engines) {
  for (const name of inBrowser.filter((name) => !besideOthers(name))) {
    results.push(await run(`${name} on ${engine} (alone)`, [name], { MEADOW_BROWSER: engine }, false));
  }
}

console.log("\n-- seconds a run");
for (const { what, passed, seconds } of results) console.log(`${String(seconds).padStart(5)}  ${passed ? "passed" : "FAILED"}  ${what}`);
process.exit(results.every(({ passed }) => passed) ? 0 : 1);
