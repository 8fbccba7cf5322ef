// @ts-check
// The page around the game, its one entry: the canvas enlarged by whole factors in device pixels
// and the results panel placed beside or below it (layout.js), the progress of the download, the
// note that a tap plays on a touch screen and what a pad's buttons do, and a way back into the
// game once it has ended, by a click or a pad's button. It hands the game (meadow.js, a classic
// script that reads the global Module) its Module, then loads it.
import { seriesPlayed, startGroup } from "./group.js";
import { history } from "./history.js";
import { placesIn } from "./layout.js";
import { median } from "./median.js";
import { offerUpdates } from "./offline.js";
import { showHistory } from "./panel.js";

/** @param {string} id @returns {any} one of index.html's elements */
const byId = (id) => document.getElementById(id);
const canvas = /** @type {HTMLCanvasElement} */ (byId("canvas"));
const loading = /** @type {HTMLElement} */ (byId("loading"));
const progress = /** @type {HTMLProgressElement} */ (byId("progress"));
const status = /** @type {HTMLElement} */ (byId("status"));
const again = /** @type {HTMLButtonElement} */ (byId("again"));
const tapNote = /** @type {HTMLElement} */ (byId("tap-note"));
const tapLine = /** @type {HTMLElement} */ (byId("tap-line"));
const padLine = /** @type {HTMLElement} */ (byId("pad-line"));
const results = /** @type {HTMLElement} */ (byId("results"));
// While a new build is offered (offline.js), a strip above the game holds the offer.
const update = /** @type {HTMLElement | null} */ (byId("update"));
// The instructions speak of keys: on a touch screen the page says what a tap does, beside the
// game.
const touch = matchMedia("(pointer: coarse)").matches || "ontouchstart" in window;
// Likewise once a pad is seen, which a browser shows the page at its first press.
let pad = false;

// The game, the note and the panel placed for the window as it is now.
function fit() {
  const ratio = window.devicePixelRatio || 1;
  const noted = touch || pad;
  // While a new build is offered, its strip takes the top of the window.
  const offer = update && !update.hidden ? Math.ceil(update.offsetHeight * ratio) : 0; // device pixels
  const places = placesIn({ width: innerWidth, height: innerHeight, ratio, noted, offer });
  const { left, top, shownWidth, shownHeight, note, panel } = places;
  canvas.style.width = shownWidth + "px";
  canvas.style.height = shownHeight + "px";
  canvas.style.transform = "translate(" + left / ratio + "px, " + top / ratio + "px) scale(" + 1 / ratio + ")";
  if (note) {
    tapLine.hidden = !touch;
    padLine.hidden = !pad;
    tapNote.hidden = false;
    tapNote.className = places.noteSide ? "beside" : "below";
    tapNote.style.left = note.left + "px";
    tapNote.style.top = note.top + "px";
    tapNote.style.width = note.width + "px";
    tapNote.style.height = note.height + "px";
  }
  results.className = places.panelSide ? "beside" : "below";
  results.style.left = panel.left + "px";
  results.style.top = panel.top + "px";
  results.style.width = panel.width + "px";
}

// Zoom, or the window moved to another monitor, changes the device pixel ratio: a media query
// on the ratio of the moment tells, once; each change sets up the next.
function watchRatio() {
  const query = matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
  query.addEventListener("change", () => {
    fit();
    watchRatio();
  }, { once: true });
}

fit();
watchRatio();
addEventListener("resize", fit);
if (update) new MutationObserver(fit).observe(update, { attributes: true, attributeFilter: ["hidden"] });

// SDL takes a pad's state as the page is told of it as the pad's rest, and a browser tells the
// page at the pad's first press: that press would never count. SDL is shown the pad at rest
// instead, its buttons up, with a time stamp unlike any the pad has, so that it reads the pad's
// state at once and the press comes as one. This listener comes before SDL's.
addEventListener("gamepadconnected", (event) => {
  const shown = event.gamepad;
  const rest = shown.buttons.map(() => ({ pressed: false, touched: false, value: 0 }));
  Object.defineProperty(event, "gamepad", {
    value: {
      id: shown.id, index: shown.index, mapping: shown.mapping, connected: shown.connected,
      timestamp: -1, axes: shown.axes, buttons: rest,
    },
  });
  if (!pad) {
    pad = true;
    fit();
  }
}, true);

/**
 * The pads' buttons held down now, as "pad:button".
 * @returns {Set<string>}
 */
function padButtonsDown() {
  const down = new Set();
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  for (let p = 0; p < pads.length; ++p) {
    const each = pads[p];
    for (let b = 0; each && b < each.buttons.length; ++b) {
      if (each.buttons[b].pressed) down.add(p + ":" + b);
    }
  }
  return down;
}

// While Play again shows, any pad's button answers it: the page reads the pads at every
// animation frame. A button held as it appears, such as the one that left the credits, counts
// once let go and pressed again.
function watchPadsForAgain() {
  let held = padButtonsDown();
  requestAnimationFrame(function look() {
    if (again.hidden) return;
    const down = padButtonsDown();
    for (const button of down) {
      if (!held.has(button)) {
        location.reload();
        return;
      }
    }
    held = down;
    requestAnimationFrame(look);
  });
}

again.addEventListener("click", () => location.reload());

// What the game shows, as it tells the page (Module.onScreen): a screen's name while one shows,
// null during a series; undefined until the game first tells.
/** @type {string | null | undefined} */
let screen;
let ended = false;

// The Module the game's script reads: emscripten's options and the page's hooks, which the
// browser platform's glue (src/platform/web/page/platform.js) calls.
const Module = {
  canvas,
  /**
   * Emscripten reports the data download as "Downloading data... (DONE/TOTAL)".
   * @param {string} text
   */
  setStatus(text) {
    const counts = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
    if (counts) {
      progress.max = Number(counts[2]);
      progress.value = Number(counts[1]);
    }
    status.textContent = text.replace(/\s*\(.*\)$/, "") || "Starting";
  },
  onRuntimeInitialized() {
    loading.hidden = true;
  },
  // The page's one median, which the glue takes for the display's refresh rate.
  median,
  /**
   * A screen shown ("instructions", "score", "credits"), or null once it is left.
   * @param {string | null} name
   */
  onScreen(name) {
    screen = name;
  },
  /**
   * Each finished series kept on this device, then sent to the room the player is in, if any.
   * @param {unknown} series
   */
  onSeries(series) {
    return history.add(series).then((record) => {
      if (record) seriesPlayed(record).catch((error) => console.warn("The series was not queued for the room:", error));
      return record;
    });
  },
  // Leaving the credits ends the game: the page offers another one.
  onExit() {
    ended = true;
    again.hidden = false;
    again.focus();
    watchPadsForAgain();
  },
  /** @param {string} text */
  print(text) {
    console.log(text);
  },
  /** @param {string} text */
  printErr(text) {
    console.warn(text);
  },
};

/**
 * Whether the game shows a screen or has ended, rather than playing a series; before it has
 * shown anything, no series is on either.
 * @returns {boolean}
 */
const betweenSeries = () => ended || screen !== null;

showHistory(history);
offerUpdates(betweenSeries);
startGroup(betweenSeries);

// The game's script last, once the Module it reads is there: a module runs after the document is
// parsed, so the game cannot come as a plain script of the page.
/** @type {any} */ (window).Module = Module;
const game = document.createElement("script");
game.src = "meadow.js";
game.async = true;
document.body.appendChild(game);
