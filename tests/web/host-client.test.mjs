// The host's live feed without a browser (site/src/host-client.js imported in node): the event
// stream's parser, the series gathered from the room's export, the merge by series id, and the
// feed's connections over a stand-in for the room's API that the test steers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { siteModule } from "./fixtures.mjs";

const { ApiError, backoff, eventParser, followRoom, SeriesSet, seriesFromRows } = await import(siteModule("host-client.js"));

// The events of `text` fed in pieces cut at `cuts` (offsets into the text).
function parsed(text, cuts = []) {
  const events = [];
  const parser = eventParser((event) => events.push(event));
  let from = 0;
  for (const cut of [...cuts, text.length]) {
    parser.feed(text.slice(from, cut));
    from = cut;
  }
  parser.end();
  return events;
}

const series = (id, player = "Ana") => ({
  id, player, average: 300, date_time: "2027-01-04T10:00:00.000Z", received_at: "2027-01-04T10:00:01.000Z",
  trials: [300, 300, 300, 300, 300].map((result_ms) => ({ result_ms, kind: "reaction", input: "key", hidden_or_lost_focus: false })),
});
const event = (s) => `event: series\ndata: ${JSON.stringify(s)}\n\n`;

test("the event stream's parser, the text cut anywhere", () => {
  const two = 'event: series\ndata: {"id":"a"}\n\n: keep-alive\n\nevent: series\r\ndata: {"id":"b"}\r\n\r\n';
  const a = { type: "series", data: '{"id":"a"}', id: "" };
  const b = { type: "series", data: '{"id":"b"}', id: "" };
  const cases = [
    { what: "whole", text: two, want: [a, b] },
    // Every place the text may be cut, a CRLF's halves apart among them.
    ...Array.from({ length: two.length - 1 }, (_, k) => ({ what: `cut at ${k + 1}`, text: two, cuts: [k + 1], want: [a, b] })),
    { what: "a byte at a time", text: two, cuts: Array.from({ length: two.length }, (_, k) => k), want: [a, b] },
    { what: "lines ended by CR alone", text: "event: series\rdata: x\r\r", want: [{ type: "series", data: "x", id: "" }] },
    { what: "several data lines, the space after the colon optional", text: "data:one\ndata: two\ndata\n\n",
      want: [{ type: "message", data: "one\ntwo\n", id: "" }] },
    { what: "a byte order mark first", text: "\ufeffdata: x\n\n", want: [{ type: "message", data: "x", id: "" }] },
    { what: "an id kept for the events after", text: "id: 7\ndata: x\n\ndata: y\n\n",
      want: [{ type: "message", data: "x", id: "7" }, { type: "message", data: "y", id: "7" }] },
    { what: "comments and events without data", text: ": keep-alive\n\nevent: series\n\nretry: 10\n\n", want: [] },
    { what: "an event the stream's end cuts off", text: "data: whole\n\ndata: half", want: [{ type: "message", data: "whole", id: "" }] },
    { what: "other fields", text: "event: series\nfoo: bar\ndata: x\n\n", want: [{ type: "series", data: "x", id: "" }] },
  ];
  for (const { what, text, cuts, want } of cases) assert.deepEqual(parsed(text, cuts), want, what);
});

test("the room's export as series, and the merge by id of what the export and the stream bring", () => {
  const rows = [
    ...[3, 1, 2, 5, 4].map((trial) => ({
      series_id: "a", player: "Ana", trial, result_ms: [999, 250, 300, 750, 280][trial - 1], kind: "reaction", input: "key",
      hidden_or_lost_focus: trial === 2, date_time: "d", received_at: "r",
    })),
    ...[1, 2, 3, 4, 5].map((trial) => ({
      series_id: "b", player: "", trial, result_ms: 301, kind: "reaction", input: "key", hidden_or_lost_focus: false,
      date_time: "d2", received_at: "r2",
    })),
  ];
  const gathered = seriesFromRows(rows);
  assert.deepEqual(gathered.map((s) => [s.id, s.player, s.average, s.trials.map((t) => t.result_ms)]),
    [["a", "Ana", 515, [999, 250, 300, 750, 280]], ["b", "", 301, [301, 301, 301, 301, 301]]]);
  assert.equal(gathered[0].trials[1].hidden_or_lost_focus, true);

  const set = new SeriesSet();
  assert.equal(set.add(series("x")), true);
  assert.equal(set.add(series("x")), false, "an event for a series shown is skipped");
  // A connection's export and what its stream brought while the export loaded: each once, in the
  // order they came; one shown before and in neither (taken out meanwhile) goes.
  set.reset([series("a"), series("b")], [series("b"), series("c")]);
  assert.deepEqual(set.list().map((s) => s.id), ["a", "b", "c"]);
  assert.equal(set.remove("b"), true);
  assert.deepEqual(set.list().map((s) => s.id), ["a", "c"]);
});

test("the wait before each attempt doubles from half a second to 15 s, each drawn between half and all of it", () => {
  for (const [attempt, most] of [[0, 500], [1, 1000], [3, 4000], [5, 15000], [60, 15000]]) {
    assert.deepEqual([backoff(attempt, 0), backoff(attempt, 0.999999)].map(Math.round), [most / 2, most], `attempt ${attempt}`);
  }
});

// A stand-in for roomApi: each call to `events` hands the test a stream it writes to, ends or
// breaks; `rows` and `room` answer as the test sets them.
function standInApi() {
  const encoder = new TextEncoder();
  const api = {
    streams: [],
    calls: [],
    rows: async () => (api.calls.push("rows"), api.nextRows()),
    nextRows: () => [],
    room: async () => api.nextRoom(),
    nextRoom: () => ({ code: "ABCDEF", title: "", open: true }),
    refuse: null,
    events: async (signal) => {
      api.calls.push("events");
      if (api.refuse) throw api.refuse;
      let control;
      const body = new ReadableStream({ start: (c) => (control = c) });
      const stream = {
        send: (text) => control.enqueue(encoder.encode(text)),
        end: () => control.close(),
        fail: () => control.error(new Error("connection reset")),
        aborted: false,
      };
      signal.addEventListener("abort", () => {
        stream.aborted = true;
        try {
          control.error(signal.reason);
        } catch {
          // ended already
        }
      });
      api.streams.push(stream);
      return { body };
    },
  };
  return api;
}

// The feed over `api`, told into a SeriesSet as host.js tells it; `until(what)` waits for a
// condition on what it has seen, within a bound.
function follow(api) {
  const shown = new SeriesSet();
  const seen = { states: [], alls: 0, shown };
  const feed = followRoom(api, {
    onAll: (exported, streamed) => {
      ++seen.alls;
      shown.reset(exported, streamed);
    },
    onSeries: (s) => shown.add(s),
    onState: (state) => seen.states.push(state.state),
  });
  const until = async (what, check) => {
    for (let waited = 0; !check(); waited += 10) {
      if (waited > 10000) assert.fail(`${what}: not seen; states ${seen.states.join(", ")}, shown ${shown.list().map((s) => s.id)}`);
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  };
  return { seen, feed, until, ids: () => shown.list().map((s) => s.id) };
}

const asRows = (...all) => all.flatMap((s) => s.trials.map((t, k) => ({ ...t, series_id: s.id, player: s.player, trial: k + 1, date_time: s.date_time, received_at: s.received_at })));

test("each connection opens the stream before loading the export; after a drop nothing is missed or shown twice; the room's end told", async () => {
  const api = standInApi();
  // The export loads while the stream brings "b", stored after the export was read, and "a", in both.
  let releaseRows;
  api.nextRows = () => new Promise((resolve) => (releaseRows = () => resolve(asRows(series("a")))));
  const { seen, until, ids } = follow(api);
  await until("the first stream", () => api.streams.length === 1 && releaseRows);
  api.streams[0].send(event(series("a")) + event(series("b")).slice(0, 20));
  api.streams[0].send(event(series("b")).slice(20));
  await new Promise((resolve) => setTimeout(resolve, 20));
  releaseRows();
  await until("live", () => seen.states.at(-1) === "live");
  assert.deepEqual(ids(), ["a", "b"]);
  api.streams[0].send(event(series("c")) + event(series("c")));
  await until("c", () => ids().length === 3);

  // A drop; meanwhile "d" stored and "b" taken out. Back, the export has it all.
  api.nextRows = () => asRows(series("a"), series("c"), series("d"));
  api.streams[0].fail();
  await until("the wait", () => seen.states.includes("waiting"));
  await until("the second stream", () => api.streams.length === 2 && seen.alls === 2);
  assert.deepEqual(ids(), ["a", "c", "d"]);
  api.streams[1].send(event(series("d")) + event(series("e")));
  await until("e", () => ids().length === 4);
  assert.deepEqual(ids(), ["a", "c", "d", "e"]);

  // A stream that ends in order with the room still there is a drop too; one that ends with the
  // room gone is the end.
  api.streams[1].end();
  await until("the third stream", () => api.streams.length === 3 && seen.alls === 3);
  api.nextRoom = () => {
    throw new ApiError(404, "no such room");
  };
  api.streams[2].end();
  await until("deleted", () => seen.states.at(-1) === "deleted");
  assert.equal(api.streams.length, 3, "no connection after the room's end");
  assert.deepEqual(api.calls, ["events", "rows", "events", "rows", "events", "rows"], "the stream first each time");
});

test("a stream whose answer comes late: the export shown meanwhile, then read again once it is open", async () => {
  const api = standInApi();
  const events = api.events;
  let open;
  api.events = (signal) => new Promise((resolve) => (open = () => resolve(events(signal))));
  api.nextRows = () => asRows(series("a"));
  const { seen, until, ids } = follow(api);
  await until("the first export", () => seen.alls === 1);
  assert.deepEqual([ids(), seen.states.at(-1)], [["a"], "live"]);
  // "b" stored before the stream opened: in the second export; "c" after, by the stream.
  api.nextRows = () => asRows(series("a"), series("b"));
  open();
  await until("the stream", () => api.streams.length === 1);
  api.streams[0].send(event(series("c")));
  await until("c", () => ids().length === 3);
  assert.deepEqual(ids(), ["a", "b", "c"]);
  assert.deepEqual(api.calls, ["rows", "events", "rows"]);
});

test("a stream that says nothing for too long, or never answers, is taken for a drop", async () => {
  const api = standInApi();
  const events = api.events;
  let calls = 0;
  // The first request never answered; the second answered, then silent.
  api.events = (signal) => (++calls === 1 ? new Promise((_, reject) => signal.addEventListener("abort", () => reject(signal.reason))) : events(signal));
  const shown = new SeriesSet();
  const states = [];
  const feed = followRoom(api, {
    onAll: (exported, streamed) => shown.reset(exported, streamed), onSeries: (s) => shown.add(s),
    onState: (state) => states.push(state.state),
  }, { silenceMs: 200, openingMs: 50 });
  for (let waited = 0; api.streams.filter((stream) => stream.aborted).length < 1; waited += 10) {
    if (waited > 10000) assert.fail(`no silent stream aborted; states ${states}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  feed.stop();
  assert.deepEqual(states.slice(0, 4), ["connecting", "live", "waiting", "live"], states.join(", "));
});

test("a refused key and a missing room end the feed at once; stop() ends it", async () => {
  for (const [status, state] of [[401, "refused"], [403, "refused"], [404, "missing"]]) {
    const api = standInApi();
    api.refuse = new ApiError(status, "no");
    const { seen, until } = follow(api);
    await until(state, () => seen.states.at(-1) === state);
    assert.deepEqual(seen.states, ["connecting", state], `status ${status}`);
  }
  const api = standInApi();
  const { seen, feed, until } = follow(api);
  await until("live", () => seen.states.at(-1) === "live");
  feed.stop();
  await until("the stream aborted", () => api.streams[0].aborted);
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(seen.states, ["connecting", "live"]);
});
