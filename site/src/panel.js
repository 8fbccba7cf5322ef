// @ts-check
// The results panel (index.html's #results, placed by page.js): the figures, the two charts and
// the downloads of the series kept by the history it is shown (showHistory), drawn again whenever
// the history changes; and the keys the panel answers while SDL takes every key from the window.

import { download, drawAverages, drawReactions, ms, redraw } from "./charts.js";

/** @typedef {import("./history.js").History} History */
/**
 * What the panel reads of a history: the page's own, or one of the same shape.
 * @typedef {Pick<History, "ready" | "records" | "setAside" | "status" | "stats" | "csv" | "json" | "clear" | "onChange">} ShownHistory
 */

const panel = /** @type {HTMLElement} */ (document.getElementById("results"));
/** @type {ShownHistory | null} */
let shownHistory = null;
/** @type {(() => void) | null} */
let stopWatching = null;
let loaded = false; // the history's records read
/** @type {number | null} */
let shown = null; // series kept at the last drawing once loaded, to tell a new one

/**
 * One of the panel's elements, all of which index.html has.
 * @param {string} id
 * @returns {HTMLElement & { disabled?: boolean }}
 */
function byId(id) {
  return /** @type {HTMLElement} */ (document.getElementById(id));
}

function storageMessage(history) {
  if (!history) return "Results cannot be kept: the page's store did not load.";
  const lines = [];
  const status = history.status();
  if (status.message) lines.push(status.message);
  const apart = history.setAside();
  if (apart.length > 0) {
    lines.push(apart.length + (apart.length === 1 ? " record" : " records") + " could not be read and " +
      (apart.length === 1 ? "was" : "were") + " set aside, left untouched in this browser's storage.");
  }
  return lines.join(" ");
}

function render() {
  const history = shownHistory;
  const stats = history ? history.stats() : null;
  const kept = history ? history.records().length : 0;
  byId("results-empty").hidden = kept > 0;
  byId("figure-average").textContent = ms(stats && stats.last && stats.last.average);
  byId("figure-median").textContent = ms(stats && stats.last && stats.last.median);
  byId("figure-best").textContent = ms(stats && stats.bestAverage);
  byId("figure-ten").textContent = ms(stats && stats.medianOfLastTen);
  redraw(byId("averages"), function () {
    drawAverages(byId("averages"), stats ? stats.averages : []);
  });
  redraw(byId("reactions"), function () {
    drawReactions(byId("reactions"), stats ? stats.reactions : []);
  });
  byId("figure-false-starts").textContent = String(stats ? stats.falseStarts : 0);
  byId("figure-escapes").textContent = String(stats ? stats.escapes : 0);
  byId("results-storage").textContent = storageMessage(history);
  ["download-csv", "download-json", "clear-history"].forEach(function (id) {
    byId(id).disabled = kept === 0;
  });
  byId("share").disabled = !(stats && stats.last);
  if (kept === 0) byId("clear-ask").hidden = true;
  // A new series told to a screen reader as it comes, not those already kept.
  if (shown !== null && kept > shown && stats.last) {
    byId("results-news").textContent = "Series kept: average " + ms(stats.last.average) + ", median " +
      ms(stats.last.median) + ".";
  }
  if (loaded) shown = kept;
}

function fileName(extension) {
  return "meadow-results-" + new Date().toISOString().slice(0, 10) + "." + extension;
}

// A button pressed by a pointer gives the focus back to the page, and so the keys to the game;
// one pressed by a key (a click of detail 0) keeps it, for the next key.
function onPress(id, action) {
  byId(id).addEventListener("click", function (event) {
    action(event.detail === 0);
    if (event.detail !== 0) byId(id).blur();
  });
}

// The last series' figures as a picture, in the page's colours, 600 x 315 pixels (a link
// preview's shape).
function scorePicture(stats) {
  const picture = document.createElement("canvas");
  picture.width = 600;
  picture.height = 315;
  const draw = picture.getContext("2d");
  draw.fillStyle = "#161a14";
  draw.fillRect(0, 0, picture.width, picture.height);
  draw.fillStyle = "#7fae4a";
  draw.font = "bold 44px sans-serif";
  draw.fillText("Meadow", 40, 80);
  const lines = [
    ["Average", ms(stats.last.average)], ["Median", ms(stats.last.median)],
    ["Best average", ms(stats.bestAverage)], ["Median of the last ten series", ms(stats.medianOfLastTen)],
  ];
  lines.forEach(function (line, i) {
    draw.fillStyle = "#a9c98a";
    draw.font = "22px sans-serif";
    draw.fillText(line[0], 40, 140 + 40 * i);
    draw.fillStyle = "#d8dcc8";
    draw.font = "bold 26px sans-serif";
    draw.textAlign = "right";
    draw.fillText(line[1], 560, 140 + 40 * i);
    draw.textAlign = "left";
  });
  return new Promise(function (resolve) {
    picture.toBlob(resolve, "image/png");
  });
}

// Shared where the browser shares files (the Web Share API), else downloaded.
function share() {
  const stats = shownHistory && shownHistory.stats();
  if (!stats || !stats.last) return;
  const text = "Meadow: an average reaction of " + ms(stats.last.average) + " over five trials.";
  scorePicture(stats).then(function (blob) {
    const file = new File([blob], fileName("png"), { type: "image/png" });
    if (navigator.canShare && navigator.canShare({ files: [file] })) {
      // A share the player called off is no fault.
      navigator.share({ files: [file], title: "Meadow", text: text }).catch(function () {});
    } else {
      download(file.name, file);
    }
  });
}

function asking(ask) {
  byId("results-actions").hidden = ask;
  byId("clear-ask").hidden = !ask;
}

onPress("download-csv", function () {
  if (shownHistory) download(fileName("csv"), new Blob([shownHistory.csv()], { type: "text/csv" }));
});
onPress("download-json", function () {
  if (shownHistory) {
    download(fileName("json"), new Blob([shownHistory.json()], { type: "application/json" }));
  }
});
onPress("share", share);
onPress("clear-history", function (byKey) {
  asking(true);
  if (byKey) byId("clear-no").focus();
});
onPress("clear-no", function (byKey) {
  asking(false);
  if (byKey) byId("clear-history").focus();
});
onPress("clear-yes", function () {
  asking(false);
  if (shownHistory) shownHistory.clear();
});

// SDL takes every key from the window and cancels what the browser would do with it, so the
// page moves the focus (Tab) and presses the focused control (Enter) itself; the game still
// gets each key as before. Space is the game's: it never presses a control in the panel.
const focusable = "button, summary, a[href], input, [tabindex]:not([tabindex='-1'])";
function moveFocus(back) {
  const controls = Array.prototype.filter.call(document.querySelectorAll(focusable), function (control) {
    return !control.disabled && control.getClientRects().length > 0;
  });
  const at = controls.indexOf(document.activeElement);
  const next = at === -1 ? (back ? controls.length - 1 : 0) : at + (back ? -1 : 1);
  if (next >= 0 && next < controls.length) {
    controls[next].focus();
  } else {
    // Past either end: back to the game, in view.
    /** @type {HTMLElement} */ (document.activeElement).blur();
    scrollTo(0, 0);
  }
}
const onPage = function (target) {
  return target instanceof Element && target.closest(focusable) && target !== document.body;
};
// A text field takes its own Space and Enter (a name with a space in it, the form sent).
const typing = function (target) {
  return target instanceof HTMLInputElement;
};
addEventListener("keydown", function (event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.key === "Tab") {
    event.preventDefault();
    moveFocus(event.shiftKey);
  } else if (event.key === "Enter" && onPage(event.target) && !typing(event.target)) {
    event.preventDefault();
    if (!event.repeat) /** @type {HTMLElement} */ (event.target).click();
  } else if (event.key === " " && panel.contains(/** @type {Node} */ (event.target)) && !typing(event.target)) {
    event.preventDefault();
  }
}, true);
addEventListener("keyup", function (event) {
  if (event.key === " " && panel.contains(/** @type {Node} */ (event.target)) && !typing(event.target)) event.preventDefault();
}, true);

/**
 * Shows `history` in the panel from now on, drawn again at each of its changes; the page shows
 * its own (page.js), a test may show another of the same shape.
 * @param {ShownHistory} history
 */
export function showHistory(history) {
  if (stopWatching) stopWatching();
  shownHistory = history;
  loaded = false;
  shown = null;
  render();
  const stop = history.onChange(render);
  stopWatching = typeof stop === "function" ? stop : null;
  Promise.resolve(history.ready).then(() => {
    if (shownHistory !== history) return;
    loaded = true;
    render();
  });
}
