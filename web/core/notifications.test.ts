import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ensureNotificationPermission,
  resetNotifications,
  setNotificationNavigator,
  showDesktopNotification,
} from "./notifications";

interface Shown {
  title: string;
  body: string | undefined;
  icon: string | undefined;
  closed: boolean;
  onclick: (() => void) | null;
  close: () => void;
}

let shown: Shown[];
let permission: NotificationPermission;
let plays: number;

function installBrowser(): void {
  shown = [];
  plays = 0;
  class FakeNotification {
    static get permission() {
      return permission;
    }
    static requestPermission = vi.fn(async () => "granted" as NotificationPermission);
    closed = false;
    onclick: (() => void) | null = null;
    body: string | undefined;
    icon: string | undefined;
    constructor(
      readonly title: string,
      options: NotificationOptions = {},
    ) {
      this.body = options.body;
      this.icon = options.icon;
      shown.push(this);
    }
    close() {
      this.closed = true;
    }
  }
  class FakeAudio {
    volume = 1;
    currentTime = 3;
    constructor(readonly src: string) {}
    play() {
      plays += 1;
      return Promise.reject(new Error("autoplay refused"));
    }
  }
  vi.stubGlobal("Notification", FakeNotification);
  vi.stubGlobal("Audio", FakeAudio);
}

const mention = (sender: string, roomName?: string) => ({
  sender,
  ...(roomName ? { roomName } : {}),
  path: `/dashboard/rooms/${sender}`,
});

beforeEach(() => {
  resetNotifications();
  permission = "granted";
  installBrowser();
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete (globalThis as Record<string, unknown>).__ovelaShell;
});

describe("mention notifications in the browser", () => {
  it("show four mentions within 1.5 s as the first, then the last with the number it replaced", async () => {
    await showDesktopNotification(mention("Ana", "ops"));
    for (const [i, who] of ["Ben", "Cy", "Dee"].entries()) {
      await vi.advanceTimersByTimeAsync(300);
      await showDesktopNotification(mention(who, i === 2 ? "design" : "ops"));
    }
    expect(shown.map((n) => n.body)).toEqual(["Ana in ops"]);
    await vi.advanceTimersByTimeAsync(1500 - 900 - 1);
    expect(shown).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(shown.map((n) => [n.title, n.body, n.icon])).toEqual([
      ["Ovela", "Ana in ops", "/ovela-icon.png"],
      ["Ovela", "Dee in design (+2 more)", "/ovela-icon.png"],
    ]);
    expect(plays).toBe(2);
  });

  it("merge three within a second into the first and, 1.5 s after it, the third with (+1 more)", async () => {
    await showDesktopNotification(mention("Ana", "ops"));
    await vi.advanceTimersByTimeAsync(400);
    await showDesktopNotification(mention("Ben", "ops"));
    await vi.advanceTimersByTimeAsync(400);
    await showDesktopNotification(mention("Cy"));
    await vi.advanceTimersByTimeAsync(700);
    expect(shown.map((n) => n.body)).toEqual(["Ana in ops", "Cy (+1 more)"]);
  });

  it("show one that comes after the 1.5 s at once", async () => {
    await showDesktopNotification(mention("Ana", "ops"));
    await vi.advanceTimersByTimeAsync(1500);
    await showDesktopNotification(mention("Ben"));
    expect(shown.map((n) => n.body)).toEqual(["Ana in ops", "Ben"]);
  });

  it("show nothing without permission", async () => {
    permission = "denied";
    await showDesktopNotification(mention("Ana", "ops"));
    await vi.advanceTimersByTimeAsync(2000);
    expect(shown).toEqual([]);
    expect(plays).toBe(0);
  });

  it("open their own path when clicked", async () => {
    const navigate = vi.fn();
    setNotificationNavigator(navigate);
    vi.spyOn(window, "focus").mockImplementation(() => {});
    await showDesktopNotification(mention("Ana", "ops"));
    await vi.advanceTimersByTimeAsync(1500);
    await showDesktopNotification(mention("Ben"));
    shown[0]!.onclick!();
    expect(shown[0]!.closed).toBe(true);
    expect(navigate).toHaveBeenCalledWith("/dashboard/rooms/Ana");
  });

  it("ask for permission only when it is not granted yet", async () => {
    expect(await ensureNotificationPermission()).toBe(true);
    permission = "default";
    expect(await ensureNotificationPermission()).toBe(true);
    const browser = globalThis.Notification as unknown as {
      requestPermission: ReturnType<typeof vi.fn>;
    };
    expect(browser.requestPermission).toHaveBeenCalledTimes(1);
    browser.requestPermission.mockResolvedValueOnce("denied");
    expect(await ensureNotificationPermission()).toBe(false);
  });
});

describe("mention notifications in the desktop shell", () => {
  let calls: { command: string; args: Record<string, unknown> }[];
  let deliver: ((event: unknown) => void) | null;

  beforeEach(() => {
    calls = [];
    deliver = null;
    (globalThis as Record<string, unknown>).__ovelaShell = {
      invoke: async (command: string, args: Record<string, unknown>) => {
        calls.push({ command, args });
        if (command === "plugin:notification|is_permission_granted") return true;
        if (command === "plugin:path|resolve_directory") throw new Error("no resources");
        if (command === "plugin:event|listen") return 7;
        return 1;
      },
      callback: (fn: (event: unknown) => void) => {
        deliver = fn;
        return 1;
      },
      dropCallback: () => {},
    };
  });

  it("send without an icon when the icon cannot be found, and follow clicks to the latest path", async () => {
    const navigate = vi.fn();
    setNotificationNavigator(navigate);
    vi.spyOn(window, "focus").mockImplementation(() => {});
    await showDesktopNotification(mention("Ana", "ops"));
    await vi.advanceTimersByTimeAsync(1500);
    await showDesktopNotification(mention("Ben"));
    const sent = calls.filter((c) => c.command === "plugin:notification|notify");
    expect(sent.map((c) => c.args.options)).toEqual([
      { title: "Ovela", body: "Ana in ops" },
      { title: "Ovela", body: "Ben" },
    ]);
    expect(calls.filter((c) => c.command === "plugin:event|listen")).toHaveLength(1);
    deliver!({ event: "notification://action", id: 7, payload: { id: 1, action: "tap" } });
    expect(navigate).toHaveBeenCalledWith("/dashboard/rooms/Ben");
    expect(shown).toEqual([]);
  });
});
