// @ts-check
// What a record says about the browser it was played in: its name, whether its timer is at full
// precision (the page cross-origin isolated) and the timer's smallest step.

/** @type {[RegExp, string][]} */
const known = [
  [/Edg(?:e|A|iOS)?\/(\d+)/, "Edge"],
  [/OPR\/(\d+)/, "Opera"],
  [/SamsungBrowser\/(\d+)/, "Samsung Internet"],
  [/FxiOS\/(\d+)/, "Firefox"],
  [/CriOS\/(\d+)/, "Chrome"],
  [/Firefox\/(\d+)/, "Firefox"],
  [/(?:HeadlessChrome|Chrome|Chromium)\/(\d+)/, "Chrome"],
  [/Version\/(\d+)[.\d]* (?:Mobile\/\S+ )?Safari\//, "Safari"],
];

/**
 * The browser's name and major version from its user agent, as "Chrome 120" or "Firefox 115"; the
 * string comes from outside, so it is cut short.
 * @param {string} agent
 * @returns {string}
 */
export function browserName(agent) {
  for (const [pattern, name] of known) {
    const match = pattern.exec(agent || "");
    if (match) return name + " " + match[1];
  }
  return agent ? String(agent).slice(0, 60) : "unknown";
}

/**
 * The smallest step `now` (performance.now) takes, ms, measured over a few steps and at most
 * 50 ms: 0.005 where the page is cross-origin isolated in Chromium, 0.1 or 1 where not, 16.7 in a
 * Firefox that reduces its precision. Null when the clock does not move at all.
 * @param {() => number} now
 * @returns {number | null}
 */
export function timerStep(now) {
  let least = Infinity;
  let last = now();
  let steps = 0;
  const until = Date.now() + 50;
  while (steps < 8 && Date.now() < until) {
    const next = now();
    if (next !== last) {
      least = Math.min(least, next - last);
      last = next;
      ++steps;
    }
  }
  return steps === 0 ? null : Number(least.toPrecision(3));
}

/** @typedef {{ browser: string, precision: "isolated" | "not isolated", timerStepMs: number | null }} Played */

/**
 * This browser, as each record names it.
 * @returns {Played}
 */
export function thisBrowser() {
  return {
    browser: browserName(typeof navigator !== "undefined" ? navigator.userAgent : ""),
    precision: typeof crossOriginIsolated !== "undefined" && crossOriginIsolated === true ? "isolated" : "not isolated",
    timerStepMs: typeof performance !== "undefined" ? timerStep(() => performance.now()) : null,
  };
}
