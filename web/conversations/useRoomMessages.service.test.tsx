import "fake-indexeddb/auto";
import { act, cleanup, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { ConnectionStatus } from "../core/connectionStatus";
import {
  flushCacheWrites,
  readCachedRoom,
  scheduleCacheRoom,
  wipeEncryptedCache,
} from "../core/encryptedCache";
import type { Entry } from "../core/entry";
import { listMessages } from "../core/roomMessages";
import { clearRoomMemory, rememberRoomScroll, RoomMessageMemory } from "../core/roomSync";
import { resetSpaceStream } from "../core/spaceStream";
import { indexes, mountRoom, settle, storeSession, textOf } from "./testing/roomHarness";

const control = useLocalService();

beforeEach(() => {
  clearRoomMemory();
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(async () => {
  cleanup();
  resetSpaceStream();
  ConnectionStatus.reset();
  await wipeEncryptedCache();
});

/** The newest `n` entries of a room as the member reads them. */
async function newest(room: string, n: number): Promise<Entry[]> {
  const page = await listMessages("northwind", room, {
    limit: n,
    before_index: Number.MAX_SAFE_INTEGER,
  });
  return page.entries as Entry[];
}

async function messageRequests(since = 0, room = "*") {
  return control.requests({
    path: `/v1/spaces/northwind/rooms/${room}/messages`,
    method: "GET",
    since,
  });
}

/** A memory record of the room, known complete up to its last entry. */
function remember(room: string, held: Entry[], filledAt: number) {
  RoomMessageMemory.set(room, {
    messages: held,
    hasMore: true,
    filledAt,
    syncedTo: held.at(-1)!.global_index,
  });
}

/** The same copy in memory (filled before this connection) and in the encrypted cache. */
async function rememberAndCache(room: string, held: Entry[]) {
  remember(room, held, 0);
  scheduleCacheRoom("northwind", room, held, held.at(-1)!.global_index);
  await flushCacheWrites();
}

const PENDING_INDEX = 2_000_000_000_000;
const pendingOf = (text: string): Entry => ({
  global_index: PENDING_INDEX,
  sender: "nw-alice",
  timestamp_ms: Date.now(),
  payload: {
    type: "message",
    message_id: "pending-1",
    parts: [{ kind: "text", text }],
    mentions: [],
  },
});

describe("entering a room", () => {
  it("opens a room remembered during this connection without asking for messages", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    const held = await newest("general", 20);
    remember("general", held, Date.now());
    const mark = await control.mark();
    view.rerender({ room: "general" });
    expect(indexes(view.result.current.messages)).toEqual(indexes(held));
    expect(view.result.current.loading).toBe(false);
    await settle();
    expect(await messageRequests(mark)).toEqual([]);
    // The typing list and the threads are still read.
    expect(
      (await control.requests({ path: "/v1/spaces/northwind/rooms/general/typing", since: mark }))
        .length,
    ).toBe(1);
    expect(view.spies.fetchThreads).toHaveBeenCalledTimes(1);
    view.unmount();
  });

  it("shows a room remembered before this connection at once, then fetches only what follows it", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    const held = (await newest("general", 20)).slice(0, 15);
    const to = held.at(-1)!.global_index;
    remember("general", held, ConnectionStatus.getSnapshot().connectedAt! - 1000);
    const mark = await control.mark();
    view.rerender({ room: "general" });
    expect(indexes(view.result.current.messages)).toEqual(indexes(held));
    const latest = (await newest("general", 1))[0]!.global_index;
    await waitFor(() => expect(view.result.current.messages.at(-1)?.global_index).toBe(latest));
    const shown = indexes(view.result.current.messages);
    expect(shown).toEqual(expect.arrayContaining(indexes(held)));
    expect(shown.every((index, i) => i === 0 || index === shown[i - 1]! + 1)).toBe(true);
    const fills = (await messageRequests(mark)).filter((r) => r.query.from_index !== undefined);
    expect(fills.map((r) => r.query.from_index)).toEqual([String(to + 1)]);
    // The newest confirmed entry goes to the read offset 2 s later.
    await waitFor(
      async () =>
        expect(
          (
            await control.requests({
              path: "/v1/spaces/northwind/rooms/general/offset",
              since: mark,
            })
          ).map((r) => (r.body as { index: number }).index),
        ).toEqual([view.result.current.messages.at(-1)!.global_index]),
      { timeout: 4000 },
    );
    view.unmount();
  });

  it("does not take a copy left before its catch-up answered for a current one", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    remember("general", await newest("general", 20), 0);
    await control.script({ path: "/v1/spaces/northwind/rooms/general/messages", delayMs: 600 });
    view.rerender({ room: "general" });
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/messages" });
    view.rerender({ room: "random" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    // Posted while the member looks at another room: no one merges it into the copy.
    const posted = await control.post({ room: "general", sender: "nw-bruno", text: "meanwhile" });
    await new Promise((done) => setTimeout(done, 700));
    view.rerender({ room: "general" });
    await waitFor(() =>
      expect(view.result.current.messages.at(-1)?.global_index).toBe(posted.global_index),
    );
  });

  it("shows the encrypted copy before any request answers, then catches up", async () => {
    const { agentId } = await storeSession(control);
    const view = await mountRoom(control);
    const held = (await newest("design", 20)).slice(0, 10);
    const to = held.at(-1)!.global_index;
    scheduleCacheRoom("northwind", "design", held, to);
    await flushCacheWrites();
    expect(agentId).toBe("nw-alice");
    await control.script({
      path: "/v1/spaces/northwind/rooms/design/messages",
      delayMs: 500,
      times: 5,
    });
    const mark = await control.mark();
    view.rerender({ room: "design" });
    await waitFor(() => expect(indexes(view.result.current.messages)).toEqual(indexes(held)));
    expect(view.result.current.loading).toBe(false);
    const early = await messageRequests(mark, "design");
    expect(early.every((r) => r.status === null)).toBe(true);
    const latest = (await newest("design", 1))[0]!.global_index;
    await waitFor(() => expect(view.result.current.messages.at(-1)?.global_index).toBe(latest), {
      timeout: 4000,
    });
    view.unmount();
  });

  it.each([
    [
      "gap",
      async (to: number) => void (await control.setRoomHistory("design", { dropBefore: to + 5 })),
    ],
    [
      "floor",
      async () => void (await control.setRoomHistory("design", { floorMs: Date.now() + 60_000 })),
    ],
  ])(
    "starts over from the newest page when the copy cannot be caught up (%s)",
    async (reason, raise) => {
      await storeSession(control);
      const view = await mountRoom(control);
      const held = (await newest("design", 30)).slice(0, 10);
      const to = held.at(-1)!.global_index;
      await rememberAndCache("design", held);
      await raise(to);
      // The newest page waits; meanwhile a live entry newer than any page arrives.
      await control.script({
        path: "/v1/spaces/northwind/rooms/design/messages",
        delayMs: 300,
        times: 3,
      });
      const mark = await control.mark();
      view.rerender({ room: "design" });
      await control.waitForRequests(
        { path: "/v1/spaces/northwind/rooms/design/messages", since: mark },
        2,
      );
      const live: Entry = {
        global_index: 100_000,
        sender: "nw-chen",
        timestamp_ms: Date.now() + 120_000,
        payload: { type: "message", message_id: "live-1", parts: [{ kind: "text", text: "late" }] },
      };
      await control.emitEvent("entry", { room_id: "design", entry: live } as never);
      const page = reason === "floor" ? [] : await newest("design", 20);
      await waitFor(
        () => expect(indexes(view.result.current.messages)).toEqual([...indexes(page), 100_000]),
        { timeout: 4000 },
      );
      // The old copy is gone; what is written now is the fresh page.
      const cached = await readCachedRoom("northwind", "design");
      expect(cached?.messages.some((e) => indexes(held).includes(e.global_index)) ?? false).toBe(
        false,
      );
      view.unmount();
    },
  );

  it("keeps pending entries under a history floor and drops older confirmed ones", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    const all = await newest("general", 20);
    const to = all.at(-1)!.global_index;
    const floor = all[10]!.timestamp_ms;
    RoomMessageMemory.set("general", {
      messages: [...all, pendingOf("on its way")],
      hasMore: true,
      filledAt: 0,
      syncedTo: to,
    });
    await control.setRoomHistory("general", { floorMs: floor });
    view.rerender({ room: "general" });
    await waitFor(() => expect(view.result.current.messages.length).toBe(11));
    const shown = view.result.current.messages;
    expect(shown.slice(0, 10).every((e) => e.timestamp_ms >= floor)).toBe(true);
    expect(textOf(shown.at(-1))).toBe("on its way");
    view.unmount();
  });
});

describe("the scroll position at entry", () => {
  it.each([
    ["restored where the member left", { atBottom: false, unread: false, inList: true }, true],
    [
      "at the bottom when they left it there",
      { atBottom: true, unread: false, inList: true },
      false,
    ],
    [
      "at the bottom when there is something unread",
      { atBottom: false, unread: true, inList: true },
      false,
    ],
    [
      "at the bottom when the anchor is not held",
      { atBottom: false, unread: false, inList: false },
      false,
    ],
  ])("%s", async (_name, { atBottom, unread, inList }, restored) => {
    await storeSession(control);
    const view = await mountRoom(control);
    const held = await newest("general", 20);
    remember("general", held, Date.now());
    const anchor = inList ? held[5]!.global_index : 1;
    rememberRoomScroll("general", { globalIndex: anchor, offsetFromTop: 12, atBottom });
    view.rerender({ room: "general", unread });
    const { stickToBottomRef, scrollAnchor } = view.result.current;
    expect([stickToBottomRef.current, scrollAnchor.current]).toEqual(
      restored ? [false, { globalIndex: anchor, offsetFromTop: 12 }] : [true, null],
    );
  });
});

describe("jumping to a message", () => {
  it("loads 40 entries around it, highlights it, clears the router state, and the next entry fetches the newest page", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    const mark = await control.mark();
    view.rerender({ room: "engineering", target: 30 });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    const jump = (await messageRequests(mark, "engineering")).map((r) => r.query);
    expect(jump).toEqual([{ limit: "40", before_index: "50" }]);
    expect(indexes(view.result.current.messages)).toEqual(
      Array.from({ length: 40 }, (_, i) => i + 10),
    );
    expect(view.result.current.highlightedMessageIndex).toBe(30);
    expect(view.result.current.routerState).toEqual({});
    expect(view.spies.fetchThreads.mock.calls[0]!.slice(1)).toEqual([10, 49]);
    await waitFor(() => expect(view.result.current.highlightedMessageIndex).toBeNull(), {
      timeout: 3000,
    });

    // Clearing the target reloads nothing.
    const cleared = await control.mark();
    view.rerender({ room: "engineering", target: null });
    await settle();
    expect(await messageRequests(cleared, "engineering")).toEqual([]);

    // A live entry lands after the window; it does not make the window reach the newest page.
    const posted = await control.post({ room: "engineering", sender: "nw-chen", text: "later" });
    await waitFor(() =>
      expect(view.result.current.messages.at(-1)?.global_index).toBe(posted.global_index),
    );

    // Entering again in the same connection: the window is no current list; the newest page replaces it.
    view.rerender({ room: "general" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    const again = await control.mark();
    view.rerender({ room: "engineering" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    await waitFor(async () => expect((await messageRequests(again, "engineering")).length).toBe(1));
    const latest = await newest("engineering", 20);
    await waitFor(() => expect(indexes(view.result.current.messages)).toEqual(indexes(latest)));
    view.unmount();
  });
  it("keeps a window that the newest page joins, with the page after it", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    const latest = await newest("engineering", 20);
    const near = latest[2]!.global_index;
    view.rerender({ room: "engineering", target: near });
    await waitFor(() => expect(view.result.current.highlightedMessageIndex).toBe(near));
    const window = indexes(view.result.current.messages);
    view.rerender({ room: "general" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    view.rerender({ room: "engineering" });
    await waitFor(() =>
      expect(view.result.current.messages.at(-1)?.global_index).toBe(latest.at(-1)!.global_index),
    );
    const shown = indexes(view.result.current.messages);
    expect(shown[0]).toBe(window[0]);
    expect(shown.every((index, i) => i === 0 || index === shown[i - 1]! + 1)).toBe(true);
  });
});

describe("the stream", () => {
  it("shows once what was posted while the stream was down, after it reconnects", async () => {
    await storeSession(control);
    const view = await mountRoom(control, { room: "random" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    await settle();
    const before = ConnectionStatus.getSnapshot().connectedAt;
    // The connection breaks; a post made before the next one is never streamed.
    await control.script({ path: "/v1/spaces/northwind/stream", delayMs: 400 });
    await control.dropStreams();
    await waitFor(() => expect(ConnectionStatus.getSnapshot().connectedAt).toBeNull());
    const posted = await control.post({
      room: "random",
      sender: "nw-bruno",
      text: "while you were away",
    });
    await waitFor(() => expect(ConnectionStatus.getSnapshot().connectedAt).not.toBe(before), {
      timeout: 5000,
    });
    await waitFor(
      () => expect(view.result.current.messages.at(-1)?.global_index).toBe(posted.global_index),
      {
        timeout: 3000,
      },
    );
    const shown = view.result.current.messages.filter(
      (e) => e.global_index === posted.global_index,
    );
    expect(shown.map(textOf)).toEqual(["while you were away"]);
    view.unmount();
  });

  it("merges live entries, removes an excluded member's entries and follows typing", async () => {
    await storeSession(control);
    const view = await mountRoom(control, { room: "general" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    await control.emitEvent("typing", {
      room_id: "general",
      agent_id: "nw-bruno",
      typing: true,
    } as never);
    await waitFor(() => expect(view.result.current.typing.typingAgents).toEqual(["nw-bruno"]));
    const posted = await control.post({ room: "general", sender: "nw-bruno", text: "fresh" });
    await waitFor(() =>
      expect(view.result.current.messages.at(-1)?.global_index).toBe(posted.global_index),
    );
    expect(view.result.current.typing.typingAgents).toEqual([]);
    expect(view.result.current.messages.some((e) => e.sender === "nw-bruno")).toBe(true);
    await control.post({
      room: "general",
      system: { kind: "member_excluded", agent_id: "nw-bruno" },
    });
    await waitFor(() =>
      expect(view.result.current.messages.some((e) => e.sender === "nw-bruno")).toBe(false),
    );
    view.unmount();
  });
});

describe("the known-complete range", () => {
  it("grows with live entries of the current connection, and the cache follows it", async () => {
    await storeSession(control);
    const view = await mountRoom(control, { room: "random" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    const posted = await control.post({ room: "random", sender: "nw-bruno", text: "one more" });
    await waitFor(() =>
      expect(view.result.current.messages.at(-1)?.global_index).toBe(posted.global_index),
    );
    await settle();
    await flushCacheWrites();
    const cached = await readCachedRoom("northwind", "random");
    expect(cached?.to).toBe(posted.global_index);
    expect(RoomMessageMemory.peek("random")?.syncedTo).toBe(posted.global_index);
  });

  it("runs the entering again when the reload key is raised", async () => {
    await storeSession(control);
    const view = await mountRoom(control, { room: "random" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    view.rerender({ room: "random", reloadKey: 1 });
    await waitFor(() => expect(view.spies.onRoomEnter).toHaveBeenCalledTimes(2));
    expect(view.spies.resetThreads).toHaveBeenCalledTimes(2);
  });
});

describe("refusals", () => {
  it("forgets a room answering 404 in memory and in the cache", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await storeSession(control);
    const view = await mountRoom(control);
    const held = await newest("design", 10);
    await rememberAndCache("design", held);
    await control.script({
      path: "/v1/spaces/northwind/rooms/design/messages",
      status: 404,
      body: { error: "gone" },
    });
    view.rerender({ room: "design" });
    await waitFor(() => expect(RoomMessageMemory.peek("design")).toBeUndefined());
    expect(await readCachedRoom("northwind", "design")).toBeNull();
    expect(view.spies.onRefused).not.toHaveBeenCalled();
    // Nothing is written back for the refused room afterwards.
    await settle();
    expect(RoomMessageMemory.peek("design")).toBeUndefined();
    view.unmount();
  });

  it("asks the controller to re-check membership on a 403", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    await control.script({
      path: "/v1/spaces/northwind/rooms/design/messages",
      status: 403,
      body: { error: "no" },
    });
    view.rerender({ room: "design" });
    await waitFor(() => expect(view.spies.onRefused).toHaveBeenCalledTimes(1));
    expect(view.result.current.loading).toBe(false);
    view.unmount();
  });
});

describe("older pages", () => {
  it("puts an older page in front, and an empty one ends the history without touching the list", async () => {
    await storeSession(control);
    const view = await mountRoom(control, { room: "random" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    const first = view.result.current.messages[0]!.global_index;
    const before = vi.fn();
    await act(() => view.result.current.loadOlderMessages(before));
    expect(before).toHaveBeenCalledTimes(1);
    expect(view.result.current.messages[0]!.global_index).toBe(first - 10);
    expect(view.result.current.hasMoreRef.current).toBe(false);

    // Asked again once the server says there is nothing older: no request.
    const mark = await control.mark();
    await act(() => view.result.current.loadOlderMessages(before));
    expect(await messageRequests(mark)).toEqual([]);

    // An empty page from a server that claimed more.
    view.result.current.hasMoreRef.current = true;
    await control.script({
      path: "/v1/spaces/northwind/rooms/random/messages",
      status: 200,
      body: { entries: [], has_more: true },
    });
    const shown = view.result.current.messages;
    const again = vi.fn();
    await act(() => view.result.current.loadOlderMessages(again));
    expect(view.result.current.hasMoreRef.current).toBe(false);
    expect(view.result.current.messages).toBe(shown);
    expect(again).not.toHaveBeenCalled();
    view.unmount();
  });
});

describe("switching rooms", () => {
  it("never writes one room's list under another, and late answers change nothing", async () => {
    await storeSession(control);
    const view = await mountRoom(control);
    await control.script({ path: "/v1/spaces/northwind/rooms/engineering/messages", delayMs: 400 });
    view.rerender({ room: "engineering" });
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/engineering/messages" });
    view.rerender({ room: "random" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    const random = indexes(view.result.current.messages);
    await new Promise((done) => setTimeout(done, 500));
    await settle();
    expect(indexes(view.result.current.messages)).toEqual(random);
    expect(RoomMessageMemory.peek("engineering")).toBeUndefined();
    expect(indexes(RoomMessageMemory.peek("random")!.messages)).toEqual(random);
    expect(
      view.result.current.messages.every((e) => e.payload.message_id?.includes("random") ?? true),
    ).toBe(true);
    view.unmount();
  });
});
