// Where the page puts the game, the note and the results panel (site/src/layout.js), without a
// browser: a table of windows, each with the places worked out here by hand. Game and offer in
// device pixels, note and panel in CSS pixels.
import { test } from "node:test";
import assert from "node:assert/strict";
import { siteModule } from "./fixtures.mjs";

const { placesIn } = await import(siteModule("layout.js"));

const places = [
  // A landscape window where the game keeps exactly three quarters of its size beside the panel
  // (3 of 4): beside.
  ["1280x1000, panel beside at three quarters", { width: 1280, height: 1000, ratio: 1 },
    { factor: 3, left: 0, top: 140, panelSide: true, panel: { left: 976, top: 140, width: 288 }, note: null }],
  // A game of 2 beside the panel against 3 alone: below, the game at the top.
  ["1000x750, short of three quarters: panel below", { width: 1000, height: 750, ratio: 1 },
    { factor: 3, left: 20, top: 15, panelSide: false, panel: { left: 180, top: 751, width: 640 }, note: null }],
  ["1920x1080, the same factor beside", { width: 1920, height: 1080, ratio: 1 },
    { factor: 4, left: 160, top: 60, panelSide: true, panel: { left: 1456, top: 60, width: 288 }, note: null }],
  ["800x600, narrow", { width: 800, height: 600, ratio: 1 },
    { factor: 2, left: 80, top: 16, panelSide: false, panel: { left: 80, top: 512, width: 640 }, note: null }],
  // At 1.25 the panel's 320 CSS pixels cost more device pixels: 3 beside against 5 alone.
  ["1280x1000 at 1.25", { width: 1280, height: 1000, ratio: 1.25 },
    { factor: 5, left: 0, top: 20, panelSide: false, panel: { left: 320, top: 992, width: 640 }, note: null }],
  ["a phone upright at 3, the tap's note below", { width: 390, height: 844, ratio: 3, noted: true },
    { factor: 3, left: 105, top: 48, panelSide: false, panel: { left: 16, top: 320, width: 358 },
      note: { left: 35, top: 256, width: 320, height: 48 } }],
  ["1920x1080 with a pad's note, below the game, the panel beside", { width: 1920, height: 1080, ratio: 1, noted: true },
    { factor: 4, left: 160, top: 36, panelSide: true, panel: { left: 1456, top: 36, width: 288 },
      note: { left: 160, top: 996, width: 1280, height: 48 } }],
  // The update offer's 30 device pixels above: the game centred in what is left, below the strip.
  ["1280x1000 with the update offer", { width: 1280, height: 1000, ratio: 1, offer: 30 },
    { factor: 3, left: 0, top: 155, panelSide: true, panel: { left: 976, top: 155, width: 288 }, note: null }],
];

test("the game, the note and the panel go where the rule puts them", () => {
  for (const [what, window, want] of places) {
    const got = placesIn({ noted: false, offer: 0, ...window });
    const { factor, left, top, panelSide, panel, note } = got;
    assert.deepEqual({ factor, left, top, panelSide, panel, note }, want, what);
    assert.deepEqual([got.shownWidth, got.shownHeight], [320 * factor, 240 * factor], what);
  }
});
