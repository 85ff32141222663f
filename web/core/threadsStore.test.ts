import { afterEach, describe, expect, it, vi } from "vitest";
import type { ThreadPage, ThreadSummary } from "./threadRecords";
import { THREADS_ERROR, ThreadsStore } from "./threadsStore";

const t = (id: string): ThreadSummary => ({
  threadRoomId: id,
  parentRoomId: "general",
  anchorIndex: 1,
  replyCount: 1,
  unreadCount: 0,
});
const page = (ids: string[], nextCursor: string | null = null): ThreadPage => ({
  threads: ids.map(t),
  nextCursor,
  hasMore: nextCursor !== null,
});
const ids = () => ThreadsStore.getSnapshot().all.threads.map((x) => x.threadRoomId);

afterEach(() => {
  ThreadsStore.setLoader(null);
  ThreadsStore.reset();
});

describe("ThreadsStore merges", () => {
  it("starts every scope empty and loading", () => {
    for (const state of Object.values(ThreadsStore.getSnapshot())) {
      expect(state).toEqual({
        threads: [],
        loading: true,
        loadingMore: false,
        hasMore: false,
        nextCursor: null,
        error: null,
      });
    }
  });

  it("appends only threads not held, and a live merge keeps later pages and their cursor", () => {
    ThreadsStore.setFirstPage("all", page(["a", "b"], "2"));
    ThreadsStore.appendNextPage("all", page(["b", "c"], "4"));
    expect(ids()).toEqual(["a", "b", "c"]);
    ThreadsStore.mergeFirstPage("all", page(["d", "a"], "2"));
    expect(ids()).toEqual(["d", "a", "b", "c"]);
    expect(ThreadsStore.getSnapshot().all.nextCursor).toBe("4");
  });

  it("takes the live page's paging when the scope had no cursor", () => {
    ThreadsStore.setFirstPage("all", page(["a"]));
    ThreadsStore.mergeFirstPage("all", page(["b"], "1"));
    expect(ThreadsStore.getSnapshot().all).toMatchObject({ hasMore: true, nextCursor: "1" });
  });

  it("keeps the threads on an error, and a page clears the error", () => {
    ThreadsStore.setFirstPage("all", page(["a"]));
    ThreadsStore.setLoadingMore("all", true);
    ThreadsStore.setError("all", THREADS_ERROR);
    expect(ThreadsStore.getSnapshot().all).toMatchObject({
      threads: [t("a")],
      loading: false,
      loadingMore: false,
      error: THREADS_ERROR,
    });
    ThreadsStore.setFirstPage("all", page(["b"]));
    expect(ThreadsStore.getSnapshot().all.error).toBeNull();
  });

  it("tells only the changed scope, and a flag that stays the same tells no one", () => {
    const all = vi.fn();
    const unread = vi.fn();
    const offs = [ThreadsStore.subscribe("all", all), ThreadsStore.subscribe("unread", unread)];
    ThreadsStore.setLoading("all", true);
    expect(all).not.toHaveBeenCalled();
    const before = ThreadsStore.getSnapshot();
    ThreadsStore.setLoading("all", false);
    expect([all.mock.calls.length, unread.mock.calls.length]).toEqual([1, 0]);
    expect(ThreadsStore.getSnapshot()).not.toBe(before);
    expect(ThreadsStore.getSnapshot().unread).toBe(before.unread);

    ThreadsStore.reset();
    expect([all.mock.calls.length, unread.mock.calls.length]).toEqual([2, 1]);
    ThreadsStore.reset();
    expect([all.mock.calls.length, unread.mock.calls.length]).toEqual([2, 1]);
    offs.forEach((off) => off());
  });
});

describe("ThreadsStore subscribers and loader", () => {
  it("tells active listeners of a scope's first and last subscriber only", () => {
    const active = vi.fn();
    const offActive = ThreadsStore.subscribeActive(active);
    const first = ThreadsStore.subscribe("all", () => {});
    const second = ThreadsStore.subscribe("all", () => {});
    expect(active.mock.calls).toEqual([["all", true]]);
    expect(ThreadsStore.hasSubscribers("all")).toBe(true);
    first();
    first();
    expect(active.mock.calls).toEqual([["all", true]]);
    second();
    expect(active.mock.calls).toEqual([
      ["all", true],
      ["all", false],
    ]);
    expect(ThreadsStore.hasSubscribers("all")).toBe(false);
    offActive();
  });

  it("forwards reload and load more to the loader, and resolves at once without one", async () => {
    await expect(ThreadsStore.reload("all")).resolves.toBeUndefined();
    const loader = { reload: vi.fn(async () => {}), loadMore: vi.fn(async () => {}) };
    ThreadsStore.setLoader(loader);
    await ThreadsStore.reload("unread");
    await ThreadsStore.loadMore("all");
    expect([loader.reload.mock.calls, loader.loadMore.mock.calls]).toEqual([
      [["unread"]],
      [["all"]],
    ]);
  });
});
