// @ts-check
// The page's charts, drawn alike wherever a page shows them (the results panel, the host's view):
// inline SVG with a caption and an ARIA summary, and the numbers in a table under a toggle.

const svgSpace = "http://www.w3.org/2000/svg";
const binWidth = 25; // ms, the histogram's bins
const mostBins = 30; // beyond that, bins twice as wide

export function element(name, attributes, text) {
  const made = document.createElement(name);
  for (const key in attributes || {}) made.setAttribute(key, attributes[key]);
  if (text !== undefined) made.textContent = text;
  return made;
}

export function shape(name, attributes, text) {
  const made = document.createElementNS(svgSpace, name);
  for (const key in attributes) made.setAttribute(key, attributes[key]);
  if (text !== undefined) made.textContent = text;
  return made;
}

/**
 * Saves `blob` as a file named `name`, by a link of the page's own: nothing goes to a server.
 * @param {string} name
 * @param {Blob} blob
 */
export function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const link = element("a", { href: url, download: name, hidden: "" });
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Milliseconds as shown: whole ones as they are, a median between two to a tenth.
export function ms(value) {
  if (value === null || value === undefined || !isFinite(value)) return "–";
  return (Number.isInteger(value) ? value : value.toFixed(1)) + " ms";
}

export function day(at) {
  const date = new Date(at);
  return isNaN(date.getTime()) ? "" : date.toLocaleDateString(undefined, { day: "numeric", month: "short", year: "numeric" });
}

// A table under a "show" toggle: the chart's numbers for a screen reader, or anyone.
export function tableOf(headings, rows) {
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
export const box = { left: 40, right: 292, top: 8, bottom: 88, width: 300, height: 110 };

export function drawing(label) {
  return shape("svg", { viewBox: "0 0 " + box.width + " " + box.height, role: "img", "aria-label": label });
}

export function axes(svg, low, high, lowText, highText) {
  svg.appendChild(shape("line", { x1: box.left, y1: box.bottom, x2: box.right, y2: box.bottom, stroke: "#4a5440" }));
  svg.appendChild(shape("line", { x1: box.left, y1: box.top, x2: box.left, y2: box.bottom, stroke: "#4a5440" }));
  svg.appendChild(shape("text", { x: box.left - 4, y: box.bottom, "text-anchor": "end" }, low));
  svg.appendChild(shape("text", { x: box.left - 4, y: box.top + 8, "text-anchor": "end" }, high));
  svg.appendChild(shape("text", { x: box.left, y: box.height - 6 }, lowText));
  svg.appendChild(shape("text", { x: box.right, y: box.height - 6, "text-anchor": "end" }, highText));
}

// A chart drawn anew keeps its table open, and the focus on its toggle, as they were.
export function redraw(figure, draw) {
  const open = figure.querySelector("details[open]") !== null;
  const focused = figure.contains(document.activeElement);
  figure.textContent = "";
  draw();
  const details = figure.querySelector("details");
  if (details) details.open = open;
  const toggle = figure.querySelector("summary");
  if (focused && toggle) toggle.focus();
}

// Series averages, oldest first, one point each; a hollow point for a series played partly
// unseen (left out of the best).
export function drawAverages(figure, all) {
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
export function bins(reactions) {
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

// With `median` (ms) a line marks it across the bins, told in the caption and the summary too.
/**
 * @param {HTMLElement} figure
 * @param {number[]} all
 * @param {number | null} [median]
 */
export function drawReactions(figure, all, median = null) {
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
    "; most from " + peak.from + " to " + peak.to + " ms (" + most + ")" +
    (median === null ? "" : "; the median, " + ms(median) + ", marked") + ".";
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
  if (median !== null) {
    const first = counted[0].from;
    const x = box.left + ((box.right - box.left) * (median - first)) / (counted[counted.length - 1].to - first);
    // Dashed over a dark rim, to be seen over the bars as well as between them.
    svg.appendChild(shape("line", {
      x1: x.toFixed(1), y1: box.top, x2: x.toFixed(1), y2: box.bottom, stroke: "#161a14", "stroke-width": 3,
    }));
    svg.appendChild(shape("line", {
      x1: x.toFixed(1), y1: box.top, x2: x.toFixed(1), y2: box.bottom, stroke: "#d8b24a", "stroke-width": 1.5,
      "stroke-dasharray": "4 2", class: "median",
    }));
    // The label on the side with room for it.
    const right = x > (box.left + box.right) / 2;
    svg.appendChild(shape("text", {
      x: (x + (right ? -3 : 3)).toFixed(1), y: box.top + 8, "text-anchor": right ? "end" : "start", class: "median",
    }, "median " + ms(median)));
  }
  figure.appendChild(element("figcaption", {}, "Reactions in each " + step + " ms bin; false starts and escapes apart." +
    (median === null ? "" : " The dashed line marks the median, " + ms(median) + ".")));
  figure.appendChild(svg);
  figure.appendChild(tableOf(["From ms", "To ms", "Reactions"], counted.map(function (b) {
    return [String(b.from), String(b.to), String(b.count)];
  })));
}
