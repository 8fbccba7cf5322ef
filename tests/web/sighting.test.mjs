// The browser tests' sighting of a running sheep (onset.mjs) against pictures made of the game's own
// sprite sheets over its meadow (MEADOW_DESKTOP_SCREEN draws the meadow): every first picture of a
// runner is seen, wherever it grazed and whichever frame it shows, and no grazing sheep is taken for
// one. The first picture of a sheep that grazed at x 0 can lie wholly left of x 68, where the
// pictures of the grazing herd change too: a look right of the herd alone sees it a step late.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { dataDir, readBmp565, width } from "./browser.mjs";
import { installRunningSheep, runningSheep } from "./onset.mjs";

const frameRows = 48; // a sheep's frame, pixels high; the sheets' frames are 64 wide
const colourKey = ((106 >> 3) << 11) | ((76 >> 2) << 5) | (48 >> 3); // the sheep sheets' key

function plainMeadow() {
  const work = mkdtempSync(join(tmpdir(), "meadow-sighting-"));
  try {
    const file = join(work, "meadow.bmp");
    execFileSync(process.env.MEADOW_DESKTOP_SCREEN, [dataDir, file, "particles"]);
    return readBmp565(file).rgb565;
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// The meadow with frame `frame` of `sheet` (frames `frameWidth` wide) drawn at (x, y), keyed.
function withSheep(meadow, sheet, frameWidth, frame, x, y) {
  const screen = meadow.slice();
  for (let row = 0; row < frameRows; ++row) {
    for (let column = 0; column < frameWidth && x + column < width; ++column) {
      const pixel = sheet.rgb565[row * sheet.width + frame * frameWidth + column];
      if (pixel !== colourKey) screen[(y + row) * width + x + column] = pixel;
    }
  }
  return screen;
}

test("the sighting sees every first picture of a running sheep, in the herd too, and no grazing sheep", () => {
  assert.ok(process.env.MEADOW_DESKTOP_SCREEN, "MEADOW_DESKTOP_SCREEN names the native desktop_screen");
  const meadow = plainMeadow();
  installRunningSheep(runningSheep());
  const shows = globalThis.meadowShowsRunningSheep;
  const running = readBmp565(join(dataDir, "running.bmp"));
  const grazing = readBmp565(join(dataDir, "eating.bmp"));
  const missed = [];
  const mistaken = [];
  for (const y of [0, 96, 192]) {
    for (let grazedAt = 0; grazedAt <= 9; ++grazedAt) {
      // The first picture: where it grazed, or a step of 10 pixels on where that step came first.
      for (const x of [grazedAt, grazedAt + 10]) {
        for (let frame = 0; frame < running.width / 64; ++frame) {
          if (!shows(withSheep(meadow, running, 64, frame, x, y), { rightmost: 19 })) missed.push({ x, y, frame });
        }
      }
      for (let frame = 0; frame < grazing.width / 64; ++frame) {
        if (shows(withSheep(meadow, grazing, 64, frame, grazedAt, y))) mistaken.push({ x: grazedAt, y, frame });
      }
    }
  }
  assert.deepEqual(missed, [], "first pictures of a runner not seen");
  assert.deepEqual(mistaken, [], "grazing sheep taken for runners");
});
