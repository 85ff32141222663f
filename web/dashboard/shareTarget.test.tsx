import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  handShareToRoom,
  parseShare,
  subscribePendingShare,
  takePendingShare,
} from "./shareTarget";
import { ShareTargetHost } from "./ShareTargetHost";

const b64 = (text: string) => btoa(text);

describe("reading a share", () => {
  it("keeps readable files and counts broken and missing ones as skipped", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const share = parseShare(
      JSON.stringify({
        text: "look",
        skipped: 1.7,
        files: [
          { data: b64("png"), name: "a.png", type: "image/png" },
          { data: "%%%", name: "b.png" },
          { name: "c.png" },
          { data: b64("x"), name: "", type: 3 },
        ],
      }),
    );
    expect(share?.text).toBe("look");
    expect(share?.skipped).toBe(3);
    expect(share?.files.map((f) => [f.name, f.type])).toEqual([
      ["a.png", "image/png"],
      ["shared", ""],
    ]);
    expect(share?.files[0]?.size).toBe(3);
    expect(warn).toHaveBeenCalledWith("[share] Skipped a shared file that was not base64");
  });

  it.each<[string, unknown]>([
    ["an empty text", ""],
    ["not a text", 5],
    ["blank text and nothing else", JSON.stringify({ text: "  ", files: [] })],
  ])("gives nothing for %s", (_, raw) => {
    expect(parseShare(raw)).toBeNull();
  });

  it("logs a share that is not JSON", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(parseShare("{")).toBeNull();
    expect(warn).toHaveBeenCalledWith("[share] Unreadable share from the app shell");
  });

  it("keeps a share whose only file was too large", () => {
    expect(parseShare(JSON.stringify({ skipped: 1 }))).toEqual({ text: "", files: [], skipped: 1 });
  });
});

describe("handing a share to a room", () => {
  it("is taken once, by that room only, and tells the listeners", () => {
    const heard = vi.fn();
    const stop = subscribePendingShare(heard);
    handShareToRoom("r1", { text: "hi", files: [], skipped: 0 });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(takePendingShare("r2")).toBeNull();
    expect(takePendingShare("")).toBeNull();
    expect(takePendingShare("r1")?.text).toBe("hi");
    expect(takePendingShare("r1")).toBeNull();
    stop();
  });
});

describe("the share host", () => {
  const page = window as unknown as Record<string, unknown>;
  afterEach(() => {
    delete page.OvelaAndroid;
    delete page.__ovelaShareReady;
  });

  it("picks up content shared before it mounted and removes its callback on unmount", () => {
    page.OvelaAndroid = {
      getFcmToken: () => "",
      takeShare: () => JSON.stringify({ text: "early" }),
    };
    const { unmount } = render(<ShareTargetHost />);
    expect(screen.getByRole("dialog", { name: "Share to" })).toBeTruthy();
    expect(typeof page.__ovelaShareReady).toBe("function");
    unmount();
    expect("__ovelaShareReady" in page).toBe(false);
  });

  it("does nothing outside the Android wrapper", () => {
    render(<ShareTargetHost />);
    expect("__ovelaShareReady" in page).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
