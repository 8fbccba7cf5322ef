// @ts-check
// Where the page puts the game, the note and the results panel in a window: a pure function of
// the window, so that it is tested as a table.

export const gameWidth = 320; // the game's screen, pixels
export const gameHeight = 240;
// The note (a tap, a pad) leaves this much room (CSS pixels) below or to the right of the game.
export const noteBelow = 48;
export const noteBeside = 180;
// The results panel's room beside the game, its widest below it and the gap between them (CSS
// pixels).
export const panelBeside = 320;
export const panelWidest = 640;
export const panelGap = 16;

/**
 * The largest whole number of device pixels per game pixel at which the screen fits a room of
 * `roomWidth` x `roomHeight` CSS pixels, at least 1. The small margin keeps a product such as
 * 1000 x 1.1 from falling just short of a whole factor.
 * @param {number} roomWidth
 * @param {number} roomHeight
 * @param {number} ratio device pixels per CSS pixel
 * @returns {number}
 */
export function factorFor(roomWidth, roomHeight, ratio) {
  const fits = Math.min((roomWidth * ratio) / gameWidth, (roomHeight * ratio) / gameHeight);
  return Math.max(1, Math.floor(fits + 1e-6));
}

/**
 * The game's size in a room of `roomWidth` x `roomHeight` CSS pixels, with the note where one
 * shows: beside the game or below it, whichever leaves the game larger.
 * @param {number} roomWidth
 * @param {number} roomHeight
 * @param {number} ratio
 * @param {boolean} noted
 * @returns {{ factor: number, noteSide: boolean }}
 */
function gameIn(roomWidth, roomHeight, ratio, noted) {
  if (!noted) return { factor: factorFor(roomWidth, roomHeight, ratio), noteSide: false };
  const below = factorFor(roomWidth, roomHeight - noteBelow, ratio);
  const beside = factorFor(roomWidth - noteBeside, roomHeight, ratio);
  return { factor: Math.max(below, beside), noteSide: beside > below };
}

/**
 * @typedef {object} Window
 * @property {number} width CSS pixels
 * @property {number} height CSS pixels
 * @property {number} ratio device pixels per CSS pixel
 * @property {boolean} noted whether the note (a tap, a pad) shows
 * @property {number} offer the height of the update offer's strip above the game, device pixels (0: none)
 */

/**
 * @typedef {object} Places
 * @property {number} factor device pixels per game pixel
 * @property {number} left the game's place, device pixels
 * @property {number} top
 * @property {number} shownWidth the game's size, device pixels
 * @property {number} shownHeight
 * @property {boolean} noteSide the note beside the game rather than below it
 * @property {{ left: number, top: number, width: number, height: number } | null} note CSS pixels; null when none shows
 * @property {boolean} panelSide the results panel beside the game rather than below it
 * @property {{ left: number, top: number, width: number }} panel CSS pixels
 */

/**
 * Each game pixel exactly `factor` device pixels, the game placed on a whole device pixel, since a
 * canvas that starts between two device pixels is drawn with runs of uneven length. The results
 * panel goes beside the game where the game keeps at least three quarters of the size it has
 * alone, so that a landscape window shows both; else (a narrow or upright screen) below the game
 * and the note, the game then at the top of the page, which scrolls.
 * @param {Window} window
 * @returns {Places}
 */
export function placesIn({ width, height, ratio, noted, offer }) {
  const roomTall = height - offer / ratio; // CSS pixels
  const alone = gameIn(width, roomTall, ratio, noted);
  const withPanel = gameIn(width - panelBeside, roomTall, ratio, noted);
  const besideWidth = (gameWidth * withPanel.factor) / ratio + (withPanel.noteSide ? noteBeside : 0) + panelBeside;
  const panelSide = 4 * withPanel.factor >= 3 * alone.factor && besideWidth <= width + 1e-6;
  const { factor, noteSide } = panelSide ? withPanel : alone;
  const noteWidth = noted && noteSide ? noteBeside : 0; // CSS pixels
  const noteHeight = noted && !noteSide ? noteBelow : 0;
  const shownWidth = gameWidth * factor; // device pixels
  const shownHeight = gameHeight * factor;
  const roomWidth = (width - noteWidth - (panelSide ? panelBeside : 0)) * ratio;
  const roomHeight = (roomTall - noteHeight) * ratio;
  const left = Math.max(0, Math.round((roomWidth - shownWidth) / 2));
  let top = Math.max(0, Math.round((roomHeight - shownHeight) / 2));
  if (!panelSide) top = Math.min(top, Math.round(panelGap * ratio));
  top += offer;
  let note = null;
  if (noted) {
    note = noteSide
      ? { left: (left + shownWidth) / ratio, top: top / ratio, width: noteBeside, height: shownHeight / ratio }
      : { left: left / ratio, top: (top + shownHeight) / ratio, width: shownWidth / ratio, height: noteBelow };
  }
  let panel;
  if (panelSide) {
    // a gap on either side
    panel = { left: (left + shownWidth) / ratio + noteWidth + panelGap, top: top / ratio, width: panelBeside - 2 * panelGap };
  } else {
    const panelWidth = Math.min(width - 2 * panelGap, panelWidest);
    panel = { left: (width - panelWidth) / 2, top: (top + shownHeight) / ratio + noteHeight + panelGap, width: panelWidth };
  }
  return { factor, left, top, shownWidth, shownHeight, noteSide, note, panelSide, panel };
}
