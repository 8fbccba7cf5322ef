// @ts-check
// The host's side of a room's API (the server's /api/rooms): requests that carry the host key in
// the Authorization header and nowhere else, and the room's live feed. EventSource sends no
// header, so the event stream is read with fetch and parsed here (eventParser). Each connection
// opens the stream first and then loads the room's export, so that a series stored in between is
// in one or the other, never in neither; the two are merged by series id (SeriesSet).
// No DOM here: node's tests import it as it is.

/**
 * A trial as the room's server gives it.
 * @typedef {{ result_ms: number, kind: string, input: string, hidden_or_lost_focus: boolean }} RoomTrial
 */
/**
 * A series as the host's view shows it: an event's data, or a series gathered from the export.
 * @typedef {object} RoomSeries
 * @property {string} id
 * @property {string} player
 * @property {RoomTrial[]} trials
 * @property {number} average as the score screen showed it
 * @property {string} date_time
 * @property {string} received_at
 */
/** @typedef {{ type: string, data: string, id: string }} ServerEvent */

/**
 * A parser of a text/event-stream as the HTML standard reads one: `feed` it the text as it comes,
 * in chunks cut anywhere; each event is handed to `onEvent` at the blank line that ends it.
 * Comments (": keep-alive") and events without data are dropped, as a browser drops them.
 * @param {(event: ServerEvent) => void} onEvent
 * @returns {{ feed: (text: string) => void, end: () => void }}
 */
export function eventParser(onEvent) {
  let pending = "";
  let started = false;
  let type = "";
  let id = "";
  /** @type {string[] | null} */
  let data = null;

  /** @param {string} line */
  function take(line) {
    if (line === "") {
      if (data !== null) onEvent({ type: type || "message", data: data.join("\n"), id });
      type = "";
      data = null;
      return;
    }
    if (line.startsWith(":")) return;
    const colon = line.indexOf(":");
    const name = colon === -1 ? line : line.slice(0, colon);
    let value = colon === -1 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    if (name === "event") type = value;
    else if (name === "data") (data ??= []).push(value);
    else if (name === "id" && !value.includes("\0")) id = value;
  }

  /** @param {boolean} last the stream has ended: a CR at the end is a line's end */
  function lines(last) {
    for (;;) {
      const at = pending.search(/[\r\n]/);
      if (at === -1) return;
      // A CR at the end of a chunk may be the first half of a CRLF.
      if (pending[at] === "\r" && at === pending.length - 1 && !last) return;
      const width = pending[at] === "\r" && pending[at + 1] === "\n" ? 2 : 1;
      take(pending.slice(0, at));
      pending = pending.slice(at + width);
    }
  }

  return {
    feed(text) {
      pending += text;
      if (!started && pending.length > 0) {
        started = true;
        if (pending.charCodeAt(0) === 0xfeff) pending = pending.slice(1);
      }
      lines(false);
    },
    // An event not ended by a blank line when the stream ends is dropped, as the standard says.
    end() {
      lines(true);
      pending = "";
    },
  };
}

/**
 * The room's export (trials.json's rows, one per trial, in the order received) as its series.
 * @param {readonly Record<string, any>[]} rows
 * @returns {RoomSeries[]}
 */
export function seriesFromRows(rows) {
  /** @type {Map<string, RoomSeries & { numbered: RoomTrial[] }>} */
  const byId = new Map();
  for (const row of rows) {
    let series = byId.get(row.series_id);
    if (!series) {
      series = {
        id: row.series_id, player: row.player, trials: [], numbered: [], average: 0,
        date_time: row.date_time, received_at: row.received_at,
      };
      byId.set(row.series_id, series);
    }
    series.numbered[row.trial - 1] = {
      result_ms: row.result_ms, kind: row.kind, input: row.input, hidden_or_lost_focus: row.hidden_or_lost_focus,
    };
  }
  return Array.from(byId.values(), ({ numbered, ...series }) => {
    const trials = numbered.filter(Boolean);
    // As the server and the score screen work it out: the sum of the five over five, truncated.
    const average = Math.floor(trials.reduce((sum, trial) => sum + trial.result_ms, 0) / 5);
    return { ...series, trials, average };
  });
}

/**
 * The series shown, by id, in the order they came: each at most once.
 */
export class SeriesSet {
  constructor() {
    /** @type {Map<string, RoomSeries>} */
    this.byId = new Map();
  }

  /**
   * Adds `series` unless one of its id is shown; whether it was added.
   * @param {RoomSeries} series
   */
  add(series) {
    if (this.byId.has(series.id)) return false;
    this.byId.set(series.id, series);
    return true;
  }

  /**
   * From now on, what a connection found: the export, then what the stream brought meanwhile that
   * the export lacks. A series shown before and in neither was taken out elsewhere: it goes.
   * @param {readonly RoomSeries[]} exported
   * @param {readonly RoomSeries[]} streamed
   */
  reset(exported, streamed) {
    this.byId.clear();
    for (const series of exported) this.add(series);
    for (const series of streamed) this.add(series);
  }

  /** @param {string} id */
  remove(id) {
    return this.byId.delete(id);
  }

  /** @returns {RoomSeries[]} in the order they came */
  list() {
    return Array.from(this.byId.values());
  }
}

/**
 * The wait before connection attempt `attempt` (0 the first after a drop), ms: doubling from half
 * a second up to 15 s, each drawn between half and all of it, so that a classroom's hosts do not
 * all come back at the same moment.
 * @param {number} attempt
 * @param {number} [random] in [0, 1)
 */
export function backoff(attempt, random = Math.random()) {
  return Math.min(15000, 500 * 2 ** Math.min(attempt, 10)) * (0.5 + random / 2);
}

/** @param {number} ms */
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** An answer other than the one asked for, with the server's own words. */
export class ApiError extends Error {
  /** @param {number} status @param {string} message */
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

/** @param {Response} response */
async function failure(response) {
  let message = "the server answered " + response.status;
  try {
    const body = await response.json();
    if (body && typeof body.error === "string") message = body.error;
  } catch {
    // not JSON: the status says it
  }
  return new ApiError(response.status, message);
}

/**
 * The API of room `code` as its host calls it, from the origin `base` (the page's own).
 * @param {string} base
 * @param {string} code
 * @param {string | null} hostKey
 */
export function roomApi(base, code, hostKey) {
  const url = (path) => new URL("/api/rooms/" + encodeURIComponent(code) + path, base).href;
  /** @returns {Record<string, string>} */
  const headers = () => (hostKey === null ? {} : { Authorization: "Bearer " + hostKey });
  /**
   * @param {string} path
   * @param {RequestInit} [init]
   */
  async function ask(path, init = {}) {
    const response = await fetch(url(path), { cache: "no-store", ...init, headers: { ...headers(), ...init.headers } });
    if (!response.ok) throw await failure(response);
    return response;
  }
  return {
    /** @returns {Promise<{ code: string, title: string, open: boolean }>} anyone may ask */
    room: async () => (await ask("")).json(),
    /** @returns {Promise<Record<string, any>[]>} */
    rows: async () => (await ask("/trials.json")).json(),
    /** @param {"csv" | "json"} kind */
    exported: async (kind) => (await ask("/trials." + kind)).blob(),
    close: async () => (await ask("/close", { method: "POST" })).json(),
    remove: async () => {
      await ask("", { method: "DELETE" });
    },
    /** @param {string} id resolves whether it was there */
    removeSeries: async (id) => {
      try {
        await ask("/series/" + encodeURIComponent(id), { method: "DELETE" });
        return true;
      } catch (error) {
        if (error instanceof ApiError && error.status === 404) return false;
        throw error;
      }
    },
    /** @param {AbortSignal} signal */
    events: (signal) => ask("/events", { signal, headers: { Accept: "text/event-stream" } }),
  };
}

/**
 * What the feed is doing: "connecting" (the first time), "live", "waiting" (a drop; `retryMs` till
 * the next attempt), or for good "refused" (the key, 401 or 403), "missing" (no such room) or
 * "deleted" (the room gone after the feed had shown it: its stream ends with it).
 * @typedef {{ state: "connecting" | "live" | "waiting" | "refused" | "missing" | "deleted", retryMs?: number, message?: string }} FeedState
 */

/**
 * Follows room `code`'s series until stopped or the room is gone: `onAll` at each (re)connection
 * with the export and what the stream brought while it loaded (SeriesSet's reset), `onSeries`
 * with each one stored after, `onState` at each change.
 * @param {ReturnType<typeof roomApi>} api
 * @param {{ onAll: (exported: RoomSeries[], streamed: RoomSeries[]) => void, onSeries: (series: RoomSeries) => void, onState: (state: FeedState) => void }} handlers
 * @param {{ silenceMs?: number, openingMs?: number }} [options] a stream with nothing for
 *   `silenceMs` is taken for dead (the server sends a keep-alive every 15 s at most); one not open
 *   after `openingMs` has the export shown while it opens
 */
export function followRoom(api, handlers, { silenceMs = 45000, openingMs = 1000 } = {}) {
  let stopped = false;
  let seenLive = false;
  let attempt = 0;
  /** @type {AbortController | null} */
  let current = null;
  /** @type {ReturnType<typeof setTimeout> | null} */
  let waiting = null;

  const finish = (/** @type {FeedState} */ state) => {
    stopped = true;
    handlers.onState(state);
  };
  const live = () => {
    seenLive = true;
    handlers.onState({ state: "live" });
  };

  // A dead end for good (a refused key, a room gone), or a drop to come back from.
  /** @param {unknown} error */
  function failed(error) {
    if (stopped) return;
    if (error instanceof ApiError && (error.status === 401 || error.status === 403)) {
      return finish({ state: "refused", message: error.message });
    }
    // A room seen before and gone now was deleted (its stream may end before the page reads it).
    if (error instanceof ApiError && error.status === 404) {
      return finish({ state: seenLive ? "deleted" : "missing", message: error.message });
    }
    const retryMs = Math.round(backoff(attempt++));
    handlers.onState({ state: "waiting", retryMs });
    waiting = setTimeout(() => {
      waiting = null;
      connect();
    }, retryMs);
  }

  async function connect() {
    if (stopped) return;
    const controller = new AbortController();
    current = controller;
    /** @type {RoomSeries[] | null} the series streamed before the export came, or null after */
    let early = [];
    /** @type {Promise<void>} */
    let reading;
    try {
      const opening = api.events(controller.signal);
      // An answer that never comes (a connection lost on the way) is a drop like any other.
      const unanswered = setTimeout(() => controller.abort(), silenceMs);
      opening.then(() => clearTimeout(unanswered), () => clearTimeout(unanswered));
      // Firefox hands over the stream's answer only with its first bytes, which may be a keep-alive
      // 15 s on: meanwhile the room's series are shown from an export read at once, and read again
      // once the stream is open, which alone makes sure that nothing falls between the two.
      const soon = await Promise.race([opening.then(() => true, () => true), pause(openingMs).then(() => false)]);
      if (!soon) {
        const now = seriesFromRows(await api.rows());
        if (stopped || controller.signal.aborted) return;
        handlers.onAll(now, []);
        live();
      }
      const response = await opening;
      reading = read(/** @type {ReadableStream<Uint8Array>} */ (response.body), controller, (series) => {
        if (early) early.push(series);
        else handlers.onSeries(series);
      });
      // Read at once, so that nothing waits in the socket; a failure here is seen below.
      reading.catch(() => {});
      const exported = seriesFromRows(await api.rows());
      if (stopped || controller.signal.aborted) return;
      handlers.onAll(exported, early);
      early = null;
      attempt = 0;
      live();
      await reading;
    } catch (error) {
      controller.abort();
      if (controller === current) failed(error);
      return;
    }
    if (stopped || controller !== current) return;
    // The stream ended in order: the room deleted, or the server going away.
    try {
      await api.room();
    } catch (error) {
      return failed(error);
    }
    failed(new Error("the stream ended"));
  }

  /**
   * @param {ReadableStream<Uint8Array>} body
   * @param {AbortController} controller
   * @param {(series: RoomSeries) => void} onSeries
   */
  async function read(body, controller, onSeries) {
    const reader = body.getReader();
    const decoder = new TextDecoder();
    const parser = eventParser((event) => {
      if (event.type !== "series") return;
      let series;
      try {
        series = JSON.parse(event.data);
      } catch {
        return; // not one the page can show
      }
      if (series && typeof series.id === "string" && Array.isArray(series.trials)) onSeries(series);
    });
    /** @type {ReturnType<typeof setTimeout> | null} */
    let silence = null;
    const listen = () => {
      if (silence) clearTimeout(silence);
      silence = setTimeout(() => controller.abort(), silenceMs);
    };
    try {
      listen();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        listen();
        parser.feed(decoder.decode(value, { stream: true }));
      }
      parser.feed(decoder.decode());
      parser.end();
    } finally {
      if (silence) clearTimeout(silence);
    }
  }

  // Back online: no need to wait out the backoff.
  const online = () => {
    if (waiting === null) return;
    clearTimeout(waiting);
    waiting = null;
    connect();
  };
  if (typeof addEventListener === "function") addEventListener("online", online);

  handlers.onState({ state: "connecting" });
  connect();
  return {
    stop() {
      stopped = true;
      if (waiting !== null) clearTimeout(waiting);
      current?.abort();
      if (typeof removeEventListener === "function") removeEventListener("online", online);
    },
  };
}
