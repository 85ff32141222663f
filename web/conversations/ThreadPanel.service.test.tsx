import "fake-indexeddb/auto";
import {
  act,
  cleanup,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { ConnectionStatus } from "../core/connectionStatus";
import { readCachedRoom, wipeEncryptedCache } from "../core/encryptedCache";
import type { Entry } from "../core/entry";
import { clearRoomMemory, RoomMessageMemory } from "../core/roomSync";
import { resetSpaceStream } from "../core/spaceStream";
import { SignedIn, storeSession } from "./testing/roomHarness";
import { ThreadPanel } from "./ThreadPanel";
import type { ActiveThread } from "./useRoomThreads";
import { useThreadPanel } from "./useThreadPanel";

const control = useLocalService();
const SPACE = "northwind";

beforeEach(() => {
  clearRoomMemory();
  Element.prototype.scrollTo ??= () => {};
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(async () => {
  cleanup();
  resetSpaceStream();
  ConnectionStatus.reset();
  await wipeEncryptedCache();
});

const text = (global_index: number, body: string, extra: Partial<Entry> = {}): Entry => ({
  global_index,
  sender: "nw-bruno",
  timestamp_ms: 1_700_000_000_000 + global_index,
  payload: {
    type: "message",
    message_id: `m-${global_index}`,
    parts: [{ kind: "text", text: body }],
  },
  ...extra,
});

/** The thread seeded on an old message of "general", and its replies as the engine holds them. */
async function seededThread(token: string): Promise<{ thread: ActiveThread; replies: Entry[] }> {
  const get = (path: string) =>
    fetch(`${control.origins.engine}/v1/spaces/${SPACE}${path}`, {
      headers: { Authorization: `Bearer ${token}` },
    }).then((r) => r.json());
  const { threads } = await get("/rooms/general/threads");
  const record = threads.at(-1) as { id: string; anchor_index: number };
  const page = await get(`/rooms/${record.id}/messages?limit=50&before_index=${2 ** 53 - 1}`);
  await control.clearRequests();
  return {
    thread: {
      threadRoomId: record.id,
      parentRoomId: "general",
      anchorIndex: record.anchor_index,
      anchorMessage: text(record.anchor_index, "The anchor message"),
    },
    replies: page.entries as Entry[],
  };
}

function mount(thread: ActiveThread) {
  return render(
    <SignedIn>
      <ThreadPanel
        thread={thread}
        agentId="nw-alice"
        getAgentInfo={(id) => ({ name: id })}
        onClose={() => {}}
      />
    </SignedIn>,
  );
}

const replyText = (entry: Entry) =>
  entry.payload.parts?.map((p) => (p.kind === "text" ? p.text : "")).join("") ?? "";

describe("entering a thread", () => {
  it("shows the remembered copy at once, then the newest page with pending sends kept", async () => {
    const { token } = await storeSession(control);
    const { thread, replies } = await seededThread(token);
    expect(replies.length).toBeGreaterThan(0);
    const pending = text(1_800_000_000_000_123, "still sending", { sender: "nw-alice" });
    RoomMessageMemory.set(thread.threadRoomId, {
      messages: [text(1, "remembered copy"), pending],
      hasMore: false,
      filledAt: 1,
    });
    await control.script({
      method: "GET",
      path: `/v1/spaces/${SPACE}/rooms/${thread.threadRoomId}/messages`,
      delayMs: 400,
    });
    mount(thread);
    expect(screen.getByText("remembered copy")).toBeTruthy();
    expect(screen.getByText("The anchor message")).toBeTruthy();

    const newest = replyText(replies.at(-1)!);
    await waitFor(() => expect(screen.getByText(newest)).toBeTruthy());
    expect(screen.queryByText("remembered copy")).toBeNull();
    expect(screen.getByText("still sending")).toBeTruthy();

    // Remembered again in memory, without a range, and never in the encrypted cache.
    await waitFor(() =>
      expect(RoomMessageMemory.peek(thread.threadRoomId)?.messages.map(replyText)).toContain(
        newest,
      ),
    );
    expect(RoomMessageMemory.peek(thread.threadRoomId)?.syncedTo).toBeUndefined();
    expect(await readCachedRoom(SPACE, thread.threadRoomId)).toBeNull();
  });

  it("keeps the remembered copy when the page fails, and shows the failure without one", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { token } = await storeSession(control);
    const { thread } = await seededThread(token);
    const path = `/v1/spaces/${SPACE}/rooms/${thread.threadRoomId}/messages`;
    await control.script({ method: "GET", path, status: 500, body: {}, times: 2 });
    RoomMessageMemory.set(thread.threadRoomId, {
      messages: [text(1, "remembered copy")],
      hasMore: false,
      filledAt: 1,
    });
    const first = mount(thread);
    await waitFor(async () =>
      expect((await control.requests({ method: "GET", path })).length).toBe(1),
    );
    await act(() => new Promise((done) => setTimeout(done, 50)));
    expect(screen.getByText("remembered copy")).toBeTruthy();
    expect(screen.queryByText("Failed to load thread")).toBeNull();
    first.unmount();

    clearRoomMemory();
    mount(thread);
    await waitFor(() => expect(screen.getByText("Failed to load thread")).toBeTruthy());
    expect(screen.getByText("Please try again later")).toBeTruthy();
  });
});

describe("a new thread", () => {
  it("has no replies yet, takes one from the composer and closes on Escape", async () => {
    const { token } = await storeSession(control);
    const res = await fetch(
      `${control.origins.engine}/v1/spaces/${SPACE}/rooms/general/messages/20/thread`,
      {
        method: "POST",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body: "{}",
      },
    );
    const { id } = (await res.json()) as { id: string };
    const onClose = vi.fn();
    render(
      <SignedIn>
        <ThreadPanel
          thread={{
            threadRoomId: id,
            parentRoomId: "general",
            anchorIndex: 20,
            anchorMessage: text(20, "The anchor message"),
          }}
          replyCount={0}
          agentId="nw-alice"
          getAgentInfo={(agent) => ({ name: agent })}
          onClose={onClose}
        />
      </SignedIn>,
    );
    await waitFor(() => expect(screen.getByText("No replies yet")).toBeTruthy());
    expect(screen.getAllByText("0 replies").length).toBeGreaterThan(0);

    const box = screen.getByRole("textbox", { name: "Reply in thread..." });
    await act(async () => {
      fireEvent.change(box, { target: { value: "first reply" } });
    });
    await act(async () => {
      fireEvent.keyDown(box, { key: "Enter" });
    });
    await waitFor(() => expect(screen.getByText("first reply")).toBeTruthy());
    const posts = await control.requests({
      method: "POST",
      path: `/v1/spaces/${SPACE}/rooms/${id}/messages`,
    });
    expect(posts.map((p) => (p.body as { parts: unknown }).parts)).toEqual([
      [{ kind: "text", text: "first reply" }],
    ]);

    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("a quote in a long thread", () => {
  it("loads older pages until the quoted reply is there, then highlights it", async () => {
    const { token } = await storeSession(control);
    await fetch(`${control.origins.engine}/v1/spaces/${SPACE}/rooms/general/messages/20/thread`, {
      method: "POST",
      headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
      body: "{}",
    });
    const id = "thread.general.20";
    const first = await control.post({
      room: id,
      sender: "nw-bruno",
      text: "the very first reply",
    });
    for (let i = 0; i < 110; i += 1)
      await control.post({ room: id, sender: "nw-chen", text: `reply ${i}` });
    const thread: ActiveThread = {
      threadRoomId: id,
      parentRoomId: "general",
      anchorIndex: 20,
      anchorMessage: text(20, "The anchor message"),
    };
    const view = renderHook(
      () =>
        useThreadPanel({
          thread,
          getAgentInfo: (agent) => ({ name: agent }),
          container: null,
          scrollToEnd: () => {},
        }),
      { wrapper: SignedIn },
    );
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    expect(view.result.current.messages).toHaveLength(50);
    expect(view.result.current.older.hasMore).toBe(true);
    const mark = await control.mark();

    act(() => view.result.current.openQuote(first.global_index));
    await waitFor(() => expect(view.result.current.highlighted).toBe(first.global_index));
    const pages = await control.requests({
      method: "GET",
      path: `/v1/spaces/${SPACE}/rooms/${id}/messages`,
      since: mark,
    });
    expect(pages.map((r) => r.query.limit)).toEqual(["50", "50"]);
    expect(view.result.current.messages[0]!.global_index).toBe(first.global_index);
  });
});
