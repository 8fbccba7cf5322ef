// @ts-check
// Every finished series kept on this device (store.js), with what it was played on (probes.js),
// and the numbers the results panel shows (stats.js) and the CSV and JSON exports (export.js).
// The desktop game keeps nothing.
import { version } from "./build-info.js";
import { csv, json } from "./export.js";
import { thisBrowser } from "./probes.js";
import { recordOf } from "./record.js";
import { stats } from "./stats.js";
import * as store from "./store.js";

/** @typedef {import("./record.js").SeriesRecord} SeriesRecord */
/** @typedef {import("./stats.js").Stats} Stats */
/** @typedef {{ kept: boolean, persistent: boolean | null, message: string | null }} Status */

const cannotKeep = "Results cannot be kept on this device";
const played = thisBrowser();

/** @type {{ key: IDBValidKey | null, record: SeriesRecord }[]} oldest first; key null for a series kept only until the page closes */
let records = [];
/** @type {{ key: IDBValidKey, reason: string }[]} */
const setAside = [];
/** @type {Status} */
const status = { kept: false, persistent: null, message: null };
/** @type {(() => void)[]} */
let listeners = [];

function changed() {
  for (const listener of listeners) {
    try {
      listener();
    } catch (error) {
      console.error(error);
    }
  }
}

/** @param {string} why */
function refuse(why) {
  status.kept = false;
  status.message = cannotKeep + ": " + why;
}

/** @param {any} error @returns {string} */
function reasonOf(error) {
  const name = error && error.name;
  if (name === "QuotaExceededError") return "its storage is full.";
  if (name === "SecurityError" || name === "InvalidStateError") {
    return "the browser does not let this page store anything (as in a private window).";
  }
  return "the browser's storage failed (" + (name || String(error)) + ").";
}

/** @returns {Promise<void>} */
async function loadAll() {
  let missing;
  try {
    missing = typeof indexedDB === "undefined" || !indexedDB;
  } catch (error) {
    refuse(reasonOf(error));
    return;
  }
  if (missing) {
    refuse("this browser has no storage for them.");
    return;
  }
  try {
    for (const entry of await store.readAll()) {
      if (entry.problem) setAside.push({ key: entry.key, reason: entry.problem });
      else records.push({ key: entry.key, record: entry.value });
    }
    status.kept = true;
  } catch (error) {
    refuse(reasonOf(error));
  }
}

const ready = loadAll();
// Adds and clears one after another, after the load.
/** @type {Promise<unknown>} */
let queue = ready.then(() => {
  changed();
  // What the browser grants now; it is asked at the first series kept (add).
  if (status.kept && typeof navigator !== "undefined" && navigator.storage && navigator.storage.persisted) {
    navigator.storage.persisted().then((persistent) => {
      if (status.persistent === null) status.persistent = persistent;
    }, () => {});
  }
});

// Asks the browser to keep the page's storage when space runs short (some ask the player);
// nothing waits for the answer.
let asked = false;
function askToPersist() {
  if (asked || status.persistent === true) return;
  asked = true;
  if (typeof navigator === "undefined" || !navigator.storage || !navigator.storage.persist) return;
  navigator.storage.persist().then((persistent) => {
    status.persistent = persistent;
    changed();
  }, () => {});
}

/**
 * Keeps a series as the game hands it over; resolves with its record, or null when it is none.
 * @param {unknown} series
 * @returns {Promise<SeriesRecord | null>}
 */
function add(series) {
  const record = recordOf(series, played, version);
  if (!record) {
    console.warn("history: not a series, not kept:", series);
    return queue.then(() => null);
  }
  const done = queue.then(async () => {
    /** @type {IDBValidKey | null} */
    let key = null;
    if (status.kept) {
      try {
        key = await store.put(record);
        askToPersist();
      } catch (error) {
        // Shown this session all the same; the message says why it will not last.
        refuse(reasonOf(error));
      }
    }
    records.push({ key, record });
    changed();
    return record;
  });
  queue = done;
  return done;
}

/**
 * Deletes the records this page reads; those set aside stay for a build that can read them.
 * @returns {Promise<void>}
 */
function clear() {
  const done = queue.then(async () => {
    const keys = /** @type {IDBValidKey[]} */ (records.map((entry) => entry.key).filter((key) => key !== null));
    try {
      if (status.kept && keys.length > 0) await store.remove(keys);
      records = [];
    } catch (error) {
      console.warn("history: clearing failed:", error);
    }
    changed();
  });
  queue = done;
  return done;
}

const kept = () => records.map((entry) => entry.record);

/** The page's history, as the panel, the page and the tests read it. */
export const history = {
  ready,
  /** @returns {SeriesRecord[]} copies, oldest first */
  records: () => kept().map((record) => JSON.parse(JSON.stringify(record))),
  /** @returns {{ key: IDBValidKey, reason: string }[]} */
  setAside: () => setAside.map((entry) => ({ key: entry.key, reason: entry.reason })),
  /** @returns {Status} */
  status: () => ({ kept: status.kept, persistent: status.persistent, message: status.message }),
  add,
  clear,
  /** @returns {Stats} */
  stats: () => stats(kept()),
  csv: () => csv(kept()),
  json: () => json(kept()),
  /**
   * Called after each add and clear, once the records are loaded, and when the browser answers
   * whether it keeps them; returns a function that stops it.
   * @param {() => void} listener
   * @returns {() => void}
   */
  onChange(listener) {
    listeners.push(listener);
    return () => {
      listeners = listeners.filter((other) => other !== listener);
    };
  },
};

/** @typedef {typeof history} History */
