// @ts-check
// The series on their way to a room. Each is kept in the outbox (rooms-db.js, IndexedDB) before it
// is sent, and stays there until the server has answered for it, so that a reload, a closed tab,
// the server or the network gone, or a new build loses none: what waits is sent at the next visit,
// or on the way out where the browser lets a request outlive its page (keepalive). The server
// keeps a series once by its id, so one sent twice (its answer lost, two tabs at once) is no
// double; a Web Lock keeps one sender per browser all the same. Sending waits while a series is
// played: a request's work never falls in a trial.
import * as roomsDb from "./rooms-db.js";

/** @typedef {import("./record.js").RoomSeries} RoomSeries */
/**
 * A series waiting for its room; `refused` is the server's word once it has refused it for good
 * (the room closed or gone, a bad field), after which it is kept but not sent again.
 * @typedef {{ id: string, room: string, series: RoomSeries, queuedAt: string, refused: string | null, status: number | null }} OutboxEntry
 */
/**
 * Where the outbox stands: how many series wait, those refused, and the room the last series went to.
 * @typedef {{ waiting: number, refused: OutboxEntry[], sentTo: string | null }} OutboxStatus
 */

const firstRetry = 1000; // ms before the first retry
const mostRetry = 15000; // ms at most between retries, whatever the backoff
const answerWithin = 20000; // ms before a request that hangs counts as unanswered
const betweenLooks = 300; // ms between looks at whether a series is being played
const keepaliveBytes = 60000; // a browser lets 64 KiB of keepalive bodies be in flight at once
const lockName = "meadow-outbox";
const sentKey = "meadow-outbox-sent"; // localStorage: the room the last series went to

/** @type {Map<string, OutboxEntry>} what the outbox holds, as last read or written here */
const known = new Map();
let stored = true; // IndexedDB takes the outbox; else it lasts as long as the page
let sentTo = readSentTo();
/** @type {(() => boolean)} */
let mayWork = () => true;
/** @type {((room: string, status: number) => void)[]} */
const refusalListeners = [];
/** @type {(() => void)[]} */
const listeners = [];
let retries = 0;
/** @type {ReturnType<typeof setTimeout> | null} */
let timer = null;
let running = false;
let again = false;

function readSentTo() {
  try {
    return localStorage.getItem(sentKey);
  } catch {
    return null;
  }
}

function changed() {
  for (const listener of listeners) {
    try {
      listener();
    } catch (error) {
      console.error(error);
    }
  }
}

/** @param {OutboxEntry} entry */
async function keep(entry) {
  known.set(entry.id, entry);
  if (!stored) return;
  try {
    await roomsDb.put("outbox", entry);
  } catch (error) {
    stored = false; // a private window, say: sent from memory while the page is open
    console.warn("outbox: not kept in storage:", error);
  }
}

/** @param {string} id */
async function forget(id) {
  known.delete(id);
  if (!stored) return;
  try {
    await roomsDb.remove("outbox", id);
  } catch (error) {
    console.warn("outbox: not removed from storage:", error);
  }
}

/** What is kept now, another tab's work included. @returns {Promise<OutboxEntry[]>} */
async function reread() {
  if (stored) {
    try {
      const entries = await roomsDb.all("outbox");
      known.clear();
      for (const entry of entries) known.set(entry.id, entry);
    } catch (error) {
      stored = false;
      console.warn("outbox: storage not readable:", error);
    }
  }
  return [...known.values()].sort((a, b) => (a.queuedAt < b.queuedAt ? -1 : a.queuedAt > b.queuedAt ? 1 : 0));
}

/** @param {string} room */
const seriesUrl = (room) => new URL("api/rooms/" + encodeURIComponent(room) + "/series", document.baseURI).href;

/**
 * The delay before the next try: doubled at each failure up to mostRetry, a random part of it
 * left out (jitter) so that a class's phones do not all come back at the same moment.
 * @returns {number} ms
 */
function backoff() {
  const full = Math.min(mostRetry, firstRetry * 2 ** Math.min(retries, 10));
  ++retries;
  return full * (0.5 + Math.random() / 2);
}

/**
 * A Retry-After header's wait (seconds or an HTTP date), ms, or null.
 * @param {string | null} header
 * @returns {number | null}
 */
function retryAfter(header) {
  if (!header) return null;
  const seconds = Number(header);
  if (isFinite(seconds)) return Math.max(0, seconds * 1000);
  const at = Date.parse(header);
  return isNaN(at) ? null : Math.max(0, at - Date.now());
}

/**
 * One entry sent: "sent" once the server has it (2xx) or holds another with its id (409, which
 * no retry mends), "refused" for any other 4xx, else the ms to wait before trying again.
 * @param {OutboxEntry} entry
 * @returns {Promise<"sent" | { refused: string, status: number } | { wait: number }>}
 */
async function post(entry) {
  let response;
  try {
    response = await fetch(seriesUrl(entry.room), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(entry.series),
      cache: "no-store",
      signal: typeof AbortSignal.timeout === "function" ? AbortSignal.timeout(answerWithin) : undefined,
    });
  } catch {
    return { wait: backoff() }; // no answer: the network or the server gone
  }
  const { status } = response;
  if ((status >= 200 && status < 300) || status === 409) return "sent";
  if (status === 429) return { wait: (retryAfter(response.headers.get("Retry-After")) ?? backoff()) + Math.random() * 1000 };
  if (status >= 400 && status < 500) {
    let said = "";
    try {
      said = String((await response.json()).error || "");
    } catch {
      // no word from the server: its status says enough
    }
    return { refused: said || "refused (HTTP " + status + ")", status };
  }
  return { wait: backoff() };
}

// Waits until no series is being played.
async function between() {
  while (!mayWork()) await new Promise((resolve) => setTimeout(resolve, betweenLooks));
}

/** @param {number} ms */
function later(ms) {
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    send();
  }, ms);
}

// Sends what waits, oldest first, until all is sent or one must wait; the lock, where there is
// one, makes another tab's sender wait for this one and then find what this one sent gone.
async function sendAll() {
  for (;;) {
    await between();
    const waiting = (await reread()).filter((entry) => entry.refused === null);
    sentTo = readSentTo() ?? sentTo; // another tab's sending counts too
    changed();
    if (waiting.length === 0) return;
    const entry = waiting[0];
    const outcome = await post(entry);
    if (outcome === "sent") {
      retries = 0;
      await forget(entry.id);
      sentTo = entry.room;
      try {
        localStorage.setItem(sentKey, entry.room);
      } catch {
        // kept for this visit only
      }
      changed();
    } else if ("refused" in outcome) {
      // Kept with the server's word, shown once in the panel, never sent again.
      await keep({ ...entry, refused: outcome.refused, status: outcome.status });
      for (const listener of refusalListeners) listener(entry.room, outcome.status);
      changed();
    } else {
      later(outcome.wait);
      return;
    }
  }
}

// Starts a sender unless one runs; one asked for while it runs goes round once more.
async function send() {
  if (running) {
    again = true;
    return;
  }
  running = true;
  try {
    do {
      again = false;
      if (timer !== null) {
        clearTimeout(timer);
        timer = null;
      }
      if (typeof navigator !== "undefined" && navigator.locks) await navigator.locks.request(lockName, sendAll);
      else await sendAll();
    } while (again);
  } catch (error) {
    console.warn("outbox:", error);
    later(backoff());
  } finally {
    running = false;
  }
}

// On the way out, what waits goes once more where the browser lets the request outlive the
// page; whatever comes of it, the entry stays until a sender sees the server's answer.
function sendOnLeaving() {
  let bytes = 0;
  for (const entry of known.values()) {
    if (entry.refused !== null) continue;
    const body = JSON.stringify(entry.series);
    bytes += body.length * 3; // UTF-8 at worst
    if (bytes > keepaliveBytes) break;
    try {
      fetch(seriesUrl(entry.room), {
        method: "POST", headers: { "Content-Type": "application/json" }, body, keepalive: true,
      }).catch(() => {});
    } catch {
      return; // no keepalive here: the next visit sends it
    }
  }
}

/**
 * Starts sending, now and whenever there is reason to; `mayWorkNow` tells when no series is being
 * played.
 * @param {() => boolean} mayWorkNow
 */
export function startSending(mayWorkNow) {
  mayWork = mayWorkNow;
  addEventListener("online", () => {
    retries = 0;
    send();
  });
  addEventListener("pagehide", sendOnLeaving);
  send();
}

/**
 * Queues `series` for `room` and sends it as soon as may be; resolves once it is kept.
 * @param {string} room
 * @param {RoomSeries} series
 * @returns {Promise<void>}
 */
export async function queue(room, series) {
  await keep({ id: series.id, room, series, queuedAt: new Date().toISOString(), refused: null, status: null });
  changed();
  retries = 0;
  send();
}

export const outbox = {
  /** @returns {OutboxStatus} */
  status() {
    const entries = [...known.values()];
    return {
      waiting: entries.filter((entry) => entry.refused === null).length,
      refused: entries.filter((entry) => entry.refused !== null),
      sentTo,
    };
  },
  /** @param {() => void} listener */
  onChange(listener) {
    listeners.push(listener);
  },
  /**
   * Told when the server refuses a series for good, with its room and status (404: no such room,
   * 410: closed).
   * @param {(room: string, status: number) => void} listener
   */
  onRefused(listener) {
    refusalListeners.push(listener);
  },
};
