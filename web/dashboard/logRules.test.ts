import { describe, expect, it } from "vitest";
import {
  bucketIndex,
  countByBucket,
  histogramBars,
  logLinkLabel,
  logLinkPath,
  matchesLogFilter,
  MAX_LOG_LINES,
  mergeLogLines,
  parseLogQuery,
  readLogLine,
  readShowRequests,
  serverHistogramLevels,
  SHOW_REQUESTS_KEY,
  writeShowRequests,
  type LogFilter,
  type LogLine,
} from "./logRules";

const entry = (parts: unknown[], extra: Record<string, unknown> = {}) => ({
  global_index: 7,
  timestamp_ms: 1_700_000_000_000,
  sender: "nw-atlas",
  payload: { type: "message", parts },
  ...extra,
});
const data = (value: Record<string, unknown>) => ({ kind: "data", data: value });
const text = (value: string) => ({ kind: "text", text: value });

describe("readLogLine", () => {
  it.each([
    ["no level reads info", [text("hello"), data({ source: "ci" })], { level: "info" }],
    ["fatal reads info", [text("boom"), data({ level: "fatal" })], { level: "info" }],
    ["debug, warn and error stay", [text("x"), data({ level: "warn" })], { level: "warn" }],
    [
      "only a data part: the event is the text",
      [data({ event: "deploy" })],
      { text: "deploy", event: "deploy", source: "unknown" },
    ],
    ["the text is trimmed", [text("  spaced  \n"), data({})], { text: "spaced" }],
    [
      "invalid references are dropped",
      [
        text("x"),
        data({
          subject: { type: "agent", id: "" },
          actor: { type: "user", id: "nw-alice", name: "" },
          related: [{ type: "run", id: "r1", name: "Run 1" }, { type: "run" }, "junk", null],
        }),
      ],
      {
        subject: null,
        actor: { type: "user", id: "nw-alice" },
        related: [{ type: "run", id: "r1", name: "Run 1" }],
      },
    ],
    [
      "fields only when an object; link only when text",
      [text("x"), data({ fields: [1, 2], link: 5, source: 3, event: {} })],
      { fields: {}, link: null, source: "unknown", event: "" },
    ],
  ])("%s", (_name, parts, expected) => {
    expect(readLogLine(entry(parts))).toMatchObject(expected);
  });

  it.each([
    ["a system entry", { ...entry([text("x")]), payload: { type: "system", kind: "room_closed" } }],
    ["a message without text or data keys", entry([data({ colour: "red" })])],
    ["a message with an empty text and no data", entry([text("   ")])],
    ["an entry without an index", entry([text("x")], { global_index: "7" })],
    ["not an object", "entry"],
  ])("%s is no log line", (_name, value) => {
    expect(readLogLine(value)).toBeNull();
  });
});

describe("parseLogQuery", () => {
  const empty = { levels: [], sources: [], events: [], subjects: [], words: [] };
  it.each([
    ["level:error AND source:", { ...empty, levels: ["error"] }],
    ["foo:bar", { ...empty, words: ["foo:bar"] }],
    ["LEVEL:Error", { ...empty, levels: ["error"] }],
    [":colon and Timeout", { ...empty, words: [":colon", "timeout"] }],
    [
      "  subject:agent:nw-atlas  event:run.failed  toString:x ",
      { ...empty, subjects: ["agent:nw-atlas"], events: ["run.failed"], words: ["tostring:x"] },
    ],
    ["", empty],
  ])("%j", (query, expected) => {
    expect(parseLogQuery(query)).toEqual(expected);
  });
});

function line(overrides: Partial<LogLine> = {}): LogLine {
  return {
    index: 1,
    timestampMs: 0,
    text: "Run failed: timeout",
    source: "managed-agent",
    event: "run.failed",
    level: "error",
    subject: null,
    actor: null,
    related: [],
    link: null,
    fields: {},
    ...overrides,
  };
}
const all: LogFilter = { levels: [], showRequests: true, subject: null, query: "" };
const atlas = { type: "agent", id: "nw-atlas", name: "Atlas" };

describe("matchesLogFilter", () => {
  it.each<[string, Partial<LogLine>, Partial<LogFilter>, boolean]>([
    ["everything passes by default", {}, {}, true],
    ["subject via the subject", { subject: atlas }, { subject: "agent:nw-atlas" }, true],
    ["subject via the actor", { actor: atlas }, { subject: "agent:nw-atlas" }, true],
    ["subject via a related reference", { related: [atlas] }, { subject: "AGENT:NW-ATLAS" }, true],
    [
      "a bare id equal to the whole key",
      { related: [{ type: "label", id: "agent:nw-atlas" }] },
      { subject: "agent:nw-atlas" },
      true,
    ],
    ["another subject fails", { subject: atlas }, { subject: "agent:nw-scout" }, false],
    ["debug hidden without Requests", { level: "debug" }, { showRequests: false }, false],
    [
      "debug shown by level:debug",
      { level: "debug" },
      { showRequests: false, query: "level:debug" },
      true,
    ],
    [
      "debug shown by the filter's debug level",
      { level: "debug" },
      { showRequests: false, levels: ["debug"] },
      true,
    ],
    ["filter levels", { level: "info" }, { levels: ["error", "warn"] }, false],
    ["query levels too", { level: "warn" }, { levels: ["warn"], query: "level:error" }, false],
    ["query subjects must all match", { subject: atlas }, { query: "subject:nw-atlas" }, true],
    ["query source lower-cased", { source: "Webhook" }, { query: "source:webhook" }, true],
    ["query event", {}, { query: "event:run.started" }, false],
    ["words over text, event, source", {}, { query: "TIMEOUT managed" }, true],
    ["words over entity keys", { actor: atlas }, { query: "agent:nw-atlas" }, true],
    ["a missing word fails", {}, { query: "timeout deploy" }, false],
  ])("%s", (_name, overrides, filter, expected) => {
    const f = { ...all, ...filter };
    expect(matchesLogFilter(line(overrides), f, parseLogQuery(f.query))).toBe(expected);
  });
});

describe("mergeLogLines", () => {
  it("keeps one line per index, the newer copy, newest first", () => {
    const merged = mergeLogLines(
      [line({ index: 3 }), line({ index: 1 })],
      [line({ index: 2 }), line({ index: 3, text: "again" })],
    );
    expect(merged.map((l) => [l.index, l.text])).toEqual([
      [3, "again"],
      [2, "Run failed: timeout"],
      [1, "Run failed: timeout"],
    ]);
  });

  it.each([
    ["all newer", [5, 7, 6, 7], [7, 6, 5, 3, 1]],
    ["some older", [2, 9, 0], [9, 3, 2, 1, 0]],
    ["a duplicate of the newest", [3, 4], [4, 3, 1]],
  ])("merges %s in index order, each index once", (_name, added, expected) => {
    const merged = mergeLogLines(
      [line({ index: 3 }), line({ index: 1 })],
      added.map((index) => line({ index })),
    );
    expect(merged.map((l) => l.index)).toEqual(expected);
  });

  it("holds at most 20,000 lines, dropping the oldest", () => {
    const current = Array.from({ length: MAX_LOG_LINES }, (_, i) =>
      line({ index: MAX_LOG_LINES - i }),
    );
    const merged = mergeLogLines(current, [line({ index: MAX_LOG_LINES + 5 })]);
    expect(merged).toHaveLength(MAX_LOG_LINES);
    expect(merged[0]!.index).toBe(MAX_LOG_LINES + 5);
    expect(merged.at(-1)!.index).toBe(2);
    const older = mergeLogLines(merged, [line({ index: 1 }), line({ index: MAX_LOG_LINES + 9 })]);
    expect(older).toHaveLength(MAX_LOG_LINES);
    expect([older[0]!.index, older.at(-1)!.index]).toEqual([MAX_LOG_LINES + 9, 3]);
  });
});

describe("buckets", () => {
  const at = (...times: number[]) => times.map((timestampMs) => ({ timestampMs }));
  it.each<[string, number[], number, number, number, number[]]>([
    ["edges: from in the first, to in the last", [0, 100], 0, 100, 4, [1, 0, 0, 1]],
    ["outside the range is not counted", [-1, 101, 50], 0, 100, 4, [0, 0, 1, 0]],
    ["just before a boundary", [24.9, 25], 0, 100, 4, [1, 1, 0, 0]],
    ["a zero-length range counts nothing", [5], 5, 5, 3, [0, 0, 0]],
  ])("countByBucket: %s", (_name, times, from, to, buckets, expected) => {
    expect(countByBucket(at(...times), from, to, buckets)).toEqual(expected);
  });

  it.each([
    [0, 10, 30, 95, 9],
    [0, 10, 30, 0, 0],
    [0, 10, 30, -5, 0],
    [0, 0, 30, 50, 0],
    [0, 10, 30, 10_000, 30],
    [100, 10, 30, 130, 3],
  ])("bucketIndex(%d, %d, %d, %d) = %d", (from, length, count, time, expected) => {
    expect(bucketIndex(from, length, count, time)).toBe(expected);
  });
});

describe("serverHistogramLevels", () => {
  it.each<[Partial<LogFilter>, string[] | null]>([
    [{}, ["error", "warn", "info", "debug"]],
    [{ showRequests: false }, ["error", "warn", "info"]],
    [{ showRequests: false, levels: ["warn", "debug"] }, ["warn", "debug"]],
    [{ levels: ["error"] }, ["error"]],
    [{ query: "timeout" }, null],
    [{ subject: "agent:nw-atlas" }, null],
  ])("%j", (filter, expected) => {
    expect(serverHistogramLevels({ ...all, ...filter })).toEqual(expected);
  });
});

describe("logLinkPath", () => {
  it.each([
    ["ovela://managed/runs/x", "/dashboard/agents", "Open run"],
    ["ovela://rooms/room/a b", "/dashboard/rooms/a%20b", "Open room"],
    ["ovela://Managed/runs/x", null, "Open"],
    ["ovela://managed/runs/x?y", null, "Open run"],
    ["ovela://managed/runs/a/b", null, "Open"],
    ["ovela://managed/agents/x", null, "Open"],
    ["https://example.org/runs/x", null, "Open"],
  ])("%s", (link, path, label) => {
    expect(logLinkPath(link)).toBe(path);
    if (path) expect(logLinkLabel(link)).toBe(label);
  });
});

describe("the stored Requests flag", () => {
  const storage = (value: string | null) => ({ getItem: () => value });
  it.each([
    ["false", false],
    ["true", true],
    ["False", true],
    ["0", true],
    [null, true],
  ])("%j reads %s", (stored, expected) => {
    expect(readShowRequests(storage(stored))).toBe(expected);
  });

  it("reads true when storage throws, and writing to a throwing storage is harmless", () => {
    const throwing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    expect(readShowRequests(throwing)).toBe(true);
    expect(() => writeShowRequests(throwing, false)).not.toThrow();
  });

  it("writes true or false under its key", () => {
    const written: [string, string][] = [];
    const store = { setItem: (key: string, value: string) => void written.push([key, value]) };
    writeShowRequests(store, false);
    writeShowRequests(store, true);
    expect(written).toEqual([
      [SHOW_REQUESTS_KEY, "false"],
      [SHOW_REQUESTS_KEY, "true"],
    ]);
  });
});

describe("histogramBars", () => {
  const HOUR = 3_600_000;
  const now = 100 * HOUR;
  const at = (...hoursAgo: number[]) => hoursAgo.map((h) => ({ timestampMs: now - h * HOUR }));
  const server = (counted_from_ms: number | null) => ({
    from_ms: now - 30 * HOUR,
    to_ms: now,
    bucket_ms: HOUR,
    buckets: Array.from({ length: 30 }, (_, i) => i),
    counted_from_ms,
  });
  const local = (lines: { timestampMs: number }[], hasMore: boolean) => ({
    now,
    rangeMs: 30 * HOUR,
    shown: lines,
    lines,
    hasMore,
  });

  it.each<[string, ReturnType<typeof server> | null, ReturnType<typeof local>, object]>([
    [
      "the server's buckets, uncounted before it counted",
      server(now - 27.5 * HOUR),
      local(at(1), false),
      { server: true, total: 435, uncounted: 2, countedFrom: now - 27.5 * HOUR },
    ],
    [
      "the server counting the whole range",
      server(now - 40 * HOUR),
      local([], false),
      { server: true, uncounted: 0, countedFrom: now - 30 * HOUR },
    ],
    [
      "no counted_from_ms: the local count",
      server(null),
      local(at(0.5, 29.5), false),
      { server: false, total: 2, uncounted: 0 },
    ],
    [
      "locally, not loaded yet before the oldest line while more exist",
      null,
      local(at(0.5, 10.5), true),
      { server: false, total: 2, uncounted: 19, countedFrom: now - 10.5 * HOUR },
    ],
    [
      "an oldest line before the range counts the whole range",
      null,
      local(at(0.5, 45), true),
      { server: false, total: 2, uncounted: 0, countedFrom: now - 30 * HOUR },
    ],
  ])("%s", (_name, answer, input, expected) => {
    expect(histogramBars(answer, input)).toMatchObject(expected);
  });

  it("counts the shown lines into their buckets", () => {
    const bars = histogramBars(null, local(at(0.5, 0.2, 29.9), false));
    expect(bars.counts[29]).toBe(2);
    expect(bars.counts[0]).toBe(1);
    expect(bars.counts).toHaveLength(30);
  });
});
