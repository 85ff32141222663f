import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  useAndroidCurrentRoom,
  useAndroidNavigation,
  useNotificationNavigator,
} from "./layoutBridges";

const notifications = vi.hoisted(() => ({ navigator: null as ((path: string) => void) | null }));
vi.mock("../core/notifications", () => ({
  setNotificationNavigator: (fn: ((path: string) => void) | null) => {
    notifications.navigator = fn;
  },
}));

type Page = Record<string, unknown>;
const page = window as unknown as Page;

function androidBridge(pending?: unknown) {
  page.OvelaAndroid = {
    getFcmToken: () => "",
    ...(pending === undefined ? {} : { consumePendingNavigation: () => pending }),
  };
}

afterEach(() => {
  for (const key of ["OvelaAndroid", "__ovelaNavigate", "__pendingOvelaNavigation"])
    delete page[key];
});

describe("the Android navigation bridge", () => {
  let warn: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  });

  it("navigates to rooms, with the draft as router state only when there is one", () => {
    androidBridge();
    const navigate = vi.fn();
    renderHook(() => useAndroidNavigation(navigate));
    const go = page.__ovelaNavigate as (route: unknown, draft: unknown) => void;
    go("/dashboard/rooms/r1", "hello");
    go("/dashboard/rooms/r2?space=s1", "");
    expect(navigate.mock.calls).toEqual([
      ["/dashboard/rooms/r1", { state: { draft: "hello" } }],
      ["/dashboard/rooms/r2?space=s1"],
    ]);
  });

  it("ignores other routes with a warning", () => {
    androidBridge();
    const navigate = vi.fn();
    renderHook(() => useAndroidNavigation(navigate));
    (page.__ovelaNavigate as (route: unknown, draft: unknown) => void)("/dashboard/logs", "");
    expect(navigate).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith(
      "[dashboard-layout] Ignored Android navigation to an unexpected route",
    );
  });

  it("takes the bridge's waiting navigation, then the page slot, and removes the function on unmount", () => {
    androidBridge(JSON.stringify({ route: "/dashboard/rooms/a", draft: "x" }));
    page.__pendingOvelaNavigation = { route: "/dashboard/rooms/b", draft: "" };
    const navigate = vi.fn();
    const { unmount } = renderHook(() => useAndroidNavigation(navigate));
    expect(navigate.mock.calls).toEqual([
      ["/dashboard/rooms/a", { state: { draft: "x" } }],
      ["/dashboard/rooms/b"],
    ]);
    expect("__pendingOvelaNavigation" in page).toBe(false);
    unmount();
    expect("__ovelaNavigate" in page).toBe(false);
  });

  it("logs a waiting navigation that does not parse", () => {
    androidBridge("{route:");
    const navigate = vi.fn();
    renderHook(() => useAndroidNavigation(navigate));
    expect(navigate).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith("[dashboard-layout] Failed to parse pending navigation");
  });

  it("does nothing outside the Android wrapper", () => {
    renderHook(() => useAndroidNavigation(vi.fn()));
    expect("__ovelaNavigate" in page).toBe(false);
  });
});

describe("the notification navigator", () => {
  it("opens clicked paths through the frame while it is mounted", () => {
    const navigate = vi.fn();
    const { unmount } = renderHook(() => useNotificationNavigator(navigate));
    notifications.navigator?.("/dashboard/rooms/r1");
    expect(navigate).toHaveBeenCalledWith("/dashboard/rooms/r1");
    unmount();
    expect(notifications.navigator).toBeNull();
  });
});

describe("the room the Android wrapper is told about", () => {
  it("names the open room, switches with it and clears it on leaving", () => {
    const setCurrentRoom = vi.fn();
    page.OvelaAndroid = { getFcmToken: () => "", setCurrentRoom };
    const view = renderHook(({ room }) => useAndroidCurrentRoom(room), {
      initialProps: { room: "general" as string | null },
    });
    view.rerender({ room: "design" });
    view.rerender({ room: null });
    view.unmount();
    expect(setCurrentRoom.mock.calls).toEqual([["general"], [null], ["design"], [null]]);
  });

  it("says nothing outside the wrapper", () => {
    const setCurrentRoom = vi.fn();
    page.OvelaAndroid = { setCurrentRoom };
    renderHook(() => useAndroidCurrentRoom("general")).unmount();
    expect(setCurrentRoom).not.toHaveBeenCalled();
  });
});
