import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { ConnectionStatus } from "../core/connectionStatus";
import type { Entry } from "../core/entry";
import { clearRoomMemory } from "../core/roomSync";
import { resetSpaceStream } from "../core/spaceStream";
import { clearTtlCaches } from "../core/ttlCache";
import { SignedIn, storeSession } from "./testing/roomHarness";
import { useRoomMessages } from "./useRoomMessages";
import { THREAD_NOT_LOADED, useRoomThreads } from "./useRoomThreads";

const control = useLocalService();
const SPACE = "northwind";
const THREADS = `/v1/spaces/${SPACE}/rooms/general/threads`;

beforeEach(() => {
  clearRoomMemory();
  clearTtlCaches();
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  resetSpaceStream();
  ConnectionStatus.reset();
});

let token = "";

/** Signs alice in for the hooks, and keeps her engine token for the test's own reads. */
async function signIn() {
  token = (await storeSession(control)).token;
}

async function newestMessages(n: number): Promise<Entry[]> {
  const res = await fetch(
    `${control.origins.engine}/v1/spaces/${SPACE}/rooms/general/messages?limit=${n}&before_index=${2 ** 53 - 1}`,
    { headers: { Authorization: `Bearer ${token}` } },
  );
  const page = (await res.json()) as { entries: Entry[] };
  await control.clearRequests();
  return page.entries.filter((e) => e.payload?.type === "message");
}

/** The ids of the threads of "general", oldest anchor first. */
async function listedThreads(): Promise<string[]> {
  const res = await fetch(`${control.origins.engine}${THREADS}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const { threads } = (await res.json()) as { threads: { id: string }[] };
  await control.clearRequests();
  expect(threads.length).toBeGreaterThan(0);
  return threads.map((t) => t.id).reverse();
}

/** Makes a thread on each entry, as the member does from the row. */
async function threadOn(entries: readonly Entry[]) {
  for (const e of entries) {
    const res = await fetch(
      `${control.origins.engine}/v1/spaces/${SPACE}/rooms/general/messages/${e.global_index}/thread`,
      {
        method: "POST",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body: "{}",
      },
    );
    expect(res.status).toBe(200);
  }
}

/** The hook alone, over a fixed list of the room's entries. */
function mountThreads(entries: Entry[]) {
  return renderHook(
    () => {
      const messagesRef = useRef(entries);
      return useRoomThreads({ space: SPACE, room: "general", messagesRef });
    },
    { wrapper: SignedIn },
  );
}

const threadRequests = (since = 0) =>
  control.requests({ method: "GET", path: THREADS, since }).then((list) => list);

describe("the thread list", () => {
  it("fills the map of 25 threads through pages with decreasing anchor_to", async () => {
    await signIn();
    const entries = (await newestMessages(40)).slice(-25);
    await threadOn(entries);
    await control.setThreadPageSize(10);
    await control.clearRequests();
    const view = mountThreads(entries);
    await act(() => view.result.current.fetchThreads(() => false));

    const anchors = entries.map((e) => e.global_index);
    expect([...view.result.current.threadsMap.keys()].sort((a, b) => a - b)).toEqual(anchors);
    expect(view.result.current.threadsMap.get(anchors[3]!)?.threadRoomId).toBe(
      `thread.general.${anchors[3]}`,
    );
    const sent = (await threadRequests()).map((r) => r.query);
    const from = String(anchors[0]);
    // The first page is the cached one, without a query; then each page ends below the last.
    expect(sent).toEqual([
      {},
      { anchor_from: from, anchor_to: String(anchors[15]! - 1) },
      { anchor_from: from, anchor_to: String(anchors[5]! - 1) },
    ]);
  });

  it.each([
    { status: 404, tries: 1 },
    { status: 403, tries: 1 },
    { status: 503, tries: 2 },
    { status: 429, tries: 2 },
  ])("answers $status: the list is asked $tries time(s)", async ({ status, tries }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await signIn();
    const entries = await newestMessages(20);
    await control.script({ method: "GET", path: THREADS, status, times: 5, body: {} });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: false });
    const view = mountThreads(entries);
    // Only failures here: nothing reaches React state, so the fetch runs outside act.
    let done = false;
    const run = view.result.current.fetchThreads(() => false).finally(() => (done = true));
    await vi.waitFor(async () => expect(await threadRequests()).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(999);
    expect(await threadRequests()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(done).toBe(true));
    await act(() => run);
    expect(await threadRequests()).toHaveLength(tries);
    expect(view.result.current.threadsMap.size).toBe(0);
  });

  it("keeps the map when a second try fails, and takes the answer of a second try that works", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await signIn();
    const entries = await newestMessages(20);
    await control.script({ method: "GET", path: THREADS, drop: true });
    const view = mountThreads(entries);
    await act(() => view.result.current.fetchThreads(() => false, 0, 10 ** 9));
    expect(await threadRequests()).toHaveLength(2);
    const ids = [...view.result.current.threadsMap.values()].map((t) => t.threadRoomId);
    expect(ids.sort()).toEqual((await listedThreads()).sort());
  });
});

describe("live updates", () => {
  function useLoadedRoom() {
    const messages = useRoomMessages({
      space: SPACE,
      room: "general",
      setTypingAgents: () => {},
      resetThreads: () => threads.resetThreads(),
      fetchThreads: (stale, from, to) => threads.fetchThreads(stale, from, to),
      onThreadUpdate: (event) => threads.onThreadUpdate(event),
      onRoomEnter: () => {},
      hasUnreadAtEntry: () => false,
    });
    const threads = useRoomThreads({
      space: SPACE,
      room: "general",
      messagesRef: messages.messagesRef,
    });
    return { messages, threads };
  }

  it("adds an anchor from an update with a thread id and ignores one without", async () => {
    await signIn();
    const view = renderHook(useLoadedRoom, { wrapper: SignedIn });
    await control.waitForStreams(1, { space: SPACE });
    await waitFor(() => expect(view.result.current.messages.loading).toBe(false));
    const [a, b] = view.result.current.messages.messages.slice(-2).map((e) => e.global_index);
    await control.pushEvent("thread_update", {
      room_id: "general",
      anchor_index: a,
      message_count: 4,
      last_activity_at: 1_700_000_000,
    });
    await control.pushEvent("thread_update", {
      room_id: "general",
      anchor_index: b,
      thread_room_id: `thread.general.${b}`,
      message_count: 2,
      last_activity_at: 1_700_000_000,
    });
    await waitFor(() => expect(view.result.current.threads.threadsMap.has(b!)).toBe(true));
    expect(view.result.current.threads.threadsMap.get(b!)).toEqual({
      threadRoomId: `thread.general.${b}`,
      messageCount: 2,
      lastActivityAt: 1_700_000_000_000,
    });
    expect(view.result.current.threads.threadsMap.has(a!)).toBe(false);
  });
});

describe("creating and opening", () => {
  it("creates a thread from a row and opens it; a chip whose anchor is not loaded says so", async () => {
    await signIn();
    const entries = await newestMessages(10);
    const anchor = entries.at(-1)!;
    const view = mountThreads(entries);
    await act(() => view.result.current.handleReplyInThread(anchor.global_index, anchor));
    const id = `thread.general.${anchor.global_index}`;
    expect(view.result.current.activeThread).toEqual({
      threadRoomId: id,
      parentRoomId: "general",
      anchorIndex: anchor.global_index,
      anchorMessage: anchor,
    });
    expect(view.result.current.threadsMap.get(anchor.global_index)?.messageCount).toBe(0);
    expect(view.result.current.creatingThreadForIndex).toBeNull();

    // The seeded thread on an old message is far above the loaded entries.
    const [old] = await listedThreads();
    await act(() => view.result.current.fetchThreads(() => false, 0, 10 ** 9));
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    act(() => void view.result.current.openThread(old!));
    expect(view.result.current.threadError).toBe(THREAD_NOT_LOADED);
    expect(view.result.current.activeThread?.threadRoomId).toBe(id);
    act(() => vi.advanceTimersByTime(3000));
    expect(view.result.current.threadError).toBeNull();
  });

  it("shows the failure of a creation for 3 s", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await signIn();
    const entries = await newestMessages(10);
    await control.script({
      method: "POST",
      path: `/v1/spaces/${SPACE}/rooms/general/messages/*/thread`,
      status: 500,
      body: {},
    });
    const view = mountThreads(entries);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    await act(() => view.result.current.handleReplyInThread(entries[0]!.global_index, entries[0]!));
    expect(view.result.current.threadError).toBe("Failed to create thread. Please try again.");
    expect(view.result.current.activeThread).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(view.result.current.threadError).toBeNull();
  });
});
