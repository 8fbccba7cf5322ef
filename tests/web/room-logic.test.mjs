// The page's side of rooms without a browser: its modules as they ship (site/src), imported here,
// against meadow-server itself where the server has the last word: a room's code as people type
// it, a name counted as the server counts it, a series id where the browser has no randomUUID,
// and a series as the page sends it, which the server must take as it is.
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
