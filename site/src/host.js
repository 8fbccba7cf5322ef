// @ts-check
// The host's view of a room (host.html?room=CODE), its one entry: the room's code and join link,
// its players' figures, every reaction in a histogram with the room's median, false starts and
// escapes apart, each series as it comes (host-client.js's live feed), and the host's controls:
// take out a series or a player's, close or delete the room, download its CSV or JSON. The host
// key comes from the host link's fragment (#host=KEY, kept in this browser and then taken out of
// the address bar) or from the rooms this browser hosts (rooms-db.js); it goes nowhere but the
// Authorization header of this page's requests.
import { fitBoard, onBoard, showBoard } from "./board.js";
import { download as save, drawReactions, element, ms, redraw } from "./charts.js";
import { followRoom, roomApi, SeriesSet } from "./host-client.js";
import { median } from "./median.js";
import { qrPicture } from "./qr.js";
import { roomCodeOf } from "./room-code.js";
import { hostedRooms } from "./rooms-db.js";
import { stats } from "./stats.js";

/** @typedef {import("./host-client.js").RoomSeries} RoomSeries */

/** @param {string} id @returns {any} one of host.html's elements */
const byId = (id) => document.getElementById(id);

const anonymous = "Anonymous player";
const shown = new SeriesSet();
/** @type {ReturnType<typeof roomApi> | null} */
let api = null;
/** @type {ReturnType<typeof followRoom> | null} */
let feed = null;
let code = "";
let gone = false; // the room deleted: nothing more to do

/** @param {string} text the room's state, in a line */
function state(text, trouble = false) {
  const line = byId("room-state");
  line.textContent = text;
  line.classList.toggle("trouble", trouble);
}

/** @param {string} text what went wrong with the host's last request, or "" */
function fault(text) {
  byId("host-error").textContent = text;
}

// The news a screen reader hears, short: one series, or how many came together.
let newsCount = 0;
/** @type {ReturnType<typeof setTimeout> | null} */
let newsQuiet = null;
/** @param {RoomSeries} series */
function tellNews(series) {
  ++newsCount;
  byId("host-news").textContent = newsCount === 1
    ? "New series: " + (series.player || anonymous) + ", average " + ms(series.average) + "."
    : newsCount + " new series; the last " + (series.player || anonymous) + "'s, " + ms(series.average) + ".";
  if (newsQuiet) clearTimeout(newsQuiet);
  newsQuiet = setTimeout(() => (newsCount = 0), 3000);
}

/**
 * A series as the page's figures (stats.js) take one.
 * @param {RoomSeries} series
 */
function asRecord(series) {
  const trials = series.trials.map((trial) => ({ result: trial.result_ms, kind: trial.kind }));
  return /** @type {any} */ ({
    trials, average: series.average, at: series.date_time,
    median: median(trials.map((trial) => trial.result)),
    flagged: series.trials.some((trial) => trial.hidden_or_lost_focus),
  });
}

/** A player's name as text, told apart from the page's own words; an empty one in plain words. */
function nameCell(player) {
  const cell = element("td", { class: player ? "name" : "name anonymous" });
  cell.appendChild(element("bdi", {}, player || anonymous));
  return cell;
}

/** @param {string} text @param {string} label @param {() => void} action */
function button(text, label, action) {
  const made = element("button", { type: "button", "aria-label": label }, text);
  made.addEventListener("click", action);
  return made;
}

const kindWords = { "false start": "false start", escape: "escape" };
/** @param {RoomSeries} series */
const resultsText = (series) =>
  series.trials.map((trial) => kindWords[trial.kind] || String(trial.result_ms)).join(", ");

function time(at) {
  const date = new Date(at);
  return isNaN(date.getTime()) ? "" : date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit" });
}

function render() {
  const all = shown.list();
  /** @type {Map<string, RoomSeries[]>} */
  const players = new Map();
  for (const series of all) {
    if (!players.has(series.player)) players.set(series.player, []);
    players.get(series.player).push(series);
  }

  const playerRows = byId("players").tBodies[0];
  playerRows.textContent = "";
  for (const [player, theirs] of players) {
    const figures = stats(theirs.map(asRecord));
    const row = playerRows.insertRow();
    row.appendChild(nameCell(player));
    row.appendChild(element("td", {}, String(theirs.length)));
    row.appendChild(element("td", {}, ms(figures.bestAverage)));
    row.appendChild(element("td", {}, ms(median(figures.reactions))));
    const take = element("td", { class: "not-on-board" });
    take.appendChild(button("Take out", "Take out every series of " + (player || "the anonymous players"),
      () => takeOutPlayer(player)));
    row.appendChild(take);
  }
  byId("players").hidden = players.size === 0;
  byId("players-empty").hidden = players.size > 0;

  const room = stats(all.map(asRecord));
  redraw(byId("room-reactions"), () => {
    drawReactions(byId("room-reactions"), room.reactions, median(room.reactions));
  });
  byId("room-false-starts").textContent = String(room.falseStarts);
  byId("room-escapes").textContent = String(room.escapes);

  const seriesRows = byId("series").tBodies[0];
  seriesRows.textContent = "";
  all.forEach((series, i) => {
    const row = seriesRows.insertRow();
    row.dataset.id = series.id;
    row.appendChild(element("td", {}, String(i + 1)));
    row.appendChild(nameCell(series.player));
    row.appendChild(element("td", {}, resultsText(series)));
    row.appendChild(element("td", {}, ms(series.average)));
    row.appendChild(element("td", {}, time(series.received_at)));
    const take = element("td");
    take.appendChild(button("Take out", "Take out series " + (i + 1) + ", " + (series.player || anonymous) + "'s",
      () => takeOut(series.id)));
    row.appendChild(take);
  });
  byId("series").hidden = all.length === 0;
  controls();
  if (onBoard()) fitBoard();
}

let open = true;
let asking = false;
function controls() {
  const usable = api !== null && !gone;
  const hasSeries = shown.list().length > 0;
  byId("download-csv").disabled = !usable;
  byId("download-json").disabled = !usable;
  byId("close-room").disabled = !usable || !open || asking;
  byId("delete-room").disabled = !usable || asking;
  byId("board-mode").disabled = code === "";
  for (const take of document.querySelectorAll("#players td button, #series td button")) {
    /** @type {HTMLButtonElement} */ (take).disabled = !usable || asking || !hasSeries;
  }
}

/**
 * Asks in the page (never window.confirm, which stops the page and its feed): resolves whether
 * the host said yes.
 * @param {string} question @param {string} yes @param {string} no
 * @returns {Promise<boolean>}
 */
function ask(question, yes, no) {
  const group = byId("ask");
  byId("ask-question").textContent = question;
  byId("ask-yes").textContent = yes;
  byId("ask-no").textContent = no;
  const back = /** @type {HTMLButtonElement | null} */ (document.activeElement);
  group.hidden = false;
  asking = true;
  controls();
  byId("ask-no").focus();
  return new Promise((resolve) => {
    const answer = (/** @type {boolean} */ said) => () => {
      byId("ask-yes").onclick = byId("ask-no").onclick = null;
      group.hidden = true;
      asking = false;
      controls();
      if (back && document.contains(back) && !back.disabled) back.focus();
      resolve(said);
    };
    byId("ask-yes").onclick = answer(true);
    byId("ask-no").onclick = answer(false);
  });
}

/** @param {unknown} error @param {string} what */
function failed(error, what) {
  fault(what + ": " + (error instanceof Error ? error.message : String(error)) + ".");
}

/** @param {string} id */
async function takeOut(id) {
  fault("");
  try {
    await api.removeSeries(id);
    shown.remove(id);
    render();
    byId("series-heading").focus();
  } catch (error) {
    failed(error, "The series was not taken out");
  }
}

/** @param {string} player */
async function takeOutPlayer(player) {
  const theirs = shown.list().filter((series) => series.player === player);
  const who = player ? player + "'s " : "the anonymous players' ";
  const count = theirs.length === 1 ? "series" : theirs.length + " series";
  if (!(await ask("Take out " + who + count + "? They are deleted from the room.", "Yes, take them out", "No, keep them"))) return;
  fault("");
  try {
    for (const series of theirs) {
      await api.removeSeries(series.id);
      shown.remove(series.id);
    }
  } catch (error) {
    failed(error, "Not every series was taken out");
  }
  render();
  byId("players-heading").focus();
}

/** @param {"csv" | "json"} kind */
async function download(kind) {
  fault("");
  try {
    // The key went in the request's header, never into the saved file's URL.
    save("meadow-room-" + code + "-" + new Date().toISOString().slice(0, 10) + "." + kind, await api.exported(kind));
  } catch (error) {
    failed(error, "The " + kind.toUpperCase() + " did not download");
  }
}

function showOpen() {
  state(open ? "Open: players may join and send their series." : "Closed: the room takes no more series; what is in it stays.");
  controls();
}

async function closeRoom() {
  if (!(await ask("Close room " + code + "? Players can no longer send series to it; what is in it stays.",
    "Yes, close it", "No, keep it open"))) return;
  fault("");
  try {
    open = (await api.close()).open;
    showOpen();
  } catch (error) {
    failed(error, "The room was not closed");
  }
}

function deleted(text) {
  gone = true;
  feed?.stop();
  hostedRooms.forget(code).catch(() => {});
  shown.reset([], []);
  render();
  state(text, true);
}

async function deleteRoom() {
  if (!(await ask("Delete room " + code + " and every series in it? This cannot be undone.",
    "Yes, delete it all", "No, keep it"))) return;
  fault("");
  try {
    await api.remove();
    deleted("Room " + code + " is deleted, with every series in it.");
  } catch (error) {
    failed(error, "The room was not deleted");
  }
}

/** @param {import("./host-client.js").FeedState} feedState */
function onFeedState(feedState) {
  if (gone) return;
  switch (feedState.state) {
  case "connecting":
    state("Connecting…");
    break;
  case "live":
    showOpen();
    break;
  case "waiting":
    state("Connection lost: trying again in " + Math.max(1, Math.round(feedState.retryMs / 1000)) + " s. What came meanwhile will show.", true);
    break;
  case "refused":
    state("The server refused this page's host key for room " + code + ": open the room's host link again.", true);
    api = null;
    controls();
    break;
  case "missing":
    deleted("There is no room " + code + ": it was deleted, or it expired.");
    break;
  case "deleted":
    deleted("Room " + code + " has been deleted, with every series in it.");
    break;
  }
}

// Without a key: say so, and list the rooms this browser hosts.
async function needKey(why) {
  byId("no-key").hidden = false;
  if (why) byId("no-key-why").textContent = why;
  state("");
  controls();
  try {
    const rooms = await hostedRooms.all();
    for (const room of rooms) {
      const item = byId("hosted").appendChild(element("li"));
      item.appendChild(element("a", { href: "host.html?room=" + encodeURIComponent(room.code) },
        room.code + (room.title ? ": " : "")));
      if (room.title) item.lastChild.appendChild(element("bdi", {}, room.title));
    }
  } catch {
    // no rooms kept here: the message says what to do
  }
}

/** @returns {Promise<string | null>} the host key, kept from the link's fragment or in this browser */
async function hostKey() {
  const fragment = new URLSearchParams(location.hash.slice(1)).get("host");
  if (fragment !== null) {
    // Out of the address bar and history at once, before anything else can read or share it.
    history.replaceState(history.state, "", location.pathname + location.search);
    try {
      const kept = await hostedRooms.get(code);
      await hostedRooms.keep({
        code, hostKey: fragment, title: kept?.title ?? "", createdAt: kept?.createdAt ?? new Date().toISOString(),
      });
    } catch {
      // a browser that keeps nothing: this visit has the key all the same
    }
    return fragment;
  }
  try {
    return (await hostedRooms.get(code))?.hostKey ?? null;
  } catch {
    return null;
  }
}

async function start() {
  const asked = new URLSearchParams(location.search).get("room");
  code = roomCodeOf(asked) || "";
  if (!code) {
    byId("room-code").textContent = "–";
    return needKey(asked ? "“" + asked + "” is no room code: a code has six letters and digits." : null);
  }
  byId("room-code").textContent = code;
  document.title = "Meadow: room " + code;
  const join = new URL("./?room=" + code, location.href).href;
  byId("join-link").href = join;
  byId("join-link").textContent = join;
  // Without it, the link and the code do as well.
  qrPicture(join).then((picture) => byId("qr").append(picture), () => {});
  const key = await hostKey();
  api = roomApi(location.href, code, key);
  try {
    const room = await api.room();
    if (room.title) byId("room-title").textContent = room.title;
    open = room.open;
  } catch (error) {
    // The feed tells a missing room or a lost connection in its own words.
  }
  if (key === null) {
    api = null;
    return needKey("This browser holds no host key for room " + code + ". Open the room's host link, the one " +
      "that ends in #host= followed by the key, to see its series here.");
  }
  render();
  feed = followRoom(api, {
    onAll(exported, streamed) {
      shown.reset(exported, streamed);
      render();
    },
    onSeries(series) {
      if (!shown.add(series)) return;
      render();
      tellNews(series);
    },
    onState: onFeedState,
  });
}

byId("board-mode").addEventListener("click", () => showBoard(true));
byId("leave-board").addEventListener("click", () => showBoard(false));
byId("download-csv").addEventListener("click", () => download("csv"));
byId("download-json").addEventListener("click", () => download("json"));
byId("close-room").addEventListener("click", closeRoom);
byId("delete-room").addEventListener("click", deleteRoom);
for (const id of ["players-heading", "series-heading"]) byId(id).tabIndex = -1;
start();
