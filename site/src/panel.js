// @ts-check
// The results panel (index.html's #results, placed by page.js): the figures, the two charts and
// the downloads of the series kept by the history it is shown (showHistory), drawn again whenever
// the history changes; and the keys the panel answers while SDL takes every key from the window.

/** @typedef {import("./history.js").History} History */
/**
 * What the panel reads of a history: the page's own, or one of the same shape.
 * @typedef {Pick<History, "ready" | "records" | "setAside" | "status" | "stats" | "csv" | "json" | "clear" | "onChange">} ShownHistory
 */

const svgSpace = "http://www.w3.org/2000/svg";
const binWidth = 25; // ms, the histogram's bins
const mostBins = 30; // beyond that, bins twice as wide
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

function element(name, attributes, text) {
  const made = document.createElement(name);
  for (const key in attributes || {}) made.setAttribute(key, attributes[key]);
  if (text !== undefined) made.textContent = text;
  return made;
}

function shape(name, attributes, text) {
  const made = document.createElementNS(svgSpace, name);
  for (const key in attributes) made.setAttribute(key, attributes[key]);
  if (text !== undefined) made.textContent = text;
  return made;
}

// Milliseconds as shown: whole ones as they are, a median between two to a tenth.
function ms(value) {
  if (value === null || value === undefined || !isFinite(value)) return "–";
  return (Number.isInteger(value) ? value : value.toFixed(1)) + " ms";
}

function day(at) {
  const date = new Date(at);
  return isNaN(date.getTime()) ? "" : date.toLocaleDateString(undefined, { day: "numeric", month: "short", year: "numeric" });
}

// A table under a "show" toggle: the chart's numbers for a screen reader, or anyone.
function tableOf(headings, rows) {
  const details = element("details");
  details.appendChild(element("summary", {}, "The numbers as a table"));
  const table = element("table");
  const head = element("tr");
  headings.forEach(function (heading) {
    head.appendChild(element("th", { scope: "col" }, heading));
  });
  table.appendChild(element("thead")).appendChild(head);
  const body = table.appendChild(element("tbody"));
  rows.forEach(function (row) {
    const line = body.appendChild(element("tr"));
    row.forEach(function (cell) {
      line.appendChild(element("td", {}, cell));
    });
  });
  details.appendChild(table);
  return details;
}

// Inline SVG drawn here rather than a chart library: the whole page is 0.77 MB.
// Chart area of a 300 x 110 drawing, scaled to the panel's width.
const box = { left: 40, right: 292, top: 8, bottom: 88, width: 300, height: 110 };

function drawing(label) {
  return shape("svg", { viewBox: "0 0 " + box.width + " " + box.height, role: "img", "aria-label": label });
}

function axes(svg, low, high, lowText, highText) {
  svg.appendChild(shape("line", { x1: box.left, y1: box.bottom, x2: box.right, y2: box.bottom, stroke: "#4a5440" }));
  svg.appendChild(shape("line", { x1: box.left, y1: box.top, x2: box.left, y2: box.bottom, stroke: "#4a5440" }));
  svg.appendChild(shape("text", { x: box.left - 4, y: box.bottom, "text-anchor": "end" }, low));
  svg.appendChild(shape("text", { x: box.left - 4, y: box.top + 8, "text-anchor": "end" }, high));
  svg.appendChild(shape("text", { x: box.left, y: box.height - 6 }, lowText));
  svg.appendChild(shape("text", { x: box.right, y: box.height - 6, "text-anchor": "end" }, highText));
}

// Series averages, oldest first, one point each; a hollow point for a series played partly
// unseen (left out of the best).
// A chart drawn anew keeps its table open, and the focus on its toggle, as they were.
function redraw(figure, draw) {
  const open = figure.querySelector("details[open]") !== null;
  const focused = figure.contains(document.activeElement);
  figure.textContent = "";
  draw();
  const details = figure.querySelector("details");
  if (details) details.open = open;
  const toggle = figure.querySelector("summary");
  if (focused && toggle) toggle.focus();
}

function drawAverages(figure, all) {
  const averages = all.filter(function (a) {
    return isFinite(a.average);
  });
  if (averages.length === 0) {
    figure.appendChild(element("figcaption", {}, "None yet."));
    return;
  }
  const values = averages.map(function (a) {
    return a.average;
  });
  const low = Math.floor(Math.min.apply(null, values) / binWidth) * binWidth;
  const high = Math.max(low + binWidth, Math.ceil(Math.max.apply(null, values) / binWidth) * binWidth);
  const flagged = averages.filter(function (a) {
    return a.flagged;
  }).length;
  const summary = averages.length + (averages.length === 1 ? " series" : " series, oldest first") +
    ", averages from " + ms(Math.min.apply(null, values)) + " to " + ms(Math.max.apply(null, values)) +
    (flagged ? "; " + flagged + " played with the page hidden or left (hollow points, not in the best)" : "") + ".";
  const svg = drawing("Series averages over time: " + summary);
  axes(svg, String(low), String(high), "1", String(averages.length));
  const x = function (i) {
    return averages.length === 1 ? (box.left + box.right) / 2 : box.left + 6 + ((box.right - box.left - 12) * i) / (averages.length - 1);
  };
  const y = function (v) {
    return box.bottom - ((box.bottom - box.top) * (v - low)) / (high - low);
  };
  svg.appendChild(shape("polyline", {
    points: averages.map(function (a, i) {
      return x(i).toFixed(1) + "," + y(a.average).toFixed(1);
    }).join(" "),
    fill: "none", stroke: "#7fae4a", "stroke-width": 1.5,
  }));
  averages.forEach(function (a, i) {
    svg.appendChild(shape("circle", {
      cx: x(i).toFixed(1), cy: y(a.average).toFixed(1), r: 3.5, "stroke-width": 1.5, stroke: "#7fae4a",
      fill: a.flagged ? "#161a14" : "#7fae4a", class: a.flagged ? "flagged" : "kept",
    }));
  });
  figure.appendChild(element("figcaption", {}, "Each series' average in ms, oldest first" +
    (flagged ? "; hollow: played with the page hidden or left, not in the best." : ".")));
  figure.appendChild(svg);
  figure.appendChild(tableOf(["Series", "Date", "Average", "Hidden or left"], averages.map(function (a, i) {
    return [String(i + 1), day(a.at), ms(a.average), a.flagged ? "yes" : ""];
  })));
}

// The single reactions counted in bins of binWidth ms (wider when they spread far).
function bins(reactions) {
  let low = Math.floor(Math.min.apply(null, reactions) / binWidth) * binWidth;
  const high = Math.max.apply(null, reactions);
  let step = binWidth;
  while ((high - low) / step + 1 > mostBins) step *= 2;
  low = Math.floor(low / step) * step;
  const counts = [];
  for (let from = low; from <= high; from += step) counts.push({ from: from, to: from + step, count: 0 });
  reactions.forEach(function (r) {
    ++counts[Math.floor((r - low) / step)].count;
  });
  return counts;
}

function drawReactions(figure, all) {
  const reactions = all.filter(isFinite);
  if (reactions.length === 0) {
    figure.appendChild(element("figcaption", {}, "None yet."));
    return;
  }
  const counted = bins(reactions);
  const most = Math.max.apply(null, counted.map(function (b) {
    return b.count;
  }));
  const peak = counted.find(function (b) {
    return b.count === most;
  });
  const step = counted[0].to - counted[0].from;
  const summary = reactions.length + (reactions.length === 1 ? " reaction" : " reactions") + " in bins of " + step +
    " ms, from " + ms(Math.min.apply(null, reactions)) + " to " + ms(Math.max.apply(null, reactions)) +
    "; most from " + peak.from + " to " + peak.to + " ms (" + most + ").";
  const svg = drawing("Single reactions: " + summary);
  axes(svg, "0", String(most), String(counted[0].from), String(counted[counted.length - 1].to));
  const span = (box.right - box.left) / counted.length;
  counted.forEach(function (b, i) {
    const tall = ((box.bottom - box.top) * b.count) / most;
    svg.appendChild(shape("rect", {
      x: (box.left + i * span + 0.5).toFixed(1), y: (box.bottom - tall).toFixed(1),
      width: Math.max(1, span - 1).toFixed(1), height: tall.toFixed(1), fill: "#7fae4a", class: "bin",
    }));
  });
  figure.appendChild(element("figcaption", {}, "Reactions in each " + step + " ms bin; false starts and escapes apart."));
  figure.appendChild(svg);
  figure.appendChild(tableOf(["From ms", "To ms", "Reactions"], counted.map(function (b) {
    return [String(b.from), String(b.to), String(b.count)];
  })));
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

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const link = element("a", { href: url, download: name, hidden: "" });
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () {
    URL.revokeObjectURL(url);
  }, 60000);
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
