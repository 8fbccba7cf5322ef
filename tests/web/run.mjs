// Runs every test here, found by its name (*.test.mjs), with no list to keep: those that open a
// browser (they launch one through browser.mjs) once per engine, Chromium first, then Firefox ESR
// (MEADOW_BROWSERS="chromium firefox" by default; each run even when one before fails, its
// seconds shown), the others (node alone) once. `npm test` and scripts/test's web stage run this;
// the browser tests need MEADOW_WEB_SITE and MEADOW_DESKTOP_SCREEN (tests/README.md).
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const found = readdirSync(here).filter((name) => name.endsWith(".test.mjs")).sort();
// A browser test is one that launches a browser by browser.mjs; one that takes only its helpers
// runs in node alone.
const launches = /import\s*\{[^}]*\b(?:servedInBrowser|launchBrowser)\b[^}]*\}\s*from\s*"\.\/browser\.mjs"/;
const opensBrowser = (name) => launches.test(readFileSync(join(here, name), "utf8"));
const inBrowser = found.filter(opensBrowser);
const inNode = found.filter((name) => !opensBrowser(name));
const engines = (process.env.MEADOW_BROWSERS || "chromium firefox").split(/\s+/).filter(Boolean);

// node --test over `files`, with `env` added; whether all passed.
function run(what, files, env = {}) {
  if (files.length === 0) return true;
  console.log(`-- ${what}: ${files.join(" ")}`);
  const started = Date.now();
  const { status, error } = spawnSync(process.execPath, ["--test", ...files], {
    cwd: here, stdio: "inherit", env: { ...process.env, ...env },
  });
  if (error) console.log(`-- ${what}: ${error.message}`);
  console.log(`-- ${what}: ${Math.round((Date.now() - started) / 1000)} s`);
  return status === 0;
}

let passed = run("node", inNode);
for (const engine of engines) passed = run(`browser tests on ${engine}`, inBrowser, { MEADOW_BROWSER: engine }) && passed;
process.exit(passed ? 0 : 1);
