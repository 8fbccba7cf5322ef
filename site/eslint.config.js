// ESLint over the site's modules and worker, the node scripts and the browser tests, run from the
// top of the tree (npm run lint): the recommended rules, const and let only, and each file with
// the globals of where it runs.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["**/node_modules/", "build*/", "out/"] },
  js.configs.recommended,
  {
    rules: {
      "no-var": "error",
      "prefer-const": "error",
      "no-unused-vars": ["error", { caughtErrors: "none" }],
    },
  },
  { files: ["site/src/**/*.js"], languageOptions: { sourceType: "module", globals: globals.browser } },
  { files: ["site/sw.js"], languageOptions: { sourceType: "script", globals: globals.serviceworker } },
  { files: ["site/eslint.config.js"], languageOptions: { globals: globals.node } },
  // The tests and the web benchmark hand functions to the page to run there: the page's globals
  // too, with the Module the page hands the game.
  {
    files: ["tests/web/**/*.mjs", "bench/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser, Module: "readonly" } },
  },
];
