import { afterEach, describe, expect, it, vi } from "vitest";
import {
  googleSignInUrl,
  parseAuthCallback,
  parseRoomLink,
  takePendingSignIn,
  threadAnchorIndex,
  threadParentRoom,
} from "./deepLinks";
import { readZoom, zoomForKey } from "./desktopZoom";
import { readSession } from "./sessionKeys";

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__ovelaShell;
  localStorage.clear();
  vi.useRealTimers();
});

describe("room and thread links", () => {
  it.each([
    ["ovela://room/general", { path: "/dashboard/rooms/general" }],
    ["ovela://room/a%20b", { path: "/dashboard/rooms/a%20b" }],
    [
      "ovela://room/thread.dev.ops.42",
      {
        path: "/dashboard/rooms/dev.ops",
        state: { targetMessageIndex: 42, openThread: "thread.dev.ops.42" },
      },
    ],
    [
      "ovela://thread/thread.general.7",
      {
        path: "/dashboard/rooms/general",
        state: { targetMessageIndex: 7, openThread: "thread.general.7" },
      },
    ],
    ["ovela://thread/thread.general", null],
    ["ovela://room/a/b", null],
    ["ovela://room/", null],
    ["ovela://room/%E0%A4%A", null],
    ["ovela://settings/x", null],
    ["https://room/general", null],
    ["not a link", null],
  ])("%s", (address, expected) => expect(parseRoomLink(address)).toEqual(expected));

  it("reads a thread id's parent room and anchor greedily", () => {
    expect(threadParentRoom("thread.a.b.12")).toBe("a.b");
    expect(threadAnchorIndex("thread.a.b.12")).toBe(12);
    expect(threadParentRoom("thread.ab")).toBeNull();
  });
});

describe("the sign-in callback", () => {
  const base = "ovela://auth/callback?";
  const user = JSON.stringify({ id: 1, email: "a@b.test", name: "A" });
  const org = JSON.stringify({ id: 2, name: "N", space_id: "north" });

  it.each([
    ["no session token", `${base}ovelaToken=t`, null],
    ["another host", "ovela://login/callback?sessionToken=s", null],
    ["broken JSON", `${base}sessionToken=s&user=%7B`, null],
    ["orgs that is no list", `${base}sessionToken=s&orgs=%7B%7D`, null],
    [
      "a full callback",
      `${base}sessionToken=s&ovelaToken=t&spaceId=north&agentId=ag&user=${encodeURIComponent(user)}` +
        `&org=${encodeURIComponent(org)}&orgs=${encodeURIComponent(`[${org},{"id":"x"}]`)}`,
      {
        sessionToken: "s",
        ovelaToken: "t",
        ovelaRefreshToken: "",
        spaceId: "north",
        agentId: "ag",
        user: JSON.parse(user),
        org: JSON.parse(org),
        orgs: [JSON.parse(org)],
      },
    ],
    [
      "no organisation yet",
      `${base}sessionToken=s&user=${encodeURIComponent('{"id":"1"}')}`,
      {
        sessionToken: "s",
        ovelaToken: "",
        ovelaRefreshToken: "",
        spaceId: "",
        agentId: "",
        user: {},
        org: null,
        orgs: [],
      },
    ],
  ])("%s", (_, address, expected) => expect(parseAuthCallback(address)).toEqual(expected));

  it("is pending for 300 s after the desktop made the sign-in address", () => {
    vi.useFakeTimers();
    (window as unknown as Record<string, unknown>).__ovelaShell = {};
    localStorage.setItem("ovela_invite_token", "inv 1");
    const url = new URL(googleSignInUrl());
    expect(url.pathname).toBe("/api/auth/google");
    expect(url.searchParams.get("redirect_uri")).toBe("ovela://auth/callback");
    expect(url.searchParams.get("invite")).toBe("inv 1");
    vi.advanceTimersByTime(299_000);
    expect(takePendingSignIn()).toBe(true);
    expect(takePendingSignIn()).toBe(false);
    googleSignInUrl("given");
    vi.advanceTimersByTime(301_000);
    expect(takePendingSignIn()).toBe(false);
  });

  it("has no redirect and no pending flag in the web build", () => {
    expect(new URL(googleSignInUrl()).search).toBe("");
    expect(takePendingSignIn()).toBe(false);
  });
});

describe("zoom steps", () => {
  it.each([
    ["=", 1.5, 1.5],
    ["+", 0.9, 1],
    ["-", 0.7, 0.7],
    ["_", 1, 0.9],
    ["0", 1.25, 0.9],
    ["=", 3, 1],
    ["a", 1, null],
  ])("%s from %f", (key, from, to) => expect(zoomForKey(key, from)).toBe(to));

  it.each([
    ["2", 0.9],
    ["1.25", 1.25],
    ["junk", 0.9],
  ])("a stored %s restores as %f", (stored, step) => {
    localStorage.setItem("ovela_app_zoom", stored);
    expect(readZoom()).toBe(step);
  });
});

describe("restoring the session", () => {
  it.each([
    ["ovela_org", "[1]", "org", null],
    ["ovela_orgs", '{"id":1}', "orgs", []],
    ["ovela_user", "{broken", "user", null],
    ["ovela_user", '"text"', "user", null],
    [
      "ovela_orgs",
      '[{"id":1,"name":"N","space_id":"s"}]',
      "orgs",
      [{ id: 1, name: "N", space_id: "s" }],
    ],
  ])("%s = %s restores %s as %j", (key, value, field, expected) => {
    localStorage.setItem(key, value);
    expect(readSession()[field as "org"]).toEqual(expected);
  });

  it("does not throw when storage is unreadable", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("blocked");
    });
    expect(readSession()).toMatchObject({ token: null, orgs: [] });
  });
});
