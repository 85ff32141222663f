import { describe, expect, it } from "vitest";
import {
  isOpenInTabClick,
  isTabShortcutOn,
  linkTabPath,
  restoreStoredTabs,
  type ClickState,
} from "./tabRules";

const tab = (n: number, path = `/dashboard/rooms/r${n}`) => ({
  id: `t${n}`,
  path,
  title: `Room ${n}`,
});
const stored = (tabs: unknown, activeId?: unknown) => JSON.stringify({ tabs, activeId });

describe("restoring stored tabs", () => {
  it("keeps the first 12 of 13 valid tabs and the stored active one", () => {
    const tabs = Array.from({ length: 13 }, (_, i) => tab(i));
    const restored = restoreStoredTabs(stored(tabs, "t3"));
    expect(restored?.tabs.map((t) => t.id)).toEqual(tabs.slice(0, 12).map((t) => t.id));
    expect(restored?.activeId).toBe("t3");
  });

  it.each([
    ["names no tab", "t99"],
    ["names the 13th tab, which is cut", "t12"],
    ["is not a text", 3],
    ["is missing", undefined],
  ])("activates the first tab when the active id %s", (_, activeId) => {
    const tabs = Array.from({ length: 13 }, (_, i) => tab(i));
    expect(restoreStoredTabs(stored(tabs, activeId))?.activeId).toBe("t0");
  });

  it.each<[string, string | null]>([
    ["no key", null],
    ["text that does not parse", "{tabs:"],
    ["tabs that are not a list", stored({ a: 1 })],
    ["a single valid tab", stored([tab(1), { id: "t2", path: "/login" }])],
    ["no valid tab", stored([{ id: 1, path: "/dashboard" }, { id: "t2" }, null, "x"])],
    ["the JSON null", "null"],
  ])("restores nothing from %s", (_, text) => {
    expect(restoreStoredTabs(text)).toBeNull();
  });

  it("drops tabs outside the dashboard and keeps only well-formed extras", () => {
    const restored = restoreStoredTabs(
      stored([
        {
          id: "a",
          path: "/dashboard?tab=rooms",
          title: "x".repeat(130),
          kind: "",
          titleAt: "/dashboard",
        },
        { id: "b", path: "/dashboardx" },
        { id: "c", path: "/dashboard/works", title: 5, kind: "task", titleAt: 7 },
      ]),
    );
    expect(restored?.tabs).toEqual([
      { id: "a", path: "/dashboard?tab=rooms", title: "x".repeat(120), titleAt: "/dashboard" },
      { id: "c", path: "/dashboard/works", kind: "task" },
    ]);
  });
});

const click = (over: Partial<ClickState>): ClickState => ({
  button: 0,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...over,
});

describe("the open-in-tab click", () => {
  it.each<[string, Partial<ClickState>, boolean, boolean]>([
    ["plain primary", {}, false, false],
    ["Ctrl primary", { ctrlKey: true }, false, true],
    ["Cmd primary on others", { metaKey: true }, false, false],
    ["Cmd primary on Apple", { metaKey: true }, true, true],
    ["Ctrl primary on Apple", { ctrlKey: true }, true, false],
    ["middle", { button: 1 }, false, true],
    ["middle on Apple", { button: 1 }, true, true],
    ["Ctrl+Shift primary", { ctrlKey: true, shiftKey: true }, false, false],
    ["Ctrl+Alt primary", { ctrlKey: true, altKey: true }, false, false],
    ["Shift middle", { button: 1, shiftKey: true }, false, false],
    ["Ctrl secondary", { button: 2, ctrlKey: true }, false, false],
  ])("%s", (_, over, apple, expected) => {
    expect(isOpenInTabClick(click(over), apple)).toBe(expected);
  });
});

describe("the tab shortcut modifier", () => {
  it.each<[string, { ctrlKey: boolean; metaKey: boolean; altKey: boolean }, boolean, boolean]>([
    ["Ctrl", { ctrlKey: true, metaKey: false, altKey: false }, false, true],
    ["Ctrl+Meta", { ctrlKey: true, metaKey: true, altKey: false }, false, false],
    ["Ctrl+Alt", { ctrlKey: true, metaKey: false, altKey: true }, false, false],
    ["Cmd on Apple", { ctrlKey: false, metaKey: true, altKey: false }, true, true],
    ["Ctrl on Apple", { ctrlKey: true, metaKey: false, altKey: false }, true, false],
    ["Cmd+Alt on Apple", { ctrlKey: false, metaKey: true, altKey: true }, true, false],
  ])("%s", (_, keys, apple, expected) => {
    expect(isTabShortcutOn(keys, apple)).toBe(expected);
  });
});

describe("the path a link opens in a tab", () => {
  const page = "http://127.0.0.1:5000/dashboard/works?x=1";
  it.each<[string, string | null, string | null, boolean, string | null]>([
    ["an absolute dashboard path", "/dashboard/rooms/r1", null, false, "/dashboard/rooms/r1"],
    ["a query", "/dashboard?tab=rooms", "_self", false, "/dashboard?tab=rooms"],
    [
      "a full address of this origin",
      "http://127.0.0.1:5000/dashboard/logs#top",
      "",
      false,
      "/dashboard/logs",
    ],
    ["another origin", "http://example.test/dashboard/logs", null, false, null],
    ["a new-window target", "/dashboard/logs", "_blank", false, null],
    ["a download", "/dashboard/logs", null, true, null],
    ["a pure anchor", "#section", null, false, null],
    ["a path outside the dashboard", "/login", null, false, null],
    ["no address", null, null, false, null],
  ])("%s", (_, href, target, hasDownload, expected) => {
    expect(linkTabPath({ href, target, hasDownload }, page)).toBe(expected);
  });
});
