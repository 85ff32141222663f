import "fake-indexeddb/auto";
import { act, cleanup, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { ConnectionStatus } from "../core/connectionStatus";
import { wipeEncryptedCache } from "../core/encryptedCache";
import { isPendingIndex } from "../core/roomSync";
import { clearRoomMemory } from "../core/roomSync";
import { resetSpaceStream } from "../core/spaceStream";
import { mountRoom, storeSession, textOf } from "./testing/roomHarness";

const control = useLocalService();
const POSTS = { path: "/v1/spaces/northwind/rooms/random/messages", method: "POST" };

beforeEach(() => {
  clearRoomMemory();
  vi.spyOn(document, "hasFocus").mockReturnValue(true);
});

afterEach(async () => {
  vi.useRealTimers();
  cleanup();
  resetSpaceStream();
  ConnectionStatus.reset();
  await wipeEncryptedCache();
});

async function openRandom() {
  await storeSession(control);
  const view = await mountRoom(control, { room: "random" });
  await waitFor(() => expect(view.result.current.loading).toBe(false));
  return view;
}

type View = Awaited<ReturnType<typeof openRandom>>;

/** The entries carrying this text: their indexes and whether each is still pending. */
function copiesOf(view: View, text: string) {
  return view.result.current.messages
    .filter((e) => textOf(e) === text)
    .map((e) => ({ pending: isPendingIndex(e.global_index), index: e.global_index }));
}

const recoveryReads = (since: number) =>
  control.requests({ path: "/v1/spaces/northwind/rooms/random/messages", method: "GET", since });

describe("sending", () => {
  it("shows the message at once and confirms it with the answer's index", async () => {
    const view = await openRandom();
    let sent!: Promise<boolean>;
    act(() => {
      sent = view.result.current.send("ship it", [], [], { replyTo: 3 });
    });
    expect(copiesOf(view, "ship it")).toEqual([{ pending: true, index: expect.any(Number) }]);
    expect(await act(() => sent)).toBe(true);
    const [post] = await control.requests(POSTS);
    const body = post!.body as Record<string, unknown>;
    expect(body).toEqual({
      message_id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      parts: [{ kind: "text", text: "ship it" }],
      mentions: [],
      reply_to: 3,
    });
    const pendingId = view.result.current.messages.find((e) => textOf(e) === "ship it")!.payload
      .message_id;
    expect(pendingId).toBe(body.message_id);
    // The stream's copy arrives too; one confirmed entry stays.
    await new Promise((done) => setTimeout(done, 200));
    const answered = (await control.requests(POSTS)).length;
    expect(answered).toBe(1);
    const copies = copiesOf(view, "ship it");
    expect(copies).toHaveLength(1);
    expect(copies[0]!.pending).toBe(false);
  });

  it("lets the stream's entry confirm a message whose answer had no index", async () => {
    const view = await openRandom();
    await control.answerPosts("random", "no-index");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    const mark = await control.mark();
    expect(await act(() => view.result.current.send("no index", ["nw-atlas"]))).toBe(true);
    await waitFor(() =>
      expect(copiesOf(view, "no index")).toEqual([{ pending: false, index: expect.any(Number) }]),
    );
    expect(view.result.current.pendingMessageTimeouts.current.size).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(31_000));
    expect(await recoveryReads(mark)).toEqual([]);
    expect(copiesOf(view, "no index")).toHaveLength(1);
  });

  it("finds a message that neither the answer nor the stream confirmed by reading the newest page 30 s later", async () => {
    const view = await openRandom();
    await control.answerPosts("random", "no-index-quiet");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    const mark = await control.mark();
    expect(await act(() => view.result.current.send("quiet one", []))).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(29_000));
    expect(copiesOf(view, "quiet one")).toEqual([{ pending: true, index: expect.any(Number) }]);
    expect(await recoveryReads(mark)).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1_500));
    await waitFor(() =>
      expect(copiesOf(view, "quiet one")).toEqual([{ pending: false, index: expect.any(Number) }]),
    );
    const reads = await recoveryReads(mark);
    expect(reads.map((r) => r.query)).toEqual([{ limit: "20", before_index: "9007199254740991" }]);
    expect(view.result.current.pendingMessageTimeouts.current.size).toBe(0);
  });

  it("takes the message back when the post fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const view = await openRandom();
    await control.script({ ...POSTS, status: 500, body: { error: "down" } });
    const before = view.result.current.messages.length;
    expect(await act(() => view.result.current.send("lost", []))).toBe(false);
    expect(copiesOf(view, "lost")).toEqual([]);
    expect(view.result.current.messages.length).toBe(before);
  });

  it("sends nothing for blanks alone, and only file parts for files alone", async () => {
    const view = await openRandom();
    expect(await act(() => view.result.current.send("", []))).toBe(false);
    const file = { upload_id: "up-1", name: "plan.pdf", mime_type: "application/pdf", size: 42 };
    expect(await act(() => view.result.current.send("", [], [file]))).toBe(true);
    const posts = await control.requests(POSTS);
    expect(posts.map((p) => (p.body as { parts: unknown }).parts)).toEqual([
      [{ kind: "file", file }],
    ]);
  });
});

describe("the room send", () => {
  const TASK = "/v1/spaces/northwind/rooms/task-upload-retries/messages";
  const taskKind = { type: "task", owner: "nw-alice" };

  async function openTask() {
    await storeSession(control);
    const view = await mountRoom(control, { room: "task-upload-retries", kind: taskKind });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    return view;
  }

  const postedBodies = async () =>
    (await control.requests({ path: TASK, method: "POST" })).map(
      (r) => r.body as { parts: { text?: string }[]; mentions: string[] },
    );

  it("puts the task owner first, trims, and sends nothing for blanks", async () => {
    const view = await openTask();
    await act(() => view.result.current.roomSend.sendRoomMessage("  status?  "));
    await act(() => view.result.current.roomSend.sendRoomMessage(" \n "));
    await act(() => view.result.current.roomSend.sendRoomMessage("@alice2 ping"));
    act(() => view.result.current.roomSend.setAutoMention(false));
    await act(() => view.result.current.roomSend.sendRoomMessage("plain"));
    const bodies = await postedBodies();
    expect(bodies.map((b) => [b.parts.map((p) => p.text).join(""), b.mentions])).toEqual([
      ["@alice status?", ["alice"]],
      ["@alice @alice2 ping", ["alice", "alice2"]],
      ["plain", []],
    ]);
  });

  it("addresses the implicit target when the text names nobody, unless told not to", async () => {
    await storeSession(control);
    const view = await mountRoom(control, { room: "random", implicitTarget: "nw-atlas" });
    await waitFor(() => expect(view.result.current.loading).toBe(false));
    await act(() => view.result.current.roomSend.sendRoomMessage("any news?"));
    await act(() => view.result.current.roomSend.sendRoomMessage("just us", [], false));
    const posts = await control.requests(POSTS);
    expect(posts.map((p) => (p.body as { mentions: string[] }).mentions)).toEqual([
      ["nw-atlas"],
      [],
    ]);
  });

  it("gives the reply target back when the send fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const view = await openTask();
    const quoted = view.result.current.messages[0]!;
    act(() => view.result.current.roomSend.setReplyTarget(quoted));
    await control.script({ path: TASK, method: "POST", status: 500, body: { error: "down" } });
    await act(() => view.result.current.roomSend.sendRoomMessage("answer"));
    expect(view.result.current.roomSend.replyTarget).toBe(quoted);
    const [body] = (await control.requests({ path: TASK, method: "POST" })).map(
      (r) => r.body as { reply_to?: number },
    );
    expect(body!.reply_to).toBe(quoted.global_index);
  });
});
