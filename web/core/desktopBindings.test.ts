// The page's typed desktop calls against a fake shell global, and their web
// build behaviour against fake browser globals.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { saveDialog, writeFile, openInShell } from "./desktopFiles";
import {
  isPermissionGranted,
  onNotificationAction,
  requestPermission,
  resourcePath,
  sendNotification,
} from "./desktopNotifications";
import { onResized, setBadgeCount, setWebviewZoom, startDragging } from "./desktopWindow";

interface Call {
  command: string;
  args: Record<string, unknown>;
}

const g = globalThis as Record<string, unknown>;
let calls: Call[];
let callbacks: Map<number, (event: unknown) => void>;
let answer: (call: Call) => unknown;

function installShell(): void {
  calls = [];
  callbacks = new Map();
  answer = (call) => (call.command === "plugin:event|listen" ? 9 : null);
  let next = 1;
  g.__ovelaShell = {
    invoke: async (command: string, args: Record<string, unknown>) => {
      const call = { command, args };
      calls.push(call);
      return answer(call);
    },
    callback: (fn: (event: unknown) => void) => {
      callbacks.set(next, fn);
      return next++;
    },
    dropCallback: (id: number) => callbacks.delete(id),
  };
}

afterEach(() => {
  delete g.__ovelaShell;
  vi.unstubAllGlobals();
});

describe("in the desktop shell", () => {
  beforeEach(installShell);

  it.each([
    ["zoom", () => setWebviewZoom(1.25), "plugin:webview|set_webview_zoom", { value: 1.25 }],
    ["badge", () => setBadgeCount(5), "plugin:window|set_badge_count", { value: 5 }],
    ["badge cleared", () => setBadgeCount(0), "plugin:window|set_badge_count", { value: null }],
    ["drag", () => startDragging(), "plugin:window|start_dragging", {}],
    [
      "save dialog",
      () => saveDialog({ filters: [{ name: "PNG image", extensions: ["png"] }] }),
      "plugin:dialog|save",
      { options: { filters: [{ name: "PNG image", extensions: ["png"] }] } },
    ],
    [
      "file write, bytes as Base64",
      () => writeFile("/tmp/a.png", new Uint8Array([0, 255, 128])),
      "plugin:fs|write_file",
      { path: "/tmp/a.png", data: "AP+A" },
    ],
    ["open", () => openInShell("https://x"), "plugin:shell|open", { path: "https://x" }],
    [
      "notification",
      () => sendNotification({ title: "Ovela", body: "Ada in Lunch", icon: "/i.png" }),
      "plugin:notification|notify",
      { options: { title: "Ovela", body: "Ada in Lunch", icon: "/i.png" } },
    ],
    [
      "resource path",
      () => resourcePath("ovela-icon.png"),
      "plugin:path|resolve_directory",
      { directory: "resource", path: "ovela-icon.png" },
    ],
  ])("%s calls the shell's command", async (_, call, command, args) => {
    await call();
    expect(calls).toEqual([{ command, args }]);
  });

  it("asks the shell for the notification permission", async () => {
    answer = (call) =>
      call.command === "plugin:notification|is_permission_granted" ? true : "granted";
    expect(await isPermissionGranted()).toBe(true);
    expect(await requestPermission()).toBe("granted");
  });

  it.each([
    [
      "resize",
      (h: (v: unknown) => void) => onResized(h),
      { width: 800, height: 600 },
      { width: "800" },
    ],
    [
      "notification click",
      (h: (v: unknown) => void) => onNotificationAction(h),
      { id: 7, action: "default" },
      { id: 7 },
    ],
  ])(
    "passes on well-formed %s events and drops malformed ones",
    async (_, subscribe, good, bad) => {
      const got: unknown[] = [];
      await subscribe((v) => got.push(v));
      const deliver = [...callbacks.values()][0]!;
      deliver({ event: "x", id: 9, payload: bad });
      deliver({ event: "x", id: 9, payload: good });
      expect(got).toEqual([good]);
    },
  );
});

describe("in the web build", () => {
  it("sets and clears the browser's app badge where there is one", async () => {
    const setAppBadge = vi.fn(async () => {});
    const clearAppBadge = vi.fn(async () => {});
    vi.stubGlobal("navigator", { setAppBadge, clearAppBadge });
    await setBadgeCount(3);
    await setBadgeCount(0);
    expect(setAppBadge).toHaveBeenCalledWith(3);
    expect(clearAppBadge).toHaveBeenCalledOnce();
    vi.stubGlobal("navigator", {});
    await expect(setBadgeCount(2)).resolves.toBeUndefined();
  });

  it("uses the browser's notifications", async () => {
    const shown: unknown[] = [];
    class FakeNotification {
      static permission = "granted";
      static requestPermission = async () => "denied";
      constructor(title: string, options: unknown) {
        shown.push([title, options]);
      }
    }
    vi.stubGlobal("Notification", FakeNotification);
    expect(await isPermissionGranted()).toBe(true);
    expect(await requestPermission()).toBe("denied");
    await sendNotification({ title: "Ovela", body: "b", icon: "/ovela-icon.png" });
    expect(shown).toEqual([["Ovela", { body: "b", icon: "/ovela-icon.png" }]]);
  });

  it("answers not permitted where the browser has no notifications", async () => {
    vi.stubGlobal("Notification", undefined);
    expect(await isPermissionGranted()).toBe(false);
    expect(await sendNotification({ title: "t" })).toBeUndefined();
  });

  it("rejects desktop-only calls with the not-in-shell error", async () => {
    await expect(saveDialog()).rejects.toMatchObject({ kind: "not-in-shell" });
    await expect(setWebviewZoom(1)).rejects.toMatchObject({ kind: "not-in-shell" });
  });
});
