import { describe, expect, it, vi } from "vitest";
import {
  EMPTY_PUSH_CONFIG,
  isPushConfigured,
  notificationTargetPath,
  openClickTarget,
  readPushConfigQuery,
  serviceWorkerUrl,
  type ClickWindow,
  type PushConfig,
} from "./pushRules";

const EMPTY: PushConfig = { ...EMPTY_PUSH_CONFIG };
const FULL: PushConfig = {
  apiKey: "key",
  authDomain: "push.example.org",
  projectId: "proj",
  storageBucket: "proj.bucket",
  messagingSenderId: "42",
  appId: "1:42:web:a/b",
};

describe("the push configuration", () => {
  it.each([
    [EMPTY, "/firebase-messaging-sw.js?", false],
    [
      FULL,
      "/firebase-messaging-sw.js?apiKey=key&authDomain=push.example.org&projectId=proj&storageBucket=proj.bucket&messagingSenderId=42&appId=1%3A42%3Aweb%3Aa%2Fb",
      true,
    ],
    [
      { ...FULL, authDomain: "", storageBucket: "" },
      "/firebase-messaging-sw.js?apiKey=key&projectId=proj&messagingSenderId=42&appId=1%3A42%3Aweb%3Aa%2Fb",
      true,
    ],
    [{ ...FULL, messagingSenderId: "" }, expect.not.stringContaining("messagingSenderId"), false],
    [{ ...FULL, apiKey: "" }, expect.not.stringContaining("apiKey"), false],
  ])("%o: the worker at %s, configured %s", (config, url, configured) => {
    expect(serviceWorkerUrl(config)).toEqual(url);
    expect(isPushConfigured(config)).toBe(configured);
  });

  it("is read back by the worker from its own address", () => {
    const url = new URL(serviceWorkerUrl(FULL), "https://app.example.org");
    expect(readPushConfigQuery(url.search)).toEqual(FULL);
    expect(readPushConfigQuery("")).toEqual(EMPTY);
  });
});

describe("notificationTargetPath", () => {
  const origin = "https://app.example.org";
  it.each([
    [{ url: "/dashboard/rooms/x" }, "/dashboard/rooms/x"],
    [{ url: "/dashboard/rooms/x?tab=1#m5" }, "/dashboard/rooms/x?tab=1#m5"],
    [{ url: "//evil.example/x", room_id: "general" }, "/dashboard/rooms/general"],
    [{ url: "/\\evil.example", room_id: "general" }, "/dashboard/rooms/general"],
    [{ url: "//evil.example/x" }, "/"],
    [{ url: "/\\evil.example" }, "/"],
    [{ url: "https://app.example.org/dashboard" }, "/"],
    [{ url: "https://evil.example/x", room_id: "r" }, "/dashboard/rooms/r"],
    [{ room_id: "a b", space_id: "north wind" }, "/dashboard/rooms/a%20b?space=north%20wind"],
    [{ room_id: "a/b", space_id: "" }, "/dashboard/rooms/a%2Fb"],
    [{ room_id: "", space_id: "northwind" }, "/"],
    [{ url: 5, room_id: 7 }, "/"],
    [{}, "/"],
    [null, "/"],
    [undefined, "/"],
    ["/dashboard", "/"],
  ])("%o leads to %s", (data, path) => {
    expect(notificationTargetPath(data, origin)).toBe(path);
  });
});

describe("openClickTarget", () => {
  /** A window whose calls are recorded; `navigates` false makes navigation fail. */
  function fakeWindow(
    name: string,
    log: string[],
    opts: { navigates?: boolean; navigable?: boolean } = {},
  ) {
    const w: ClickWindow = {
      focus: async () => {
        log.push(`focus ${name}`);
        return w;
      },
    };
    if (opts.navigable !== false) {
      w.navigate = async (url) => {
        if (opts.navigates === false) throw new TypeError("not controlled");
        log.push(`navigate ${name} ${url}`);
        return w;
      };
    }
    return w;
  }

  const cases: [string, (log: string[]) => ClickWindow[], string, boolean, string[]][] = [
    [
      "focuses the first window for /",
      (l) => [fakeWindow("a", l), fakeWindow("b", l)],
      "/",
      true,
      ["focus a"],
    ],
    [
      "focuses and navigates the first window that can navigate",
      (l) => [fakeWindow("a", l, { navigable: false }), fakeWindow("b", l)],
      "/dashboard/rooms/r",
      true,
      ["focus b", "navigate b /dashboard/rooms/r"],
    ],
    [
      "opens a window when navigating fails",
      (l) => [fakeWindow("a", l, { navigates: false })],
      "/dashboard/rooms/r",
      true,
      ["focus a", "open /dashboard/rooms/r"],
    ],
    [
      "opens a window when there is none",
      () => [],
      "/dashboard/rooms/r?space=s",
      true,
      ["open /dashboard/rooms/r?space=s"],
    ],
    ["opens a window at / when there is none", () => [], "/", true, ["open /"]],
    [
      "focuses the first window when none navigates and none may open",
      (l) => [fakeWindow("a", l, { navigable: false })],
      "/dashboard/rooms/r",
      false,
      ["focus a"],
    ],
    ["does nothing without windows when none may open", () => [], "/x", false, []],
  ];

  it.each(cases)("%s", async (_name, make, path, canOpen, expected) => {
    const log: string[] = [];
    const open = vi.fn(async (url: string) => {
      log.push(`open ${url}`);
    });
    await openClickTarget(make(log), path, canOpen ? open : null);
    expect(log).toEqual(expected);
  });

  it("navigates the window that focusing answered", async () => {
    const log: string[] = [];
    const focused = fakeWindow("focused", log);
    const first: ClickWindow = {
      focus: async () => focused,
      navigate: async () => {
        log.push("navigate stale");
        return null;
      },
    };
    await openClickTarget([first], "/x", null);
    expect(log).toEqual(["navigate focused /x"]);
  });
});
