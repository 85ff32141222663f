import { beforeEach, describe, expect, it, vi } from "vitest";

type Store = typeof import("./tabsStore");
let store: Store;
const KEY = "ovela_tabs:s1:a1";

/** A fresh store, as after a page load, bound to member a1 of space s1 at `at`. */
async function freshStore(at = "/dashboard"): Promise<Store> {
  vi.resetModules();
  const next = await import("./tabsStore");
  next.bindTabsOwner("s1:a1");
  next.recordRouteChange(at);
  return next;
}

const paths = () => store.getTabsState().tabs.map((tab) => tab.path);
const active = () => store.getTabsState().tabs.find((t) => t.id === store.getTabsState().activeId);
const saved = () => JSON.parse(localStorage.getItem(KEY) ?? "null");

beforeEach(async () => {
  localStorage.clear();
  store = await freshStore();
});

describe("opening tabs", () => {
  it("turns the solo page into the first tab and keeps it in front", () => {
    const solo = store.getTabsState().soloId;
    expect(store.openTabInBackground("/dashboard/rooms/r1")).toBe(true);
    expect(paths()).toEqual(["/dashboard", "/dashboard/rooms/r1"]);
    expect(store.getTabsState().activeId).toBe(solo);
    expect(store.getTabsState().tabs[0]!.id).toBe(solo);
  });

  it("opens nothing for the current page, an open path or a path outside the dashboard", () => {
    store.openTabInBackground("/dashboard/rooms/r1");
    expect(store.openTabInBackground("/dashboard")).toBe(true);
    expect(store.openTabInBackground("/dashboard/rooms/r1")).toBe(true);
    expect(store.openTabInBackground("/login")).toBe(false);
    expect(paths()).toEqual(["/dashboard", "/dashboard/rooms/r1"]);
  });

  it("inserts background tabs right after the active one and stops at 12", () => {
    store.openTabInBackground("/dashboard/rooms/r1");
    store.openTabInBackground("/dashboard/rooms/r2");
    expect(paths()).toEqual(["/dashboard", "/dashboard/rooms/r2", "/dashboard/rooms/r1"]);
    for (let i = 3; i <= 12; i++) store.openTabInBackground(`/dashboard/rooms/r${i}`);
    expect(paths()).toHaveLength(12);
    expect(store.openTabInBackground("/dashboard/rooms/r13")).toBe(false);
    expect(store.openNewTab("/dashboard")).toBeNull();
  });

  it("opens a new last tab in front and waits for the router to reach it", () => {
    const tab = store.openNewTab("/dashboard/works");
    expect(active()).toEqual(tab);
    expect(store.getTabsState().pendingPath).toBe("/dashboard/works");
    store.recordRouteChange("/dashboard/works", "REPLACE");
    expect(store.getTabsState().pendingPath).toBeNull();
  });
});

describe("closing tabs", () => {
  beforeEach(() => {
    store.openTabInBackground("/dashboard/c");
    store.openTabInBackground("/dashboard/b");
  });

  it("activates the right neighbour of the active middle tab", () => {
    const [, middle] = store.getTabsState().tabs;
    store.activateTab(middle!.id);
    store.recordRouteChange(middle!.path);
    expect(store.closeTab(middle!.id)?.path).toBe("/dashboard/c");
    expect(store.getTabsState().pendingPath).toBe("/dashboard/c");
  });

  it("activates the left neighbour of the last tab", () => {
    const last = store.getTabsState().tabs[2]!;
    store.activateTab(last.id);
    store.recordRouteChange(last.path);
    expect(store.closeTab(last.id)?.path).toBe("/dashboard/b");
  });

  it("returns to solo mode under the remaining tab's id with its title", () => {
    const [first, second, third] = store.getTabsState().tabs;
    store.setTabTitle(first!.id, "Home page", "page", "/dashboard");
    store.closeTab(second!.id);
    store.closeTab(third!.id);
    const state = store.getTabsState();
    expect(state.tabs).toEqual([]);
    expect(state.soloId).toBe(first!.id);
    expect(store.soloTabOf("/dashboard").title).toBe("Home page");
    expect(localStorage.getItem(KEY)).toBeNull();
  });
});

describe("a tab's own history", () => {
  it("goes back through the tab's pushes, not the browser's", () => {
    store.openTabInBackground("/dashboard/other");
    for (const path of ["/dashboard/a", "/dashboard/b", "/dashboard/c"]) {
      store.recordRouteChange(path, "PUSH");
    }
    store.recordRouteChange("/dashboard/c2", "REPLACE");
    expect(store.canGoBack()).toBe(true);
    expect([store.popBack(), store.popBack(), store.popBack(), store.popBack()]).toEqual([
      "/dashboard/b",
      "/dashboard/a",
      "/dashboard",
      null,
    ]);
    expect(store.canGoBack()).toBe(false);
  });

  it("follows the browser history index in solo mode", () => {
    history.replaceState({ idx: 2 }, "");
    expect(store.canGoBack()).toBe(true);
    history.replaceState({ idx: 0 }, "");
    expect(store.canGoBack()).toBe(false);
  });

  it("moves a background tab without touching the one in front", () => {
    store.openTabInBackground("/dashboard/documents/new");
    const background = store.getTabsState().tabs[1]!;
    expect(
      store.navigateBackgroundTab(background.id, "/dashboard/documents/d1", { saved: true }),
    ).toBe(true);
    expect(paths()).toEqual(["/dashboard", "/dashboard/documents/d1"]);
    expect(store.getTabsState().tabs[1]).toMatchObject({ nav: 1, state: { saved: true } });
    expect(store.navigateBackgroundTab(active()!.id, "/dashboard/x")).toBe(false);
  });
});

describe("keeping tabs across reloads", () => {
  it("stores the tabs on every change and restores them at the first binding after a load", async () => {
    store.openTabInBackground("/dashboard/rooms/r1", undefined, "General");
    const before = saved();
    expect(before.tabs.map((t: { path: string }) => t.path)).toEqual([
      "/dashboard",
      "/dashboard/rooms/r1",
    ]);
    expect(before.tabs[1]).toMatchObject({ title: "General", titleAt: "/dashboard/rooms/r1" });

    store = await freshStore("/dashboard");
    expect(paths()).toEqual(["/dashboard", "/dashboard/rooms/r1"]);
    expect(store.getTabsState().soloId).toBe(store.getTabsState().activeId);
  });

  it("starts afresh for a later owner and for the first owner bound again", async () => {
    store.openTabInBackground("/dashboard/rooms/r1");
    store = await freshStore();
    store.bindTabsOwner("s2:a1");
    expect(paths()).toEqual([]);
    store.bindTabsOwner("s1:a1");
    expect(paths()).toEqual([]);
    expect(saved()).not.toBeNull();
  });

  it.each([
    ["the same member", "s1:a1"],
    ["another member", "s1:b2"],
  ])(
    "forgets the tabs at a logout: signing in again as %s brings none back and stores none",
    async (_who, owner) => {
      const { tellMemoryListeners } = await import("../core/memoryListeners");
      store.openTabInBackground("/dashboard/rooms/r1");
      // What a local logout does: the stored tabs go, and core tells the listeners.
      localStorage.removeItem(KEY);
      tellMemoryListeners("signOut");
      expect(paths()).toEqual([]);
      store.bindTabsOwner(owner);
      store.recordRouteChange("/dashboard/works", "PUSH");
      expect(paths()).toEqual([]);
      expect(saved()).toBeNull();
      store.openTabInBackground("/dashboard/rooms/r2");
      expect(paths()).toEqual(["/dashboard/works", "/dashboard/rooms/r2"]);
    },
  );

  it("tells subscribers of a quiet binding only when flushed", () => {
    const heard = vi.fn();
    store.subscribeTabs(heard);
    store.bindTabsOwner("s3:a1", { quiet: true });
    expect(heard).not.toHaveBeenCalled();
    store.flushQuietTabsChange();
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe("moving and cycling", () => {
  beforeEach(() => {
    store.openNewTab("/dashboard/b");
    store.openNewTab("/dashboard/c");
  });

  it("clamps a move to the list", () => {
    const first = store.getTabsState().tabs[0]!;
    store.moveTab(first.id, 99);
    expect(paths()).toEqual(["/dashboard/b", "/dashboard/c", "/dashboard"]);
    store.moveTab(first.id, -5);
    expect(paths()).toEqual(["/dashboard", "/dashboard/b", "/dashboard/c"]);
  });

  it("wraps around in both directions", () => {
    expect(store.cycleTab(1)?.path).toBe("/dashboard");
    expect(store.cycleTab(-1)?.path).toBe("/dashboard/b");
  });
});

describe("busy tabs", () => {
  it("counts holders until each is released once", () => {
    const first = store.holdTabBusy("t1");
    const second = store.holdTabBusy("t1");
    first();
    first();
    expect(store.isTabBusy("t1")).toBe(true);
    second();
    expect(store.isTabBusy("t1")).toBe(false);
  });
});
