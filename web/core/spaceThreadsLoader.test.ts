import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./apiError";
import type { SpaceThreadQuery } from "./roomCalls";
import type { EntryEvent } from "./streamEvents";
import { SpaceThreadsLoader, type ThreadsCalls, type ThreadsRoom } from "./spaceThreadsLoader";
import { THREADS_ERROR, ThreadsStore, type ThreadScope } from "./threadsStore";

interface Rec {
  id: string;
  parent_room_id: string;
  anchor_index: number;
  message_count: number;
  unread_count: number;
  participating: boolean;
  last_activity_at: number;
}

/** A thread record "thread.<parent>.<anchor>". */
const rec = (parent: string, anchor: number, extra: Partial<Rec> = {}): Rec => ({
  id: `thread.${parent}.${anchor}`,
  parent_room_id: parent,
  anchor_index: anchor,
  message_count: 1,
  unread_count: 0,
  participating: true,
  last_activity_at: 1_750_000_000_000 + anchor,
  ...extra,
});

const spacePage = (threads: Rec[], next: string | null = null) => ({
  threads,
  has_more: next !== null,
  next_cursor: next,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function fakeCalls() {
  const listSpaceThreads = vi.fn<ThreadsCalls["listSpaceThreads"]>(async () => spacePage([]));
  const listRoomThreads = vi.fn<ThreadsCalls["listRoomThreads"]>(async () => []);
  return { listSpaceThreads, listRoomThreads };
}

const rooms = (...ids: [string, number?][]): ThreadsRoom[] =>
  ids.map(([room_id, thread_unread_count = 0]) => ({ room_id, thread_unread_count }));

const reply = (room = "thread.general.1"): EntryEvent => ({
  room_id: room,
  parent_room_id: "general",
  entry: { global_index: 5 } as EntryEvent["entry"],
});

const state = (scope: ThreadScope) => ThreadsStore.getSnapshot()[scope];
const idsOf = (scope: ThreadScope) => state(scope).threads.map((t) => t.threadRoomId);
const queries = (calls: ReturnType<typeof fakeCalls>): SpaceThreadQuery[] =>
  calls.listSpaceThreads.mock.calls.map(([, query]) => query ?? {});
const settle = () => vi.advanceTimersByTimeAsync(0);

let loader: SpaceThreadsLoader | null = null;
const unsubscribes: (() => void)[] = [];
const watch = (scope: ThreadScope) => unsubscribes.push(ThreadsStore.subscribe(scope, () => {}));

function startLoader(calls: ThreadsCalls, roomList: ThreadsRoom[] = []) {
  loader = new SpaceThreadsLoader("north", calls);
  loader.start(roomList);
  return loader;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  loader?.stop();
  loader = null;
  unsubscribes.splice(0).forEach((off) => off());
  ThreadsStore.reset();
  vi.useRealTimers();
});

describe("loading a scope", () => {
  it("requests nothing without a subscriber; the first subscriber to all loads once", async () => {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockResolvedValue(spacePage([rec("general", 3)], "25"));
    startLoader(calls);
    loader!.onEntry(reply());
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls.listSpaceThreads).not.toHaveBeenCalled();

    watch("all");
    watch("all");
    await settle();
    expect(calls.listSpaceThreads.mock.calls).toEqual([
      ["north", { scope: "all", limit: 25 }, { silent: true }],
    ]);
    expect(state("all")).toMatchObject({
      loading: false,
      hasMore: true,
      nextCursor: "25",
      error: null,
    });
    expect(idsOf("all")).toEqual(["thread.general.3"]);
  });

  it("loads the scopes subscribed before the loader starts", async () => {
    const calls = fakeCalls();
    watch("participating");
    startLoader(calls);
    await settle();
    expect(queries(calls)).toEqual([{ scope: "participating", limit: 25 }]);
  });

  it("keeps the threads and sets the error text when a load fails", async () => {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockResolvedValueOnce(spacePage([rec("general", 1)]));
    calls.listSpaceThreads.mockRejectedValueOnce(new ApiError(500, "boom"));
    startLoader(calls);
    watch("all");
    await settle();
    await ThreadsStore.reload("all");
    expect(state("all")).toMatchObject({ loading: false, error: THREADS_ERROR });
    expect(idsOf("all")).toEqual(["thread.general.1"]);
    expect(console.warn).toHaveBeenCalledWith(
      "[threads] Failed to load all threads:",
      expect.any(ApiError),
    );
  });

  it("drops a first page that a later reload overtook", async () => {
    const calls = fakeCalls();
    const slow = deferred<unknown>();
    calls.listSpaceThreads.mockReturnValueOnce(slow.promise);
    calls.listSpaceThreads.mockResolvedValueOnce(spacePage([rec("general", 2)]));
    startLoader(calls);
    watch("all");
    await ThreadsStore.reload("all");
    slow.resolve(spacePage([rec("general", 1)]));
    await settle();
    expect(idsOf("all")).toEqual(["thread.general.2"]);
  });
});

describe("loading more", () => {
  async function loadedWith(cursor: string | null) {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockResolvedValueOnce(spacePage([rec("general", 1)], cursor));
    startLoader(calls);
    watch("all");
    await settle();
    return calls;
  }

  it("appends the next page from the cursor", async () => {
    const calls = await loadedWith("25");
    calls.listSpaceThreads.mockResolvedValueOnce(spacePage([rec("general", 1), rec("design", 4)]));
    await ThreadsStore.loadMore("all");
    expect(queries(calls)[1]).toEqual({ scope: "all", limit: 25, cursor: "25" });
    expect(idsOf("all")).toEqual(["thread.general.1", "thread.design.4"]);
    expect(state("all")).toMatchObject({ loadingMore: false, hasMore: false, nextCursor: null });
  });

  it.each([
    ["without a cursor", null, () => {}],
    ["while loading", "25", () => ThreadsStore.setLoading("all", true)],
    ["while loading more", "25", () => ThreadsStore.setLoadingMore("all", true)],
  ])("does nothing %s", async (_, cursor, prepare) => {
    const calls = await loadedWith(cursor);
    prepare();
    await ThreadsStore.loadMore("all");
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(1);
  });

  it("lets a reload started meanwhile win", async () => {
    const calls = await loadedWith("25");
    const more = deferred<unknown>();
    calls.listSpaceThreads.mockReturnValueOnce(more.promise);
    calls.listSpaceThreads.mockResolvedValueOnce(spacePage([rec("general", 9)]));
    const loading = ThreadsStore.loadMore("all");
    await ThreadsStore.reload("all");
    more.resolve(spacePage([rec("design", 2)]));
    await loading;
    expect(idsOf("all")).toEqual(["thread.general.9"]);
    expect(state("all").loadingMore).toBe(false);
  });

  it("sets the error text when the next page fails", async () => {
    const calls = await loadedWith("25");
    calls.listSpaceThreads.mockRejectedValueOnce(new Error("offline"));
    await ThreadsStore.loadMore("all");
    expect(state("all")).toMatchObject({ loadingMore: false, error: THREADS_ERROR });
    expect(idsOf("all")).toEqual(["thread.general.1"]);
  });
});

describe("the unread scope", () => {
  it("gathers pages of 100 by cursor, at most 20 of them", async () => {
    const calls = fakeCalls();
    let n = 0;
    calls.listSpaceThreads.mockImplementation(async () => {
      n += 1;
      return spacePage([rec("general", n, { unread_count: 1 }), rec("general", 1)], String(n));
    });
    startLoader(calls);
    watch("unread");
    await settle();
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(20);
    expect(queries(calls).slice(0, 2)).toEqual([
      { scope: "unread", limit: 100 },
      { scope: "unread", limit: 100, cursor: "1" },
    ]);
    expect(state("unread").threads).toHaveLength(20);
    expect([state("unread").hasMore, state("unread").nextCursor]).toEqual([false, null]);
  });

  it("filters the member's threads itself, for the rest of the space, once the engine answers 400", async () => {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockImplementation(async (_space, query) => {
      if (query?.scope === "unread") throw new ApiError(400, "Unknown scope");
      return spacePage([rec("general", 1, { unread_count: 2 }), rec("general", 2)]);
    });
    startLoader(calls);
    watch("unread");
    await settle();
    expect(idsOf("unread")).toEqual(["thread.general.1"]);
    await ThreadsStore.reload("unread");
    expect(queries(calls).map((q) => q.scope)).toEqual([
      "unread",
      "participating",
      "participating",
    ]);
    expect(state("unread").error).toBeNull();
  });

  it("asks for unread again in the next space", async () => {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockRejectedValueOnce(new ApiError(400, "Unknown scope"));
    startLoader(calls);
    watch("unread");
    await settle();
    loader!.stop();
    startLoader(calls);
    await settle();
    expect(queries(calls).map((q) => q.scope)).toEqual(["unread", "participating", "unread"]);
  });

  it("refreshes quietly after a change of the unread total, at least 2000 ms apart", async () => {
    const calls = fakeCalls();
    startLoader(calls, rooms(["general", 0]));
    watch("unread");
    await settle();
    const loads = () => calls.listSpaceThreads.mock.calls.length;
    expect(loads()).toBe(1);

    loader!.setRooms(rooms(["general", 1]));
    await vi.advanceTimersByTimeAsync(399);
    expect(loads()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(loads()).toBe(2);

    await vi.advanceTimersByTimeAsync(200);
    loader!.setRooms(rooms(["general", 2]));
    loader!.setRooms(rooms(["general", 3], ["design", 1]));
    await vi.advanceTimersByTimeAsync(1799);
    expect(loads()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(loads()).toBe(3);
    await vi.advanceTimersByTimeAsync(5000);
    expect(loads()).toBe(3);
  });

  it("does not refresh on the total's first observation, nor without subscribers", async () => {
    const calls = fakeCalls();
    startLoader(calls, rooms(["general", 4]));
    loader!.setRooms(rooms(["general", 5]));
    watch("unread");
    await vi.advanceTimersByTimeAsync(3000);
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(1);
  });

  it("shows a failed quiet refresh only while the first load is still running", async () => {
    vi.spyOn(console, "debug").mockImplementation(() => {});
    const calls = fakeCalls();
    calls.listSpaceThreads.mockReturnValueOnce(new Promise(() => {}));
    calls.listSpaceThreads.mockRejectedValueOnce(new Error("offline"));
    startLoader(calls, rooms(["general", 0]));
    watch("unread");
    loader!.setRooms(rooms(["general", 1]));
    await vi.advanceTimersByTimeAsync(400);
    expect(state("unread")).toMatchObject({ loading: false, error: THREADS_ERROR });

    ThreadsStore.setFirstPage("unread", { threads: [], hasMore: false, nextCursor: null });
    calls.listSpaceThreads.mockRejectedValueOnce(new Error("offline"));
    loader!.setRooms(rooms(["general", 2]));
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(3);
    expect(state("unread").error).toBeNull();
  });
});

describe("live thread replies", () => {
  it("refresh each subscribed scope once per burst, keeping threads of later pages", async () => {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockImplementation(async (_space, query) =>
      query?.cursor ? spacePage([rec("design", 1)]) : spacePage([rec("general", 1)], "25"),
    );
    startLoader(calls);
    watch("all");
    watch("participating");
    watch("unread");
    await settle();
    await ThreadsStore.loadMore("all");
    expect(idsOf("all")).toEqual(["thread.general.1", "thread.design.1"]);
    calls.listSpaceThreads.mockClear();
    calls.listSpaceThreads.mockResolvedValue(spacePage([rec("random", 7)], "25"));

    loader!.onEntry(reply());
    await vi.advanceTimersByTimeAsync(200);
    loader!.onEntry(reply());
    loader!.onEntry({ ...reply(), parent_room_id: undefined });
    await vi.advanceTimersByTimeAsync(199);
    loader!.onEntry(reply());
    expect(calls.listSpaceThreads).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(
      queries(calls)
        .map((q) => q.scope)
        .sort(),
    ).toEqual(["all", "participating"]);
    expect(idsOf("all")).toEqual(["thread.random.7", "thread.general.1", "thread.design.1"]);
    expect(state("all").nextCursor).toBe("25");
  });

  it("ignore entries that are not thread replies", async () => {
    const calls = fakeCalls();
    startLoader(calls);
    watch("all");
    await settle();
    loader!.onEntry({ room_id: "general", entry: { global_index: 1 } as EntryEvent["entry"] });
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(1);
  });
});

describe("engines without the space-wide list", () => {
  function perRoomEngine(failing: string[] = []) {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockRejectedValue(new ApiError(404, "Not found"));
    const lists: Record<string, Rec[]> = {
      general: [
        rec("general", 1, { last_activity_at: 100 }),
        rec("general", 5, { last_activity_at: 100 }),
      ],
      design: [rec("design", 2, { last_activity_at: 300, participating: false, unread_count: 1 })],
      random: [rec("random", 3, { unread_count: 2 })],
    };
    calls.listRoomThreads.mockImplementation(async (_space, room) => {
      if (failing.includes(room)) throw new ApiError(500, "boom");
      return lists[room] ?? [];
    });
    return calls;
  }

  it("gather per room for every later load, sorted by activity, filtered by scope", async () => {
    const calls = perRoomEngine();
    startLoader(calls, rooms(["general"], ["design"], ["random"]));
    watch("all");
    watch("unread");
    await settle();
    expect(idsOf("all")).toEqual([
      "thread.random.3",
      "thread.design.2",
      "thread.general.5",
      "thread.general.1",
    ]);
    expect(idsOf("unread")).toEqual(["thread.random.3"]);
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(2);
    expect(calls.listRoomThreads).toHaveBeenCalledWith("north", "general", {}, { silent: true });

    watch("participating");
    await settle();
    expect(idsOf("participating")).toEqual([
      "thread.random.3",
      "thread.general.5",
      "thread.general.1",
    ]);
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(2);
  });

  it("reload the subscribed scopes when the set of rooms changes", async () => {
    const calls = perRoomEngine();
    startLoader(calls, rooms(["general"], ["design"]));
    watch("all");
    await settle();
    calls.listRoomThreads.mockClear();
    loader!.setRooms(rooms(["design"], ["general"]));
    await settle();
    expect(calls.listRoomThreads).not.toHaveBeenCalled();

    loader!.setRooms(rooms(["design"], ["general"], ["random"]));
    await settle();
    expect(calls.listRoomThreads.mock.calls.map(([, room]) => room)).toEqual([
      "design",
      "general",
      "random",
    ]);
    expect(idsOf("all")).toContain("thread.random.3");
  });

  it.each([
    ["every room fails", ["general", "design"], THREADS_ERROR, []],
    ["one room answers", ["design"], null, ["thread.general.5", "thread.general.1"]],
  ])("when %s", async (_, failing, error, ids) => {
    vi.spyOn(console, "debug").mockImplementation(() => {});
    startLoader(perRoomEngine(failing), rooms(["general"], ["design"]));
    watch("all");
    await settle();
    expect(state("all").error).toBe(error);
    expect(idsOf("all")).toEqual(ids);
  });

  it("gather at most 6 rooms at a time", async () => {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockRejectedValue(new ApiError(404, "Not found"));
    let running = 0;
    let most = 0;
    calls.listRoomThreads.mockImplementation(async () => {
      most = Math.max(most, ++running);
      await new Promise((done) => setTimeout(done, 10));
      running -= 1;
      return [];
    });
    startLoader(calls, rooms(...Array.from({ length: 14 }, (_, i): [string] => [`room-${i}`])));
    watch("all");
    await vi.advanceTimersByTimeAsync(100);
    expect([most, calls.listRoomThreads.mock.calls.length, state("all").loading]).toEqual([
      6,
      14,
      false,
    ]);
  });
});

describe("a space change", () => {
  it("drops answers in flight, resets the store and lets the next space ask the list again", async () => {
    const calls = fakeCalls();
    calls.listSpaceThreads.mockResolvedValueOnce(spacePage([rec("general", 1)]));
    startLoader(calls);
    watch("all");
    await settle();
    const late = deferred<unknown>();
    calls.listSpaceThreads.mockReturnValueOnce(late.promise);
    void ThreadsStore.reload("all");
    const told = vi.fn();
    unsubscribes.push(ThreadsStore.subscribe("all", told));

    loader!.stop();
    expect(told).toHaveBeenCalled();
    expect(state("all")).toMatchObject({ threads: [], loading: true });
    late.resolve(spacePage([rec("old", 1)]));
    await settle();
    expect(idsOf("all")).toEqual([]);
    await ThreadsStore.reload("all");
    expect(calls.listSpaceThreads).toHaveBeenCalledTimes(2);

    calls.listSpaceThreads.mockRejectedValueOnce(new ApiError(404, "Not found"));
    startLoader(calls);
    await settle();
    loader!.stop();
    calls.listSpaceThreads.mockResolvedValueOnce(spacePage([rec("harbor", 1)]));
    startLoader(calls);
    await settle();
    expect(idsOf("all")).toEqual(["thread.harbor.1"]);
  });
});
