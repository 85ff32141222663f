import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import type { Entry } from "../core/entry";

const calls = vi.hoisted(() => ({ listMessages: vi.fn() }));
vi.mock("../core/roomMessages", async (original) => ({
  ...(await original<typeof import("../core/roomMessages")>()),
  ...calls,
}));

import { useOlderPageLoader } from "./useOlderPageLoader";

const at = (global_index: number): Entry => ({
  global_index,
  sender: "nw-bruno",
  timestamp_ms: global_index,
  payload: { type: "message", parts: [{ kind: "text", text: `m${global_index}` }] },
});

function useHarness(room: string) {
  const [messages, setMessages] = useState<Entry[]>([at(30), at(31)]);
  const loader = useOlderPageLoader({
    space: "north",
    room,
    messages,
    setMessages,
    pageSize: 2,
    container: null,
  });
  return { messages, loader };
}

afterEach(() => vi.clearAllMocks());

describe("useOlderPageLoader", () => {
  it("loads the page before the first entry and puts it in front, once at a time", async () => {
    let answer!: (page: unknown) => void;
    calls.listMessages.mockReturnValue(new Promise((done) => (answer = done)));
    const { result } = renderHook(() => useHarness("thread.a"));
    act(() => result.current.loader.setHasMore(true));
    act(() => void result.current.loader.loadOlder());
    act(() => void result.current.loader.loadOlder());
    expect(calls.listMessages).toHaveBeenCalledExactlyOnceWith("north", "thread.a", {
      limit: 2,
      before_index: 30,
    });
    await act(async () => answer({ entries: [at(28), at(29), at(30)], has_more: true }));
    expect(result.current.messages.map((e) => e.global_index)).toEqual([28, 29, 30, 31]);
    expect(result.current.loader.hasMore).toBe(true);
    expect(result.current.loader.loadingOlder).toBe(false);
  });

  it("stops at an empty page and never loads without more", async () => {
    calls.listMessages.mockResolvedValue({ entries: [], has_more: true });
    const { result } = renderHook(() => useHarness("thread.b"));
    await act(() => result.current.loader.loadOlder());
    expect(calls.listMessages).not.toHaveBeenCalled();
    act(() => result.current.loader.setHasMore(true));
    await act(() => result.current.loader.loadOlder());
    expect(result.current.loader.hasMore).toBe(false);
  });

  it("drops the answer for a room left meanwhile", async () => {
    let answer!: (page: unknown) => void;
    calls.listMessages.mockReturnValue(new Promise((done) => (answer = done)));
    const { result, rerender } = renderHook(({ room }) => useHarness(room), {
      initialProps: { room: "thread.c" },
    });
    act(() => result.current.loader.setHasMore(true));
    act(() => void result.current.loader.loadOlder());
    rerender({ room: "thread.d" });
    await act(async () => answer({ entries: [at(1)], has_more: false }));
    expect(result.current.messages.map((e) => e.global_index)).toEqual([30, 31]);
  });
});
