import {
  afterEach,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  type Mock,
  type MockInstance,
} from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { LOG_ROOM_ID, SEEDED_LOG_LINES } from "../../tests/service/engine/logs";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import {
  FAILED_LOGS_TEXT,
  FORBIDDEN_LOGS_TEXT,
  LogFollower,
  type LogStreamState,
} from "./logFollower";
import { fetchLogHistogram } from "./logsApi";
import { ensureLogRoom, resetLogRooms } from "./useLogRoom";

const control = useLocalService();
const realSetTimeout = globalThis.setTimeout.bind(globalThis);
const sleep = (ms: number) => new Promise((done) => realSetTimeout(done, ms));

async function until(condition: () => boolean, what: string, timeoutMs = 4000): Promise<void> {
  const deadline = performance.now() + timeoutMs;
  while (!condition()) {
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(5);
  }
}

/** Polls the service's request log with the real clock (the control client's own wait uses timers). */
async function streamRequests(count: number) {
  const deadline = performance.now() + 4000;
  for (;;) {
    const found = await control.requests({ path: STREAM_PATH });
    if (found.length >= count) return found;
    if (performance.now() > deadline) throw new Error(`waited for ${count} stream requests`);
    await sleep(10);
  }
}

const SPACE = "northwind";
const STREAM_PATH = `/v1/spaces/${SPACE}/rooms/${LOG_ROOM_ID}/stream`;
let follower: LogFollower | null = null;
let onAuthFailure: Mock<() => void>;

function follow(): LogFollower {
  follower = new LogFollower(SPACE, LOG_ROOM_ID);
  return follower;
}

const streamCalls = (spy: { mock: { calls: unknown[][] } }) =>
  spy.mock.calls.filter(([url]) => String(url).includes(STREAM_PATH));

const live = (f: LogFollower) => f.getSnapshot().live;

beforeEach(async () => {
  resetLogRooms();
  await signedInEngine(control);
  onAuthFailure = vi.fn();
  const session = EngineClient.getSession();
  EngineClient.configure(session, { onAuthFailure });
});

afterEach(() => {
  follower?.dispose();
  follower = null;
  vi.useRealTimers();
});

describe("the first page and following", () => {
  it("shows the newest 500 lines, then follows from the highest index with the stream header", async () => {
    const f = follow();
    await until(() => live(f) === "live", "the stream to open");
    const state = f.getSnapshot();
    expect(state.loading).toBe(false);
    expect(state.lines).toHaveLength(500);
    expect(state.lines[0]!.index).toBe(SEEDED_LOG_LINES);
    expect(state.lines.at(-1)!.index).toBe(SEEDED_LOG_LINES - 499);
    expect(state.hasMore).toBe(true);
    const [page] = await control.requests({ path: `/v1/spaces/${SPACE}/rooms/*/messages` });
    expect(page!.query).toMatchObject({
      limit: "500",
      before_index: String(Number.MAX_SAFE_INTEGER),
    });
    const [stream] = await control.requests({ path: STREAM_PATH });
    expect(stream!.query).toEqual({ from_index: String(SEEDED_LOG_LINES) });
    expect(stream!.headers.accept).toBe("text/event-stream");
  });

  it.each([
    [403, FORBIDDEN_LOGS_TEXT],
    [500, FAILED_LOGS_TEXT],
  ])("a first page answered %i shows its text and does not follow", async (status, text) => {
    vi.spyOn(logger, "warn").mockImplementation(() => {});
    await control.script({ path: `/v1/spaces/${SPACE}/rooms/*/messages`, status });
    const f = follow();
    await until(() => !f.getSnapshot().loading, "the page to fail");
    expect(f.getSnapshot()).toMatchObject({ error: text, live: "stopped", lines: [] });
    await sleep(50);
    expect(await control.requests({ path: STREAM_PATH })).toHaveLength(0);
  });

  it("loads older pages before the oldest index until none are left, each line once", async () => {
    const f = follow();
    await until(() => live(f) === "live", "the stream");
    await f.loadOlder();
    await f.loadOlder();
    const state = f.getSnapshot();
    expect(state.lines).toHaveLength(SEEDED_LOG_LINES);
    expect(new Set(state.lines.map((l) => l.index)).size).toBe(SEEDED_LOG_LINES);
    expect(state.hasMore).toBe(false);
    const pages = await control.requests({ path: `/v1/spaces/${SPACE}/rooms/*/messages` });
    expect(pages.map((r) => r.query.before_index)).toEqual([
      String(Number.MAX_SAFE_INTEGER),
      "1001",
      "501",
    ]);
    await f.loadOlder();
    expect(await control.requests({ path: `/v1/spaces/${SPACE}/rooms/*/messages` })).toHaveLength(
      3,
    );
  });

  it("shows an entry that came with the page and again from the stream once", async () => {
    const f = follow();
    await until(() => live(f) === "live", "the stream");
    const newest = f.getSnapshot().lines[0]!;
    await control.pushEvent(
      "entry",
      {
        global_index: newest.index,
        timestamp_ms: newest.timestampMs,
        payload: { type: "message", parts: [{ kind: "text", text: newest.text }] },
      },
      { room: LOG_ROOM_ID },
    );
    await control.appendLogs({ room: LOG_ROOM_ID, count: 1 });
    await until(() => f.getSnapshot().lines[0]!.index === SEEDED_LOG_LINES + 1, "the new line");
    expect(f.getSnapshot().lines.filter((l) => l.index === newest.index)).toHaveLength(1);
  });

  it("aborts the stream when it is left, and tries nothing more", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const f = follow();
    await until(() => live(f) === "live", "the stream");
    await control.waitForStreams(1, { room: LOG_ROOM_ID });
    f.dispose();
    const deadline = Date.now() + 2000;
    while ((await control.streams()).some((s) => s.room === LOG_ROOM_ID)) {
      if (Date.now() > deadline) throw new Error("the room stream stayed open");
      await sleep(10);
    }
    await sleep(1200);
    expect(streamCalls(fetchSpy)).toHaveLength(1);
  });
});

describe("live lines (fake clock)", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });

  it("merges 100 entries that arrive within 250 ms in one list update", async () => {
    const f = follow();
    await until(() => live(f) === "live", "the stream");
    const updates: LogStreamState[] = [];
    f.subscribe(() => updates.push(f.getSnapshot()));
    await control.appendLogs({ room: LOG_ROOM_ID, count: 100 });
    await sleep(150);
    await vi.advanceTimersByTimeAsync(249);
    expect(updates).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(updates).toHaveLength(1);
    expect(updates[0]!.lines.slice(0, 100).map((l) => l.index)).toEqual(
      Array.from({ length: 100 }, (_, i) => SEEDED_LOG_LINES + 100 - i),
    );
  });
});

describe("reconnecting (fake clock)", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
  });
  let warn: MockInstance<typeof logger.warn>;
  /** Failures logged so far; each schedules its retry in the same step. */
  const failures = () =>
    warn.mock.calls.filter(([, message]) => message === "log stream dropped, retrying:").length;

  const SERIES = [1000, 2000, 4000, 8000, 16000, 30000, 30000];

  it.each([
    [
      "network drops",
      () =>
        control.script({
          method: "GET",
          path: STREAM_PATH,
          drop: true,
          times: SERIES.length + 1,
        }),
    ],
    [
      "answers accepted and ended at once",
      () => control.acceptAndEndStreams(SERIES.length + 1, { room: LOG_ROOM_ID }),
    ],
  ] as const)("backs off 1, 2, 4, 8, 16, 30, 30 s after %s", async (_name, script) => {
    await script();
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const f = follow();
    const settledAfter = (n: number) =>
      until(
        () => streamCalls(fetchSpy).length === n && live(f) === "reconnecting" && failures() === n,
        `attempt ${n} to end`,
      );
    await settledAfter(1);
    for (const [i, delay] of SERIES.entries()) {
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(streamCalls(fetchSpy)).toHaveLength(i + 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(streamCalls(fetchSpy)).toHaveLength(i + 2);
      await settledAfter(i + 2);
    }
    const resumed = await control.requests({ path: STREAM_PATH });
    expect(new Set(resumed.map((r) => r.rawQuery))).toEqual(
      new Set([`from_index=${SEEDED_LOG_LINES}`]),
    );
  });

  it.each([
    ["ends", () => control.endStreams({ room: LOG_ROOM_ID })],
    ["drops", () => control.dropStreams({ room: LOG_ROOM_ID })],
  ])(
    "retries after 1 s when a connection that delivered an entry %s, from the highest index",
    async (_name, cut) => {
      await control.acceptAndEndStreams(2, { room: LOG_ROOM_ID });
      const fetchSpy = vi.spyOn(globalThis, "fetch");
      const f = follow();
      const retryDue = (n: number) =>
        streamCalls(fetchSpy).length === n && live(f) === "reconnecting" && failures() === n;
      await until(() => retryDue(1), "the first retry");
      await vi.advanceTimersByTimeAsync(1000);
      await until(() => retryDue(2), "the second retry");
      await vi.advanceTimersByTimeAsync(2000);
      await until(() => live(f) === "live", "the third to open");
      await control.appendLogs({ room: LOG_ROOM_ID, count: 1 });
      await sleep(100);
      await vi.advanceTimersByTimeAsync(250);
      expect(f.getSnapshot().lines[0]!.index).toBe(SEEDED_LOG_LINES + 1);
      await cut();
      await until(() => live(f) !== "live", "the cut");
      await vi.advanceTimersByTimeAsync(999);
      expect(streamCalls(fetchSpy)).toHaveLength(3);
      await vi.advanceTimersByTimeAsync(1);
      expect(streamCalls(fetchSpy)).toHaveLength(4);
      const last = (await streamRequests(4)).at(-1)!;
      expect(last.rawQuery).toBe(`from_index=${SEEDED_LOG_LINES + 1}`);
    },
  );

  it.each([403, 404])(
    "a stream answered %i stops following and asks nothing more",
    async (status) => {
      await control.streamStatus(status, { room: LOG_ROOM_ID });
      const fetchSpy = vi.spyOn(globalThis, "fetch");
      const f = follow();
      await until(() => streamCalls(fetchSpy).length === 1 && live(f) === "stopped", "the refusal");
      await vi.advanceTimersByTimeAsync(120_000);
      expect(streamCalls(fetchSpy)).toHaveLength(1);
      f.tokenChanged("another token");
      await vi.advanceTimersByTimeAsync(120_000);
      expect(streamCalls(fetchSpy)).toHaveLength(1);
    },
  );

  it("a 401 renews the token and repeats once; one that remains waits for a new token", async () => {
    await control.streamStatus(401, { room: LOG_ROOM_ID, times: 2 });
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const before = EngineClient.getToken();
    const f = follow();
    await until(() => streamCalls(fetchSpy).length === 2 && live(f) === "stopped", "the refusals");
    expect(await control.requests({ path: `/v1/spaces/${SPACE}/refresh` })).toHaveLength(1);
    const renewed = EngineClient.getToken();
    expect(renewed).not.toBe(before);
    expect(onAuthFailure).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(120_000);
    f.tokenChanged(renewed);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(streamCalls(fetchSpy)).toHaveLength(2);

    const again = await control.signIn();
    EngineClient.setSession({ token: again.token, refreshToken: again.refreshToken, space: SPACE });
    f.tokenChanged(again.token);
    await until(() => live(f) === "live", "following again");
    const last = (await control.requests({ path: STREAM_PATH })).at(-1)!;
    expect(last.rawQuery).toBe(`from_index=${SEEDED_LOG_LINES}`);
    expect(last.headers.authorization).toBe(`Bearer ${again.token}`);
  });
});

describe("the log room lookup", () => {
  it("finds the room once per space for every caller", async () => {
    const [a, b] = await Promise.all([ensureLogRoom(SPACE), ensureLogRoom(SPACE)]);
    expect(a).toEqual({ id: LOG_ROOM_ID, name: "Logs" });
    expect(b).toBe(a);
    await ensureLogRoom(SPACE);
    const asked = await control.requests({ path: `/v1/spaces/${SPACE}/rooms` });
    expect(asked).toHaveLength(1);
    expect(asked[0]!.rawQuery).toBe("kind=log");
  });

  it("reads none for a member who does not read the log", async () => {
    await signedInEngine(control, "chen@northwind.test");
    expect(await ensureLogRoom(SPACE)).toBeNull();
  });

  it.each([400, 403, 404])("reads none on %i without a toast", async (status) => {
    const { onError } = await signedInEngine(control);
    await control.script({ path: `/v1/spaces/${SPACE}/rooms`, status });
    expect(await ensureLogRoom(SPACE)).toBeNull();
    expect(onError).not.toHaveBeenCalled();
  });

  it("drops a failed lookup from the cache with a warning, so the next caller asks again", async () => {
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
    await control.script({ path: `/v1/spaces/${SPACE}/rooms`, status: 500 });
    expect(await ensureLogRoom(SPACE)).toBeNull();
    expect(warn).toHaveBeenCalledWith("logs", "log room lookup failed:", expect.anything());
    expect(await ensureLogRoom(SPACE)).toEqual({ id: LOG_ROOM_ID, name: "Logs" });
  });
});

describe("the histogram", () => {
  it("asks with the range rounded outwards and the levels, and reads the server's count", async () => {
    const now = Date.now();
    const histogram = await fetchLogHistogram(SPACE, LOG_ROOM_ID, {
      fromMs: now - 86_400_000 + 0.5,
      toMs: now + 0.5,
      buckets: 30,
      levels: ["error", "warn"],
    });
    const [asked] = await control.requests({
      path: `${STREAM_PATH.replace("/stream", "")}/histogram`,
    });
    expect(asked!.query).toEqual({
      from_ms: String(Math.floor(now - 86_400_000 + 0.5)),
      to_ms: String(Math.ceil(now + 0.5)),
      buckets: "30",
      level: "error,warn",
    });
    expect(histogram!.buckets).toHaveLength(30);
    expect(histogram!.buckets.reduce((a, b) => a + b, 0)).toBeGreaterThan(0);
    expect(histogram!.counted_from_ms).toBeLessThan(now);
  });

  it("reads a 404 as a room the server cannot count", async () => {
    await control.script({ path: "/v1/spaces/*/rooms/*/histogram", status: 404 });
    const now = Date.now();
    expect(
      await fetchLogHistogram(SPACE, LOG_ROOM_ID, {
        fromMs: now - 1000,
        toMs: now,
        buckets: 30,
        levels: [],
      }),
    ).toBeNull();
  });
});
