// The page's side of rooms without a browser: its modules as they ship (site/src), imported here,
// against meadow-server itself where the server has the last word: a room's code as people type
// it, a name counted as the server counts it, a series id where the browser has no randomUUID,
// a series as the page sends it, which the server must take as it is, and the outbox's answer to
// each kind of answer from the server.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { series, siteModule, siteSource } from "./fixtures.mjs";
import { serve } from "./meadow-server.mjs";

const { codeAlphabet, roomCodeOf } = await import(siteModule("room-code.js"));
const { cleanText, lengthProblem, mostNameCharacters, newSeriesId, roomSeriesOf } = await import(siteModule("room-series.js"));
const { recordOf } = await import(siteModule("record.js"));

const played = { browser: "Firefox 153", precision: "not isolated", timerStepMs: 1 };

// One room for all: a client may make only a few a minute.
let server;
let room;
before(async () => {
  server = await serve(siteSource);
  room = await (await fetch(new URL("api/rooms", server.url), {
    method: "POST", headers: { "Content-Type": "application/json" }, body: "{}",
  })).json();
});
after(() => server?.close());

// Posts a series to the room; the server's status and error.
async function posted(body) {
  const response = await fetch(new URL(`api/rooms/${room.code}/series`, server.url), {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body),
  });
  return { status: response.status, error: (await response.json()).error };
}

test("a room's code as typed: trimmed, spaces and dashes out, in capitals, and only the server's alphabet", () => {
  const cases = [
    ["KM3WQ7", "KM3WQ7"],
    ["km3wq7", "KM3WQ7"],
    ["  Km3-wQ7 ", "KM3WQ7"],
    ["KM3 WQ7", "KM3WQ7"],
    ["K-M-3-W-Q-7", "KM3WQ7"],
    ["KM3WQ", null], // five
    ["KM3WQ77", null], // seven
    ["KM3WQO", null], // O is no letter of codes: 0 looks like it
    ["KM3WQ1", null], // nor 1, I or L
    ["KM3WQL", null],
    ["ＫＭ３ＷＱ７", null], // full-width letters are other characters
    ["KM3_WQ7", null],
    ["", null],
    [null, null],
    [123456, null],
  ];
  for (const [typed, code] of cases) assert.equal(roomCodeOf(typed), code, JSON.stringify(typed));
  assert.equal(roomCodeOf(codeAlphabet.slice(0, 6).toLowerCase()), codeAlphabet.slice(0, 6));
});

test("a name counted as the server counts it: the page refuses exactly what the server does", async () => {
  const record = recordOf(series([999, 999, 999, 999, 999]), played, "0123456789ab");
  const names = [
    ["none", "", true],
    ["24 letters", "a".repeat(24), true],
    ["25 letters", "a".repeat(25), false],
    ["24 emoji, each two UTF-16 units", "😀".repeat(24), true],
    ["25 emoji", "😀".repeat(25), false],
    ["12 letters with a combining accent each: 24 characters", "e\u0301".repeat(12), true],
    ["markup and a formula", "<b>=1+1</b>", true],
    ["right-to-left with an override", "\u202eשרה כהן", true],
  ];
  for (const [what, name, taken] of names) {
    const clean = cleanText(name);
    assert.equal(lengthProblem(clean, mostNameCharacters) === null, taken, `the page, ${what}`);
    const answer = await posted(roomSeriesOf(record, clean, newSeriesId()));
    assert.equal(answer.status, taken ? 201 : 400, `the server, ${what}: ${answer.error}`);
  }
  // What a field lets be pasted: a tab or a line end becomes a space, half a surrogate pair a
  // replacement character, the ends trimmed; the server takes each.
  const pasted = [
    [" Ann\tLee\n", "Ann Lee"],
    ["a\u007fb", "a b"],
    ["x\ud83dy", "x\ufffdy"],
    ["\ude00z", "\ufffdz"],
    ["😀", "😀"],
  ];
  for (const [typed, clean] of pasted) {
    assert.equal(cleanText(typed), clean, JSON.stringify(typed));
    assert.equal((await posted(roomSeriesOf(record, clean, newSeriesId()))).status, 201, JSON.stringify(typed));
  }
});

test("a series as the page sends it: the export's trial fields, the name, a fresh id; the server stores it as sent", async () => {
  const record = recordOf(series([287, 999, 750, 301, 999], { blurredTrial: 3, inputs: ["mouse", "key", "none", "touch", "pad"] }),
    played, "0123456789ab");
  const sent = roomSeriesOf(record, "Kim", newSeriesId());
  assert.deepEqual(Object.keys(sent).sort(), ["browser", "date_time", "id", "player", "precision", "refresh_hz", "trials", "version"]);
  assert.deepEqual(sent.trials, [
    { result_ms: 287, kind: "reaction", input: "mouse", hidden_or_lost_focus: false },
    { result_ms: 999, kind: "false start", input: "key", hidden_or_lost_focus: false },
    { result_ms: 750, kind: "escape", input: "none", hidden_or_lost_focus: false },
    { result_ms: 301, kind: "reaction", input: "touch", hidden_or_lost_focus: true },
    { result_ms: 999, kind: "false start", input: "pad", hidden_or_lost_focus: false },
  ]);
  assert.deepEqual([sent.date_time, sent.refresh_hz, sent.browser, sent.precision, sent.version],
    [record.at, 60, "Firefox 153", "not isolated (1 ms)", "0123456789ab"]);
  assert.equal((await posted(sent)).status, 201);
});

test("a series id without crypto.randomUUID (a plain http:// address) is a random version 4 UUID", () => {
  const own = Object.getOwnPropertyDescriptor(crypto, "randomUUID");
  Object.defineProperty(crypto, "randomUUID", { value: undefined, configurable: true });
  try {
    const ids = Array.from({ length: 200 }, newSeriesId);
    const v4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    assert.deepEqual(ids.filter((id) => !v4.test(id)), []);
    assert.equal(new Set(ids).size, ids.length);
  } finally {
    if (own) Object.defineProperty(crypto, "randomUUID", own);
    else delete crypto.randomUUID;
  }
});

// The outbox (outbox.js) in node, with what it takes of a browser stood in for: no IndexedDB (it
// then keeps its series in memory), localStorage, the window's events (never fired: retries come
// from the outbox's own timers) and fetch, which answers each room's posts from a list of its
// own. Each case runs a fresh instance of the module, side by side.
const answersFor = new Map(); // room: statuses still to give, "none" for no answer at all
const postsTo = new Map(); // room: the ids posted, in order
globalThis.document ??= { baseURI: "http://127.0.0.1:9/" };
globalThis.localStorage ??= (() => {
  const kept = new Map();
  return { getItem: (key) => kept.get(key) ?? null, setItem: (key, value) => kept.set(key, String(value)), removeItem: (key) => kept.delete(key) };
})();
globalThis.addEventListener ??= () => {};
const realFetch = globalThis.fetch;

function standInFetch(url, options) {
  const room = /api\/rooms\/([^/]+)\/series$/.exec(new URL(url).pathname)?.[1];
  if (!answersFor.has(room)) return realFetch(url, options);
  postsTo.get(room).push(JSON.parse(options.body).id);
  const answer = answersFor.get(room).shift() ?? 201;
  if (answer === "none") return Promise.reject(new TypeError("Failed to fetch"));
  const headers = answer === 429 ? { "Retry-After": "0" } : {};
  return Promise.resolve(new Response(JSON.stringify({ error: `refused with ${answer}` }), { status: answer, headers }));
}

// Resolves once `done()` is true, looked at each time the outbox changes (20 s at most).
const until = (outbox, done, what) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error(`${what}: ${JSON.stringify(outbox.status())}`)), 20000);
  const look = () => {
    if (!done()) return;
    clearTimeout(timer);
    resolve();
  };
  outbox.onChange(look);
  look();
});

test("the outbox sends until the server has answered: a 2xx or 409 ends it, a 429, a 5xx or no answer tries again, another 4xx keeps it unsent", async () => {
  globalThis.fetch = standInFetch;
  const record = recordOf(series([999, 999, 999, 999, 999]), played, "0123456789ab");
  const cases = [
    { answers: [201], sent: true, posts: 1 },
    { answers: [200], sent: true, posts: 1 }, // stored already, by an answer lost before
    { answers: [409], sent: true, posts: 1 }, // another series under this id: no retry mends it
    { answers: [500, 503], sent: true, posts: 3 },
    { answers: ["none", "none"], sent: true, posts: 3 },
    { answers: [429], sent: true, posts: 2 },
    { answers: [410], sent: false, posts: 1 },
    { answers: [404], sent: false, posts: 1 },
    { answers: [400], sent: false, posts: 1 },
    { answers: [413], sent: false, posts: 1 },
  ];
  try {
    await Promise.all(cases.map(async ({ answers, sent, posts }, n) => {
      const what = `answered ${answers.join(", ")}`;
      const room = codeAlphabet.slice(n, n + 6);
      answersFor.set(room, [...answers]);
      postsTo.set(room, []);
      const { outbox, queue, startSending } = await import(`${siteModule("outbox.js")}?case=${n}`);
      const refusals = [];
      outbox.onRefused((to, status) => refusals.push([to, status]));
      startSending(() => true);
      const first = roomSeriesOf(record, "", newSeriesId());
      await queue(room, first);
      await until(outbox, () => outbox.status().waiting === 0, `${what}: still waiting`);
      assert.equal(outbox.status().sentTo === room, sent, `${what}: ${JSON.stringify(outbox.status())}`);
      assert.deepEqual(outbox.status().refused.map((entry) => [entry.id, entry.refused]),
        sent ? [] : [[first.id, `refused with ${answers[0]}`]], what);
      assert.deepEqual(refusals, sent ? [] : [[room, answers[0]]], what);
      // A series queued after sends what waits: the refused one is never posted again.
      const second = roomSeriesOf(record, "", newSeriesId());
      await queue(room, second);
      await until(outbox, () => outbox.status().waiting === 0, `${what}: the second still waiting`);
      assert.deepEqual(postsTo.get(room), [...Array(posts).fill(first.id), second.id], what);
    }));
  } finally {
    globalThis.fetch = realFetch;
  }
});
