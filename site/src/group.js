// @ts-check
// Playing with a group, in the results panel (index.html's #group): joining a room by its link
// (/?room=CODE, which its QR code holds too) or by its code typed in, with a name or none; the
// room the player is in, remembered across a reload (localStorage, no cookie); each series sent
// to it through the outbox (outbox.js) once the history has it, and where it stands; and starting
// a room to host, its code, link and QR code, and its host link shown once. Names and titles are
// text wherever they show (textContent), never markup. The game plays as alone: the page's keys
// in these controls stay theirs, and the game has every key whenever the focus is elsewhere.
import { hostedRooms } from "./rooms-db.js";
import { outbox, queue, startSending } from "./outbox.js";
import { qrPicture } from "./qr.js";
import { roomCodeOf } from "./room-code.js";
import {
  cleanText, lengthProblem, mostNameCharacters, mostTitleCharacters, newSeriesId, roomSeriesOf,
} from "./room-series.js";

/** @typedef {import("./record.js").SeriesRecord} SeriesRecord */
/**
 * The room this browser plays in: its code and title as the server gave them, the player's name
 * (empty: anonymous), and whether the room still takes series ("open", "closed", "gone").
 * @typedef {{ code: string, title: string, name: string, state: "open" | "closed" | "gone" }} Joined
 */

const joinedKey = "meadow-room"; // localStorage

/** @param {string} id @returns {any} one of index.html's elements */
const byId = (id) => document.getElementById(id);
const group = /** @type {HTMLElement} */ (byId("group"));
const body = /** @type {HTMLElement} */ (byId("group-body"));
const opener = /** @type {HTMLButtonElement} */ (byId("group-open"));
const roomLine = /** @type {HTMLElement} */ (byId("group-room"));
const sendingLine = /** @type {HTMLElement} */ (byId("group-sending"));
const saidLine = /** @type {HTMLElement} */ (byId("group-said"));
const leave = /** @type {HTMLButtonElement} */ (byId("leave-room"));
const joinForm = /** @type {HTMLFormElement} */ (byId("join-form"));
const joinCode = /** @type {HTMLInputElement} */ (byId("join-code"));
const joinTitle = /** @type {HTMLElement} */ (byId("join-title"));
const joinName = /** @type {HTMLInputElement} */ (byId("join-name"));
const joinButton = /** @type {HTMLButtonElement} */ (byId("join-button"));
const hostForm = /** @type {HTMLFormElement} */ (byId("host-form"));
const hostTitle = /** @type {HTMLInputElement} */ (byId("host-title"));
const hostButton = /** @type {HTMLButtonElement} */ (byId("host-start"));
const hosted = /** @type {HTMLElement} */ (byId("hosted"));
const hostedList = /** @type {HTMLElement} */ (byId("hosted-rooms"));

/** @type {Joined | null} */
let joined = readJoined();
/** @type {{ room: string, said: string }[]} refusals met in this visit, each shown once */
const refusals = [];
// A link to another room than the one the player is in: its form shows until they join.
let offered = false;

/** @returns {Joined | null} */
function readJoined() {
  try {
    const kept = JSON.parse(localStorage.getItem(joinedKey) || "null");
    if (kept && roomCodeOf(kept.code) === kept.code && typeof kept.name === "string") {
      return {
        code: kept.code, title: String(kept.title || ""), name: kept.name,
        state: kept.state === "closed" || kept.state === "gone" ? kept.state : "open",
      };
    }
  } catch {
    // none, or storage refused: not in a room
  }
  return null;
}

/** @param {Joined | null} room */
function keepJoined(room) {
  joined = room;
  try {
    if (room) localStorage.setItem(joinedKey, JSON.stringify(room));
    else localStorage.removeItem(joinedKey);
  } catch {
    // remembered for this visit only
  }
}

/** @param {string} path @returns {string} a URL of the site's, beside the page */
const siteUrl = (path) => new URL(path, document.baseURI).href;
/** @param {string} code */
const roomUrl = (code) => siteUrl("api/rooms/" + encodeURIComponent(code));

/**
 * An element with its text (never markup).
 * @param {string} name
 * @param {string} [text]
 * @param {Record<string, string>} [attributes]
 */
function element(name, text, attributes = {}) {
  const made = document.createElement(name);
  for (const key in attributes) made.setAttribute(key, attributes[key]);
  if (text !== undefined) made.textContent = text;
  return made;
}

/** @param {HTMLElement} line @param {string | null} text */
function say(line, text) {
  line.textContent = text || "";
  line.hidden = !text;
}

/** @param {string} title */
const quoted = (title) => (title ? "“" + title + "”" : "(no title)");

/**
 * What the server says of room `code`: its title and whether it is open, "gone" when there is no
 * such room, or null when it cannot be asked (no network, the server down).
 * @param {string} code
 * @returns {Promise<{ title: string, open: boolean } | "gone" | null>}
 */
async function lookUp(code) {
  try {
    const response = await fetch(roomUrl(code), { cache: "no-store" });
    if (response.status === 404) return "gone";
    if (!response.ok) return null;
    const room = await response.json();
    return { title: String(room.title || ""), open: room.open !== false };
  } catch {
    return null;
  }
}

const closedText = (code) => "Room " + code + " is closed: it takes no more series. Yours stay in your results here.";
const goneText = (code) => "Room " + code + " is gone: its host deleted it, or it expired. Your series stay in your results here.";

// The room the player is in, the series' standing, and what the forms offer.
function render() {
  if (joined) {
    roomLine.textContent = "";
    // Each text of a player's or a host's in an element of its own direction, as typed.
    roomLine.append("You are in room ", element("strong", joined.code), ", ", element("bdi", quoted(joined.title)), ", ",
      joined.name ? "as " : "with no name", ...(joined.name ? [element("bdi", joined.name)] : []), ".");
    roomLine.hidden = false;
    if (joined.state !== "open") say(saidLine, (joined.state === "closed" ? closedText : goneText)(joined.code));
  } else {
    roomLine.hidden = true;
  }
  leave.hidden = !joined;
  joinForm.hidden = Boolean(joined && joined.state === "open" && !offered);
  const { waiting, sentTo } = outbox.status();
  const lines = [];
  if (waiting > 0) lines.push("Series waiting to send (" + waiting + "): they go as soon as the room can be reached.");
  else if (sentTo && joined && sentTo === joined.code) lines.push("Last series sent to " + sentTo + ".");
  for (const { room, said } of refusals) lines.push("A series was not sent to " + room + ": " + said + ". It stays in your results here.");
  say(sendingLine, lines.join(" "));
}

/** @param {boolean} open */
function openBody(open) {
  body.hidden = !open;
  opener.setAttribute("aria-expanded", String(open));
}

// The title of the room whose code is in the field, looked up as soon as a whole code is there.
let lookingFor = "";
async function showTitle() {
  const code = roomCodeOf(joinCode.value);
  if (code === lookingFor) return;
  lookingFor = code || "";
  if (!code) {
    say(joinTitle, null);
    return;
  }
  const room = await lookUp(code);
  if (lookingFor !== code) return; // typed on meanwhile
  if (room === "gone") say(joinTitle, "There is no room " + code + ".");
  else if (room === null) say(joinTitle, "Room " + code + " cannot be reached now.");
  else say(joinTitle, "Room " + code + ": " + quoted(room.title) + (room.open ? "" : ", closed"));
}

// The focus back to the game, which has every key again; in view where the panel is below it.
function backToGame() {
  const focused = /** @type {HTMLElement | null} */ (document.activeElement);
  if (focused && group.contains(focused)) focused.blur();
  const canvas = /** @type {HTMLElement} */ (byId("canvas"));
  if (canvas.getBoundingClientRect().top < 0) scrollTo(0, 0);
}

joinForm.addEventListener("submit", async (event) => {
  event.preventDefault();
  const code = roomCodeOf(joinCode.value);
  if (!code) {
    say(saidLine, "A room's code is 6 letters and digits, as its host shows it (such as KM3WQ7).");
    return;
  }
  const name = cleanText(joinName.value);
  const tooLong = lengthProblem(name, mostNameCharacters);
  if (tooLong) {
    say(saidLine, "Your name: " + tooLong + ".");
    return;
  }
  joinButton.disabled = true;
  const room = await lookUp(code);
  joinButton.disabled = false;
  if (room === null) say(saidLine, "Room " + code + " cannot be reached now: try again once the network is back.");
  else if (room === "gone") say(saidLine, "There is no room " + code + ": check the code with its host.");
  else if (!room.open) say(saidLine, closedText(code));
  else {
    keepJoined({ code, title: room.title, name, state: "open" });
    offered = false;
    refusals.length = 0;
    say(saidLine, null);
    render();
    backToGame();
  }
});

leave.addEventListener("click", (event) => {
  const code = joined ? joined.code : "";
  keepJoined(null);
  say(saidLine, "You left room " + code + ". Your series from now on stay on this device only.");
  render();
  if (event.detail !== 0) leave.blur();
});

opener.addEventListener("click", (event) => {
  openBody(body.hidden);
  if (event.detail !== 0) opener.blur();
});

joinCode.addEventListener("input", showTitle);

/**
 * What a started room shows: its code, large, the join link and its QR code; the host link, with
 * the key, this once; and the way to the host's view on this device.
 * @param {{ code: string, title: string }} room
 * @param {string} hostKey
 */
async function showHosted(room, hostKey) {
  const join = siteUrl("./?room=" + room.code);
  const view = siteUrl("host.html?room=" + room.code);
  const hostLink = view + "#host=" + hostKey;
  hosted.textContent = "";
  hosted.append(
    element("p", "Your room " + quoted(room.title) + ". Its code:"),
    element("p", room.code, { id: "hosted-code", class: "code" }),
    element("p", "Players join by the link, the QR code, or the code typed in here."),
  );
  const joinLine = element("p", "Join link: ");
  joinLine.append(element("a", join, { id: "hosted-link", href: join }));
  hosted.append(joinLine);
  const figure = element("figure", undefined, { id: "hosted-qr" });
  hosted.append(figure);
  const hostLine = element("p", undefined, { class: "warning" });
  hostLine.append(
    "Host link, shown this once: whoever has this link is the host of the room, and sees every result " +
    "in it and can delete it. Keep it to yourself; open it on another device to host from there.",
  );
  const field = /** @type {HTMLInputElement} */ (element("input", undefined, {
    id: "hosted-host-link", type: "text", readonly: "", "aria-label": "Host link", spellcheck: "false",
  }));
  field.value = hostLink;
  field.addEventListener("focus", () => field.select());
  const viewLine = element("p");
  viewLine.append(element("a", "Open the host's view on this device", { id: "hosted-view", href: view }));
  hosted.append(hostLine, field, viewLine);
  hosted.hidden = false;
  try {
    figure.append(await qrPicture(join));
  } catch (error) {
    figure.textContent = "No QR code here (" + error + "): the link and the code do as well.";
  }
}

// The rooms this browser hosts, each with the way to its host's view.
async function listHosted() {
  /** @type {import("./rooms-db.js").HostedRoom[]} */
  let rooms = [];
  try {
    rooms = await hostedRooms.all();
  } catch {
    // no storage: none kept
  }
  hostedList.textContent = "";
  if (rooms.length === 0) {
    hostedList.hidden = true;
    return;
  }
  hostedList.append(element("p", "Rooms you host from this browser:"));
  const list = element("ul");
  for (const room of rooms) {
    const item = element("li");
    item.append(element("a", room.code, { href: siteUrl("host.html?room=" + room.code) }), " " + quoted(room.title));
    list.append(item);
  }
  hostedList.append(list);
  hostedList.hidden = false;
}

hostForm.addEventListener("submit", async (event) => {
  event.preventDefault();
  const title = cleanText(hostTitle.value);
  const tooLong = lengthProblem(title, mostTitleCharacters);
  if (tooLong) {
    say(saidLine, "The room's title: " + tooLong + ".");
    return;
  }
  hostButton.disabled = true;
  let answer = null;
  let said = "";
  try {
    const response = await fetch(siteUrl("api/rooms"), {
      method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ title }), cache: "no-store",
    });
    if (response.status === 201) answer = await response.json();
    else if (response.status === 429) said = "Too many rooms started from here just now: try again in a minute.";
    else said = "The room was not started: " + ((await response.json().catch(() => ({}))).error || "HTTP " + response.status) + ".";
  } catch {
    said = "The room was not started: the server cannot be reached now.";
  }
  hostButton.disabled = false;
  if (!answer) {
    say(saidLine, said);
    return;
  }
  const room = { code: String(answer.code), hostKey: String(answer.hostKey), title, createdAt: new Date().toISOString() };
  try {
    await hostedRooms.keep(room);
  } catch (error) {
    console.warn("hosted rooms: not kept:", error);
  }
  say(saidLine, null);
  hostTitle.value = "";
  await showHosted(room, room.hostKey);
  listHosted();
});

// Keys in these controls are theirs, never the game's: SDL reads keys on the window, after the
// page. Escape gives the game its keys back. The focus is looked at after panel.js has moved it
// on a Tab, so that the Tab that reaches a control here stays the page's too.
/** @param {KeyboardEvent} event */
function keepKey(event) {
  const target = /** @type {Node} */ (event.target);
  if (!group.contains(target) && !group.contains(document.activeElement)) return;
  event.stopPropagation();
  if (event.type === "keydown" && event.key === "Escape") backToGame();
}
for (const type of ["keydown", "keyup", "keypress"]) addEventListener(type, /** @type {any} */ (keepKey), true);

/**
 * Starts the group's part of the page: the room the link names or the one remembered, and the
 * outbox's sending, which waits while `betweenSeries` says a series is being played.
 * @param {() => boolean} betweenSeries
 */
export function startGroup(betweenSeries) {
  const linked = roomCodeOf(new URLSearchParams(location.search).get("room"));
  outbox.onChange(render);
  outbox.onRefused((room, status) => {
    const word = outbox.status().refused.find((entry) => entry.room === room);
    if (joined && joined.code === room && (status === 404 || status === 410)) {
      keepJoined({ ...joined, state: status === 410 ? "closed" : "gone" });
    } else if (!refusals.some((refusal) => refusal.room === room)) {
      refusals.push({ room, said: word && word.refused ? word.refused : "HTTP " + status });
    }
    render();
  });
  if (linked && (!joined || joined.code !== linked)) {
    joinCode.value = linked;
    offered = true;
    openBody(true);
    showTitle();
    // Below the game (a phone held upright), the form the link came for is brought into view;
    // joining scrolls back to the game.
    if (joinForm.getBoundingClientRect().bottom > innerHeight) group.scrollIntoView({ block: "start" });
  } else if (joined) {
    // The room as the server has it now: a title the host changed, or the room closed meanwhile.
    lookUp(joined.code).then((room) => {
      if (!joined || room === null) return;
      if (room === "gone") keepJoined({ ...joined, state: "gone" });
      else keepJoined({ ...joined, title: room.title, state: room.open ? "open" : "closed" });
      render();
    });
  }
  render();
  listHosted();
  startSending(betweenSeries);
}

/**
 * A series the history has kept, sent to the room the player is in, if any that takes series.
 * @param {SeriesRecord} record
 * @returns {Promise<void>}
 */
export async function seriesPlayed(record) {
  if (!joined || joined.state !== "open") return;
  await queue(joined.code, roomSeriesOf(record, joined.name, newSeriesId()));
}
