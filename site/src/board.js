// @ts-check
// Board mode (host.html's body.board): the room on one screen for a classroom's projector, sized by
// the screen's height. The type is as large as lets it all fit; a room with more players than fit
// at the smallest shows the players that do and says how many more there are: nothing scrolls,
// nothing is cut.

// The board's type is 3 % of the screen's height times a fit from largest, for a few players, down
// to smallest, for many.
const largest = 1.3;
const smallest = 0.75;
const step = 0.05;

/** @param {string} id @returns {HTMLElement} one of host.html's elements */
const byId = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
const parts = ["room-part", "players-part", "chart-part"];

export const onBoard = () => document.body.classList.contains("board");

// Whether anything of the board lies beyond the screen or beyond its part's box.
function overflows() {
  const page = document.documentElement;
  if (page.scrollHeight > innerHeight + 0.5 || page.scrollWidth > innerWidth + 0.5) return true;
  return parts.some((id) => {
    const part = byId(id);
    return part.scrollHeight > part.clientHeight + 1 || part.scrollWidth > part.clientWidth + 1;
  });
}

/** Fits the board to the screen as it is now; outside board mode every row shows. */
export function fitBoard() {
  const rows = Array.from(/** @type {HTMLTableElement} */ (byId("players")).tBodies[0].rows);
  const more = byId("players-more");
  for (const row of rows) row.hidden = false;
  more.hidden = true;
  document.body.style.removeProperty("--fit");
  if (!onBoard()) return;
  let fit = largest;
  document.body.style.setProperty("--fit", fit.toFixed(2));
  while (overflows() && fit - step >= smallest - 1e-9) {
    fit -= step;
    document.body.style.setProperty("--fit", fit.toFixed(2));
  }
  let left = 0;
  while (overflows() && left < rows.length) {
    rows[rows.length - 1 - left].hidden = true;
    ++left;
    more.textContent = "and " + left + (left === 1 ? " more player" : " more players") + ", in the table outside board mode";
    more.hidden = false;
  }
}

/** @param {boolean} board */
export function showBoard(board) {
  document.body.classList.toggle("board", board);
  byId("leave-board").hidden = !board;
  fitBoard();
  (board ? byId("leave-board") : byId("board-mode")).focus();
}

addEventListener("resize", fitBoard);
addEventListener("keydown", (event) => {
  if (event.key === "Escape" && onBoard()) showBoard(false);
});
