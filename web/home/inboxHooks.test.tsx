import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { MessagePage } from "../core/roomMessages";
import type { ThreadSummary } from "../core/threadRecords";
import { newerReplies, useLatestReplies, type InboxReads } from "./inboxHooks";

const thread = (id: string, lastActivityAt: number): ThreadSummary => ({
  threadRoomId: id,
  parentRoomId: "general",
  anchorIndex: 3,
  replyCount: 1,
  unreadCount: 1,
  lastActivityAt,
});

const page = (...indexes: number[]): MessagePage => ({
  entries: indexes.map((global_index) => ({
    global_index,
    sender: "bob",
    payload: { type: "message", parts: [{ kind: "text", text: `reply ${global_index}` }] },
  })),
});

function deferred() {
  let resolve!: (page: MessagePage) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<MessagePage>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

function render(initial: ThreadSummary[], reads: InboxReads) {
  return renderHook(({ threads }) => useLatestReplies("northwind", threads, reads), {
    initialProps: { threads: initial },
  });
}

const indexesOf = (result: ReturnType<typeof render>["result"], id: string) =>
  result.current.get(id)?.entries?.map((entry) => entry.global_index) ?? null;

describe("merging read replies", () => {
  const held = (lastActivityAt: number, entries: number) => ({
    lastActivityAt,
    entries: entries < 0 ? null : page(...Array.from({ length: entries }, (_, i) => i)).entries!,
  });
  it.each([
    ["nothing held", undefined, held(5, 0), true],
    ["a later activity", held(5, 2), held(6, 0), true],
    ["an earlier activity", held(6, 0), held(5, 2), false],
    ["equal, bringing replies over an empty result", held(5, 0), held(5, 1), true],
    ["equal, bringing replies over a failure", held(5, -1), held(5, 1), true],
    ["equal, empty over held replies", held(5, 2), held(5, 0), false],
    ["equal, a failure over held replies", held(5, 2), held(5, -1), false],
  ])("%s", (_case, before, next, replaces) => {
    expect(newerReplies(before as never, next as never)).toBe(replaces);
  });
});

describe("reading the latest replies", () => {
  it("keeps the last 3 in index order and, on an equal activity, takes replies over an empty answer", async () => {
    const answers = [page(), page(9, 7, 8, 6)];
    const listMessages = vi.fn(async () => {
      const answer = answers.shift();
      if (!answer) throw new Error("unexpected read");
      return answer;
    });
    const { result, rerender } = render([thread("t1", 5)], { listMessages });
    await waitFor(() => expect(indexesOf(result, "t1")).toEqual([]));
    // A reload with the same activity does not read again...
    rerender({ threads: [thread("t1", 5)] });
    await flush();
    expect(listMessages).toHaveBeenCalledTimes(1);
    // ...new activity does, and its replies replace the empty answer.
    rerender({ threads: [thread("t1", 6)] });
    await waitFor(() => expect(indexesOf(result, "t1")).toEqual([7, 8, 9]));
  });

  it("drops the answer of a superseded run and reads its threads again", async () => {
    const first = deferred();
    const second = deferred();
    const calls = [first, second];
    const listMessages = vi.fn(() => calls.shift()!.promise);
    const { result, rerender } = render([thread("t1", 5)], { listMessages });
    await flush();
    rerender({ threads: [thread("t1", 5)] });
    await flush();
    expect(listMessages).toHaveBeenCalledTimes(2);
    second.resolve(page(2));
    await waitFor(() => expect(indexesOf(result, "t1")).toEqual([2]));
    first.resolve(page(1, 2, 3));
    await flush();
    expect(indexesOf(result, "t1")).toEqual([2]);
  });

  it("reads a thread whose read keeps failing once per list reload, not in a loop", async () => {
    const listMessages = vi.fn(async () => {
      throw new Error("500");
    });
    const { result, rerender } = render([thread("t1", 5)], { listMessages });
    await waitFor(() =>
      expect(result.current.get("t1")).toEqual({ lastActivityAt: 5, entries: null }),
    );
    for (let i = 0; i < 5; i++) await flush();
    expect(listMessages).toHaveBeenCalledTimes(1);

    rerender({ threads: [thread("t1", 5)] });
    for (let i = 0; i < 5; i++) await flush();
    expect(listMessages).toHaveBeenCalledTimes(2);
  });
});
