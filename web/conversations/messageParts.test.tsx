import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import type { ReactNode } from "react";
import { ApiError } from "../core/apiError";
import { EngineClient } from "../core/engineClient";
import type { Entry } from "../core/entry";
import type { OffsetUpdate } from "../core/streamEvents";

const uploads = vi.hoisted(() => ({ getUploadUrl: vi.fn(), getBlobUrl: vi.fn() }));
vi.mock("../core/uploads", async (original) => ({
  ...(await original<typeof import("../core/uploads")>()),
  ...uploads,
}));

const offsets = vi.hoisted(() => ({ getReadOffsets: vi.fn() }));
vi.mock("../core/roomMessages", async (original) => ({
  ...(await original<typeof import("../core/roomMessages")>()),
  ...offsets,
}));

const rooms = vi.hoisted(() => ({ getRoom: vi.fn(), roomMeta: (a: unknown) => a }));
vi.mock("../core/roomCalls", async (original) => ({
  ...(await original<typeof import("../core/roomCalls")>()),
  ...rooms,
}));

const sse = vi.hoisted(() => ({
  connectedAt: 1 as number | null,
  epoch: 1,
  handlers: new Set<{ onOffsetUpdate?: (e: OffsetUpdate) => void }>(),
}));
vi.mock("../core/SSEManagerProvider", () => ({
  useSSEManager: () => ({
    status: "connected",
    subscriptionEpoch: sse.epoch,
    getConnectedAt: () => sse.connectedAt,
    subscribeToRoom: (_: string, h: { onOffsetUpdate?: (e: OffsetUpdate) => void }) => {
      sse.handlers.add(h);
      return { unsubscribe: () => sse.handlers.delete(h) };
    },
  }),
}));

import { AttachmentList } from "./AttachmentList";
import { SystemNotice } from "./SystemNotice";
import { UploadRoomContext } from "./UploadRoomContext";
import { useReadReceipts } from "./useReadReceipts";
import { useRowState } from "./useRowState";

beforeEach(() => {
  EngineClient.setSession({ token: "t", refreshToken: null, space: "north" });
  uploads.getBlobUrl.mockReturnValue(undefined);
  sse.connectedAt = 1;
  sse.handlers.clear();
});

afterEach(() => {
  EngineClient.reset();
  vi.clearAllMocks();
});

function InRoom({ children }: { children: ReactNode }) {
  return (
    <MemoryRouter>
      <UploadRoomContext.Provider value={{ space: "north", room: "general" }}>
        {children}
      </UploadRoomContext.Provider>
    </MemoryRouter>
  );
}

const settle = () => act(async () => {});

describe("attachment images", () => {
  const file = { upload_id: "u1", name: "chart.png", mime_type: "image/png", size: 10 };

  it("loads a fresh address once after a failed load, then says the image is unavailable", async () => {
    uploads.getUploadUrl
      .mockResolvedValueOnce("https://store/old")
      .mockResolvedValueOnce("https://store/new");
    render(<AttachmentList files={[file]} />, { wrapper: InRoom });
    await settle();
    const img = () => document.querySelector("img")!;
    expect(img().getAttribute("src")).toBe("https://store/old");
    fireEvent.error(img());
    await settle();
    expect(uploads.getUploadUrl).toHaveBeenLastCalledWith("north", "general", "u1", {
      force: true,
    });
    expect(img().getAttribute("src")).toBe("https://store/new");
    fireEvent.error(img());
    await settle();
    expect(screen.getByText("chart.png is unavailable")).toBeTruthy();
    expect(uploads.getUploadUrl).toHaveBeenCalledTimes(2);
  });

  it("starts from the member's own local copy", async () => {
    uploads.getBlobUrl.mockReturnValue("blob:local");
    render(<AttachmentList files={[file]} />, { wrapper: InRoom });
    await settle();
    expect(document.querySelector("img")!.getAttribute("src")).toBe("blob:local");
    expect(uploads.getUploadUrl).not.toHaveBeenCalled();
  });
});

describe("text previews", () => {
  it("shows the first 6000 characters and discards an answer after the preview was closed", async () => {
    uploads.getUploadUrl.mockResolvedValue("https://store/notes");
    let answer!: (r: Response) => void;
    const fetchMock = vi
      .spyOn(globalThis, "fetch")
      .mockImplementationOnce(() => new Promise((r) => (answer = r)))
      .mockResolvedValueOnce(new Response("x".repeat(6001)));
    const file = { upload_id: "u2", name: "notes.txt", mime_type: "text/plain", size: 6001 };
    render(<AttachmentList files={[file]} />, { wrapper: InRoom });
    fireEvent.click(screen.getByText("Preview"));
    await settle();
    expect(screen.getByText("Loading preview…")).toBeTruthy();
    fireEvent.click(screen.getByText("Hide preview"));
    await act(async () => answer(new Response("late")));
    expect(document.querySelector("[data-file-preview]")).toBeNull();
    fireEvent.click(screen.getByText("Preview"));
    await settle();
    expect(document.querySelector("[data-file-preview]")!.textContent).toHaveLength(6000);
    expect(screen.getByText("Showing the start. Open the file to see all of it.")).toBeTruthy();
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });
});

const entry = (text: string, extra: Partial<Entry["payload"]> = {}, sender = "system"): Entry => ({
  global_index: 5,
  sender,
  timestamp_ms: Date.now() - 60000,
  payload: { type: "message", parts: [{ kind: "text", text }], ...extra },
});

describe("Work notices", () => {
  it("collapses to the first sentence and does not repeat its own Work", async () => {
    rooms.getRoom.mockResolvedValue({ name: "Launch", kind: { type: "steps", steps: [] } });
    const msg = entry(
      "Step 1 is done. Now: Step 2. Work and evidence stay in this room; attach your own messages when completing a step.",
      {
        message_id: "steps:w1:next",
        embeds: [
          { type: "steps", room_id: "w1" },
          { type: "steps", room_id: "w2" },
        ],
      },
    );
    render(<SystemNotice msg={msg} roomId="w1" />, { wrapper: InRoom });
    await settle();
    const notice = document.querySelector("[data-system-notice]")!;
    expect(notice.getAttribute("data-notice-kind")).toBe("done");
    expect(notice.querySelector("[data-message-body]")!.textContent).toBe("Step 1 is done.");
    expect(
      [...notice.querySelectorAll("[data-work-cards] [data-work-card]")].map((c) =>
        c.getAttribute("data-work-card"),
      ),
    ).toEqual(["w2"]);
    fireEvent.click(screen.getByText("See more"));
    expect(notice.querySelector("[data-message-body]")!.textContent).toBe(
      "Step 1 is done. Now: Step 2.",
    );
    expect(screen.getByText("See less")).toBeTruthy();
  });
});

describe("row state", () => {
  const lines = Array.from({ length: 15 }, (_, i) => `line ${i}`).join("\n");

  it.each([
    [false, true],
    [true, false],
  ])("a 15-line message with highlighted %s folds %s", (highlighted, folded) => {
    const { result } = renderHook(() => useRowState(entry(lines, {}, "ana"), highlighted, false));
    expect(result.current.length).toEqual({ lines: 15, long: true });
    expect(result.current.folded).toBe(folded);
  });

  it("drops the tap marker when the entry carries a tap reply", () => {
    const msg = entry("Yes [tap:yes]", {}, "customer");
    msg.payload.parts!.push({
      kind: "data",
      data: { wa_reply: { type: "button", id: "yes", title: "Yes" } },
    });
    const { result } = renderHook(() => useRowState(msg, false, true));
    expect(result.current.text).toBe("Yes");
    expect(result.current.waReply?.title).toBe("Yes");
  });
});

describe("read receipts", () => {
  it("is null after a 404 without a warning", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    offsets.getReadOffsets.mockRejectedValue(new ApiError(404, "Not found"));
    const { result } = renderHook(() => useReadReceipts("general", "me"));
    expect(result.current).toBeUndefined();
    await settle();
    expect(result.current).toBeNull();
    expect(warn).not.toHaveBeenCalled();
  });

  it("rises with offset events, never falls, and reloads on a new connection", async () => {
    offsets.getReadOffsets.mockResolvedValue({
      offsets: [
        { agent_id: "me", index: 50 },
        { agent_id: "bob", index: 7 },
      ],
    });
    const { result, rerender } = renderHook(() => useReadReceipts("general", "me"));
    await settle();
    expect(result.current).toBe(7);
    const send = (agent_id: string, index: number) =>
      act(() => {
        for (const h of sse.handlers)
          h.onOffsetUpdate?.({ room_id: "general", agent_id, index, at_ms: null });
      });
    send("bob", 9);
    expect(result.current).toBe(9);
    send("bob", 4);
    expect(result.current).toBe(9);
    offsets.getReadOffsets.mockResolvedValue({ offsets: [{ agent_id: "ana", index: 12 }] });
    sse.connectedAt = 2;
    rerender();
    await settle();
    expect(offsets.getReadOffsets).toHaveBeenCalledTimes(2);
    expect(result.current).toBe(12);
  });
});
