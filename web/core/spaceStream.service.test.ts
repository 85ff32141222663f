import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import type { SignIn } from "../../tests/service/controlClient";
import { getAgentStatusLine, resetAgentStatus } from "./agentStatus";
import { ConnectionStatus, getConnectionStatus } from "./connectionStatus";
import { EngineClient } from "./engineClient";
import { logger } from "./logger";
import {
  resetSpaceStream,
  startSpaceStream,
  subscribeToAgentUpdates,
  subscribeToAllEntries,
  subscribeToMandateUpdates,
  subscribeToPresence,
  subscribeToRoom,
  subscribeToStepsUpdates,
  subscribeToWorkUpdates,
} from "./spaceStream";
import { getRoomCached, listRoomThreadsCached } from "./ttlCache";

const control = useLocalService();

// Captured before any test fakes the clock: waiting for the service stays real.
const realSetTimeout = globalThis.setTimeout.bind(globalThis);

async function until(condition: () => boolean, what: string, timeoutMs = 4000): Promise<void> {
  const deadline = performance.now() + timeoutMs;
  while (!condition()) {
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => realSetTimeout(done, 5));
  }
}

let stop: (() => void) | null = null;
let who: SignIn;

function open(token = who.token, space = who.space): void {
  stop?.();
  EngineClient.configure({ token, refreshToken: who.refreshToken, space }, {});
  stop = startSpaceStream(token, space);
}

/** Every event delivered, in delivery order, as [kind, record]. */
function recordAll(room = "general"): [string, unknown][] {
  const seen: [string, unknown][] = [];
  const note = (kind: string) => (record: unknown) => seen.push([kind, record]);
  subscribeToAllEntries(note("all-entries"));
  subscribeToRoom(room, {
    onEntry: note("entry"),
    onTyping: note("typing"),
    onThreadUpdate: note("thread"),
    onOffsetUpdate: note("offset"),
    onReaction: note("reaction"),
  });
  subscribeToPresence(note("presence"));
  subscribeToMandateUpdates(note("mandate"));
  subscribeToStepsUpdates(note("steps"));
  subscribeToWorkUpdates(note("work"));
  subscribeToAgentUpdates(note("agent"));
  return seen;
}

const streamCalls = (spy: { mock: { calls: unknown[][] } }) =>
  spy.mock.calls.filter(([url]) => String(url).endsWith("/stream"));

beforeEach(async () => {
  resetSpaceStream();
  resetAgentStatus();
  ConnectionStatus.reset();
  who = await control.signIn();
});

afterEach(() => {
  stop?.();
  stop = null;
  vi.useRealTimers();
});

async function connected(): Promise<void> {
  await until(() => getConnectionStatus().status === "connected", "the stream to connect");
  await control.waitForStreams(1);
}

describe("line framing", () => {
  const sample =
    'event: entry\ndata: {"room_id":"general","entry":{"global_index":7,"sender":"nw-bruno",' +
    '"timestamp_ms":1700000000000,"payload":{"type":"message","parts":[{"kind":"text","text":"Grüße ✓"}]}}}\n\n' +
    ": keep-alive\n\n" +
    'event: presence\ndata: {"agent_id":"nw-bruno","online":true}\n\n';
  const length = new TextEncoder().encode(sample).length;

  it("delivers each event once wherever the chunks split it, inside characters too", async () => {
    const seen = recordAll();
    open();
    await connected();
    for (let cut = 1; cut < length; cut += 1) {
      await control.streamBytes(sample, [cut], {}, 2);
      await until(
        () => seen.filter(([kind]) => kind === "entry").length >= cut,
        `the entry split at byte ${cut}`,
      );
      const entries = seen.filter(([kind]) => kind === "entry");
      const presence = seen.filter(([kind]) => kind === "presence");
      expect([entries.length, presence.length]).toEqual([cut, cut]);
      const record = entries.at(-1)![1] as { entry: { payload: { parts: { text: string }[] } } };
      expect(record.entry.payload.parts[0]!.text).toBe("Grüße ✓");
    }
  }, 60000);

  it("reads several events of one chunk, skips comments, unknown events and malformed data", async () => {
    const errors = vi.spyOn(logger, "error").mockImplementation(() => {});
    const seen = recordAll();
    open();
    await connected();
    await control.streamChunks([
      ": a comment\n" +
        'event: typing\ndata: {"room_id":"general","agent_id":"nw-bruno","typing":true}\n\n' +
        'event: mystery\ndata: {"room_id":"general"}\n\n' +
        'event: thread_update\ndata: {"room_id":"general","anchor_index":0,"id":"thread.general.0","message_count":2}\n\n' +
        'event: thread_update\ndata: {"room_id":"general","anchor_index":3}\n\n' +
        'event:presence\ndata: {"agent_id":"unnamed","online":true}\n\n' +
        "event: presence\ndata: secret words, not JSON\n\n" +
        'event: presence\ndata: {"agent_id":"a","online":true}\ndata: {"agent_id":"b","online":false}\n\n' +
        'event: presence\ndata: {"agent_id":"last","online":true}\n\n',
    ]);
    await until(
      () => seen.some(([, r]) => (r as { agent_id?: string }).agent_id === "last"),
      "the last event",
    );
    expect(seen).toEqual([
      ["typing", { room_id: "general", agent_id: "nw-bruno", typing: true }],
      [
        "thread",
        {
          room_id: "general",
          anchor_index: 0,
          thread_room_id: "thread.general.0",
          message_count: 2,
          last_activity_at: undefined,
        },
      ],
      ["presence", { agent_id: "a", online: true }],
      ["presence", { agent_id: "b", online: false }],
      ["presence", { agent_id: "last", online: true }],
    ]);
    const parseFailure = errors.mock.calls.find(
      ([, message]) => message === "Failed to parse SSE event:",
    );
    expect(parseFailure).toBeDefined();
    expect(parseFailure).toContain("presence");
    expect(JSON.stringify(errors.mock.calls)).not.toContain("secret words");
  });
});

describe("delivery", () => {
  it("routes every event of the engine to its subscribers", async () => {
    const seen = recordAll();
    open();
    await connected();
    const cached = vi.fn(async () => ["first page"]);
    await listRoomThreadsCached(who.space, "general", cached);
    const avatar = { hash: "a".repeat(64), mime: "image/png", updated_at_ms: 5 };
    await control.emitEvent("entry", {
      room_id: "general",
      entry: { global_index: 3, sender: "nw-bruno", timestamp_ms: 1, payload: { type: "message" } },
    });
    await control.emitEvent("typing", { room_id: "general", agent_id: "nw-bruno", typing: true });
    await control.emitEvent("presence", { agent_id: "nw-bruno", online: false });
    await control.setAgentStatus(who.space, "nw-atlas", {
      state: "working",
      room_id: "general",
      text: "Reading the logs",
      at_ms: 42,
    });
    await control.emitEvent("mandate_update", {
      agent_id: "nw-atlas",
      revision: 4,
      hash: "sha256:ab",
    });
    await control.emitEvent("thread_update", {
      room_id: "general",
      parent_room_id: "general",
      anchor_index: 2,
      id: "thread.general.2",
      message_count: 3,
      last_activity_at: 1700000000,
    });
    await control.emitEvent("offset_update", {
      room_id: "general",
      agent_id: "nw-bruno",
      index: 3,
      at_ms: 9,
    });
    await control.emitEvent("reaction_update", {
      room_id: "general",
      index: 3,
      emoji: "👍",
      agent_id: "nw-bruno",
      action: "add",
      count: 1,
    });
    await control.emitEvent("steps_update", {
      space_id: who.space,
      room_id: "work-1",
      step_id: "s1",
      step: { id: "s1", description: "Draft", status: "in_progress" },
    });
    await control.emitEvent("work_update", {
      space_id: who.space,
      room_id: "work-1",
      name: "Launch",
      status: "archived",
      last_activity_at: 1700000000,
      kind: null,
    });
    await control.emitEvent("agent_update", {
      space_id: who.space,
      agent_id: "nw-atlas",
      name: "Atlas",
      username: "atlas",
      avatar,
    });
    await until(
      () => seen.some(([kind]) => kind === "agent") && seen.some(([kind]) => kind === "entry"),
      "the agent update and the entry",
    );
    expect(seen.map(([kind]) => kind).sort()).toEqual(
      [
        "all-entries",
        "entry",
        "typing",
        "presence",
        "mandate",
        "thread",
        "offset",
        "reaction",
        "steps",
        "work",
        "agent",
      ].sort(),
    );
    const of = (kind: string) => seen.find(([k]) => k === kind)![1];
    expect(seen.findIndex(([k]) => k === "all-entries")).toBeLessThan(
      seen.findIndex(([k]) => k === "entry"),
    );
    expect(of("mandate")).toEqual({ agent_id: "nw-atlas", revision: 4, hash: "sha256:ab" });
    expect(of("offset")).toEqual({ room_id: "general", agent_id: "nw-bruno", index: 3, at_ms: 9 });
    expect(of("steps")).toMatchObject({ space_id: who.space, room_id: "work-1", step_id: "s1" });
    expect(of("work")).toEqual({
      space_id: who.space,
      room_id: "work-1",
      name: "Launch",
      status: "archived",
      last_activity_at: 1700000000000,
      kind: null,
    });
    expect(of("agent")).toEqual({
      space_id: who.space,
      agent_id: "nw-atlas",
      name: "Atlas",
      username: "atlas",
      avatar,
    });
    expect(getAgentStatusLine(who.space, "nw-atlas")).toEqual({
      state: "working",
      room_id: "general",
      text: "Reading the logs",
      at_ms: 42,
    });
    // The thread update dropped the room's cached thread lists.
    await listRoomThreadsCached(who.space, "general", cached);
    expect(cached).toHaveBeenCalledTimes(2);
  });

  it("hands entries over in batches, so other events overtake them", async () => {
    const seen = recordAll();
    open();
    await connected();
    await control.streamChunks([
      'event: entry\ndata: {"room_id":"general","entry":{"global_index":1}}\n\n' +
        'event: entry\ndata: {"room_id":"general","entry":{"global_index":2}}\n\n' +
        'event: presence\ndata: {"agent_id":"nw-bruno","online":true}\n\n',
    ]);
    await until(() => seen.length >= 5, "two entries and the presence");
    expect(
      seen.map(([kind, r]) => [
        kind,
        (r as { entry?: { global_index: number } }).entry?.global_index,
      ]),
    ).toEqual([
      ["presence", undefined],
      ["all-entries", 1],
      ["entry", 1],
      ["all-entries", 2],
      ["entry", 2],
    ]);
  });

  it("goes on delivering when a subscriber throws, and unsubscribed ones hear nothing", async () => {
    const errors = vi.spyOn(logger, "error").mockImplementation(() => {});
    const heard: string[] = [];
    subscribeToPresence(() => {
      throw new Error("broken screen");
    });
    subscribeToPresence((e) => heard.push(`second ${e.agent_id}`));
    const gone = subscribeToPresence((e) => heard.push(`gone ${e.agent_id}`));
    gone.unsubscribe();
    const room = subscribeToRoom("general", {
      onEntry: () => {
        throw new Error("broken room");
      },
    });
    subscribeToRoom("general", { onEntry: (e) => heard.push(`room ${e.entry.global_index}`) });
    open();
    await connected();
    await control.emitEvent("presence", { agent_id: "nw-bruno", online: true });
    await control.emitEvent("entry", { room_id: "general", entry: { global_index: 4 } });
    await until(() => heard.length >= 2, "both deliveries");
    expect(heard).toEqual(["second nw-bruno", "room 4"]);
    expect(errors.mock.calls.map(([tag, message]) => [tag, message])).toEqual([
      ["sse", "Error in presence subscriber:"],
      ["sse", "Error in room entry subscriber:"],
    ]);
    room.unsubscribe();
  });
});

describe("connection state", () => {
  it("clears the one-minute caches on a fresh connection only", async () => {
    const details = vi.fn(async () => ({ id: "general" }));
    await getRoomCached(who.space, "general", details);
    open();
    await connected();
    await getRoomCached(who.space, "general", details);
    expect(details).toHaveBeenCalledTimes(2);
    ConnectionStatus.set({ status: "connected" });
    await getRoomCached(who.space, "general", details);
    expect(details).toHaveBeenCalledTimes(2);
    expect(getConnectionStatus().connectedAt).not.toBeNull();
  });

  it("sends only the bearer token, and teardown leaves it disconnected", async () => {
    const mark = await control.mark();
    open();
    await connected();
    const [req] = await control.requests({ path: `/v1/spaces/${who.space}/stream`, since: mark });
    expect(req!.headers.authorization).toBe(`Bearer ${who.token}`);
    expect(req!.rawQuery).toBe("");
    stop!();
    stop = null;
    expect(getConnectionStatus()).toEqual({
      status: "disconnected",
      error: null,
      connectedAt: null,
    });
  });
});

describe("reconnecting (fake clock)", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });

  const SERIES = [1000, 2000, 4000, 8000, 16000, 30000, 30000];

  it.each([
    ["503 answers", () => control.streamStatus(503, { times: SERIES.length + 1 }), "error"],
    [
      "answers accepted and ended at once",
      () => control.acceptAndEndStreams(SERIES.length + 1),
      "disconnected",
    ],
  ] as const)("backs off 1, 2, 4, 8, 16, 30, 30 s after %s", async (_name, script, settled) => {
    vi.spyOn(logger, "error").mockImplementation(() => {});
    await script();
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    open();
    const settledAfter = (n: number) =>
      until(
        () => streamCalls(fetchSpy).length === n && getConnectionStatus().status === settled,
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
  });

  // Two refusals first, so that a connection which keeps the series going
  // shows as 4 s and one that resets it as 1 s.
  it.each([
    ["nothing (accepted and ended at once)", 4000, () => control.acceptAndEndStreams(1)],
    ["only a keep-alive comment", 1000, () => control.streamChunks([": keep-alive\n\n"])],
    ["an event", 1000, () => control.emitEvent("presence", { agent_id: "nw-carla", online: true })],
  ] as const)(
    "after a connection that carried %s and was closed, retries after %i ms",
    async (_name, delay, carry) => {
      vi.spyOn(logger, "error").mockImplementation(() => {});
      await control.streamStatus(503, { times: 2 });
      const dropsAtOnce = delay === 4000;
      if (dropsAtOnce) await carry();
      const fetchSpy = vi.spyOn(globalThis, "fetch");
      open();
      await until(() => getConnectionStatus().status === "error", "the first refusal");
      await vi.advanceTimersByTimeAsync(1000);
      await until(
        () => streamCalls(fetchSpy).length === 2 && getConnectionStatus().status === "error",
        "the second refusal",
      );
      await vi.advanceTimersByTimeAsync(2000);
      if (!dropsAtOnce) {
        await connected();
        await carry();
        await control.endStreams();
      }
      await until(
        () => streamCalls(fetchSpy).length === 3 && getConnectionStatus().status === "disconnected",
        "the end of the answer",
      );
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(streamCalls(fetchSpy)).toHaveLength(3);
      await vi.advanceTimersByTimeAsync(1);
      expect(streamCalls(fetchSpy)).toHaveLength(4);
    },
  );

  it.each([401, 403, 404])("stops after a %i answer until the token changes", async (status) => {
    vi.spyOn(logger, "warn").mockImplementation(() => {});
    await control.streamStatus(status, { times: 1 });
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    open();
    await until(() => getConnectionStatus().status === "error", "the refusal");
    expect(getConnectionStatus().error).toBe(
      status === 404 ? "SSE connection failed: 404" : `SSE auth failure: ${status}`,
    );
    await vi.advanceTimersByTimeAsync(120_000);
    expect(streamCalls(fetchSpy)).toHaveLength(1);
    const again = await control.signIn();
    open(again.token, again.space);
    await connected();
    expect(streamCalls(fetchSpy)).toHaveLength(2);
  });

  it("reconnects 45 s after the last chunk, 10 ms after giving up on the silent one", async () => {
    const heard: string[] = [];
    subscribeToPresence((e) => heard.push(e.agent_id));
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    open();
    await connected();
    await vi.advanceTimersByTimeAsync(30_000);
    await control.emitEvent("presence", { agent_id: "nw-bruno", online: true });
    await until(() => heard.length >= 1, "the event");
    await vi.advanceTimersByTimeAsync(44_999);
    expect(streamCalls(fetchSpy)).toHaveLength(1);
    expect(getConnectionStatus().status).toBe("connected");
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(9);
    expect(streamCalls(fetchSpy)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => streamCalls(fetchSpy).length === 2, "the new request");
    await until(() => getConnectionStatus().status === "connected", "the new connection");
  });

  it("retries after a broken connection", async () => {
    vi.spyOn(logger, "error").mockImplementation(() => {});
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    open();
    await connected();
    await control.dropStreams();
    await until(() => getConnectionStatus().status === "error", "the failure");
    await vi.advanceTimersByTimeAsync(1000);
    expect(streamCalls(fetchSpy)).toHaveLength(2);
  });
});
