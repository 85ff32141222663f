import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { FileRef } from "../core/entry";

const uploads = vi.hoisted(() => ({ uploadAttachment: vi.fn(), rememberBlobUrl: vi.fn() }));
vi.mock("../core/uploads", async (original) => ({
  ...(await original<typeof import("../core/uploads")>()),
  ...uploads,
}));
vi.mock("../core/AuthProvider", async (original) => ({
  ...(await original<typeof import("../core/AuthProvider")>()),
  useAuthState: () => ({ agentId: "nw-alice", space: "north", token: "t" }),
}));

import { clearComposerState } from "../core/composerStore";
import { handShareToRoom } from "../dashboard/shareTarget";
import { MessageComposer, type MessageComposerProps } from "./MessageComposer";

const png = (name: string) => new File(["x"], name, { type: "image/png" });
const refOf = (file: File): FileRef => ({
  upload_id: `up-${file.name}`,
  name: file.name,
  mime_type: file.type,
  size: file.size,
});

function mount(props: Partial<MessageComposerProps> = {}) {
  const onSend = vi.fn<MessageComposerProps["onSend"]>(async () => true);
  const view = render(
    <MessageComposer
      space="north"
      room="general"
      placeholder="Message #general"
      onSend={onSend}
      {...props}
    />,
  );
  const area = screen.getByRole("textbox", { name: "Message #general" }) as HTMLTextAreaElement;
  const input = view.container.querySelector<HTMLInputElement>('input[type="file"]')!;
  const pick = (files: File[]) => fireEvent.change(input, { target: { files } });
  const send = () => screen.getByRole("button", { name: "Send message" });
  return { ...view, onSend, area, pick, send };
}

let coarse = false;
beforeEach(() => {
  coarse = false;
  window.matchMedia = ((query: string) => ({
    matches: query === "(pointer: coarse)" ? coarse : false,
    media: query,
    addEventListener: () => {},
    removeEventListener: () => {},
  })) as unknown as typeof window.matchMedia;
  URL.createObjectURL = vi.fn(() => "blob:preview");
  URL.revokeObjectURL = vi.fn();
  uploads.uploadAttachment.mockImplementation(async (_s: string, _r: string, file: File) =>
    refOf(file),
  );
});

afterEach(() => {
  clearComposerState();
  vi.clearAllMocks();
});

describe("attachments", () => {
  it("takes ten of eleven files and says why", async () => {
    const { pick } = mount();
    pick(Array.from({ length: 11 }, (_, i) => png(`f${i}.png`)));
    expect(screen.getByRole("alert").textContent).toBe("Up to 10 files per message");
    expect(document.querySelectorAll("[data-attachment-tile]")).toHaveLength(10);
  });

  it("blocks sending while an upload failed, until it is removed", async () => {
    uploads.uploadAttachment.mockRejectedValueOnce(new Error("Network down"));
    const { pick, send, area } = mount();
    fireEvent.change(area, { target: { value: "with a file" } });
    pick([png("bad.png")]);
    await waitFor(() =>
      expect(document.querySelector('[data-attachment-tile="error"]')).not.toBeNull(),
    );
    expect((send() as HTMLButtonElement).disabled).toBe(true);
    expect(
      screen
        .getByRole("button", { name: "Retry bad.png" })
        .closest("[title]")!
        .getAttribute("title"),
    ).toBe("Network down");
    fireEvent.click(screen.getByRole("button", { name: "Remove bad.png" }));
    expect((send() as HTMLButtonElement).disabled).toBe(false);
  });

  it("can send once a failed upload is retried", async () => {
    uploads.uploadAttachment.mockRejectedValueOnce(new Error("Network down"));
    const { pick, send, onSend } = mount();
    pick([png("a.png")]);
    await waitFor(() => screen.getByRole("button", { name: "Retry a.png" }));
    fireEvent.click(screen.getByRole("button", { name: "Retry a.png" }));
    await waitFor(() =>
      expect(document.querySelector('[data-attachment-tile="ready"]')).not.toBeNull(),
    );
    await act(async () => fireEvent.click(send()));
    expect(onSend).toHaveBeenCalledWith("", [refOf(png("a.png"))], { implicit: true });
  });

  it("fills the draft and the tiles from a share handed to the room, once", async () => {
    handShareToRoom("general", { text: "  Look at this  ", files: [png("shot.png")], skipped: 0 });
    const { area } = mount();
    expect(area.value).toBe("Look at this");
    expect(document.querySelectorAll("[data-attachment-tile]")).toHaveLength(1);
    handShareToRoom("random", { text: "elsewhere", files: [], skipped: 0 });
    expect(area.value).toBe("Look at this");
    expect(document.querySelectorAll("[data-attachment-tile]")).toHaveLength(1);
  });
});

describe("sending", () => {
  it("puts the text and the files back when the send fails", async () => {
    const { area, pick, send, onSend } = mount();
    onSend.mockResolvedValueOnce(false);
    pick([png("a.png")]);
    await waitFor(() =>
      expect(document.querySelector('[data-attachment-tile="ready"]')).not.toBeNull(),
    );
    fireEvent.change(area, { target: { value: "  keep me  " } });
    await act(async () => fireEvent.click(send()));
    expect(onSend).toHaveBeenCalledWith("keep me", [refOf(png("a.png"))], { implicit: true });
    expect(area.value).toBe("keep me");
    expect(document.querySelectorAll('[data-attachment-tile="ready"]')).toHaveLength(1);
  });

  it.each([
    ["Enter", { key: "Enter" }, false, 1],
    ["Shift+Enter", { key: "Enter", shiftKey: true }, false, 0],
    ["Enter on a touch screen", { key: "Enter" }, true, 0],
    ["Enter ending an input-method composition", { key: "Enter", isComposing: true }, false, 0],
  ])("%s", async (_, key, touch, sends) => {
    coarse = touch;
    const { area, onSend } = mount();
    fireEvent.change(area, { target: { value: "hi" } });
    await act(async () => fireEvent.keyDown(area, key));
    expect(onSend).toHaveBeenCalledTimes(sends);
  });

  it("hides the implicit chip once dismissed and sends without it", async () => {
    const { area, send, onSend } = mount({ implicitTo: "Atlas" });
    fireEvent.click(screen.getByRole("button", { name: "Don't send to Atlas" }));
    expect(screen.queryByRole("button", { name: "Don't send to Atlas" })).toBeNull();
    fireEvent.change(area, { target: { value: "hello" } });
    await act(async () => fireEvent.click(send()));
    expect(onSend).toHaveBeenCalledWith("hello", [], { implicit: false });
    expect(screen.getByRole("button", { name: "Don't send to Atlas" })).toBeTruthy();
  });
});
