import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { Dialog } from "../ui/Dialog";
import { pretendLayout } from "../ui/testing/pretendLayout";
import { GlobalCommandPaletteProvider, useGlobalPalette } from "./GlobalCommandPaletteProvider";
import { agentRecord, roomEntry } from "./testing/paletteFixtures";

const store = vi.hoisted(() => ({
  rooms: [] as RoomListEntry[],
  agents: [] as Agent[],
  online: new Set<string>(),
  createDm: async (_agent: string): Promise<string | null> => null,
}));

vi.mock("../core/AuthProvider", () => ({ useAuthState: () => ({ space: "northwind" }) }));
vi.mock("../core/DashboardProvider", () => ({
  useDashboardRoomsOptional: () => ({ rooms: store.rooms }),
  useDashboardAgentsOptional: () => ({
    agents: store.agents,
    currentAgentId: "nw-mira",
    onlineAgents: store.online,
  }),
  useDashboardActionsOptional: () => ({ createDm: (agent: string) => store.createDm(agent) }),
}));

const search = vi.hoisted(() => ({ searchMessages: vi.fn() }));
vi.mock("./messageSearch", () => search);

const room = (id: string, name: string, at: number) => roomEntry(id, name, null, at);
const agent = agentRecord;

beforeEach(() => {
  pretendLayout();
  store.rooms = [
    room("general", "general", 30),
    room("engineering", "engineering", 20),
    room("dm.nw-atlas.nw-mira", "dm", 10),
  ];
  store.agents = [agent("nw-mira", "Mira", "user"), agent("nw-atlas", "Atlas")];
  store.online = new Set(["nw-atlas"]);
  store.createDm = async () => null;
  search.searchMessages.mockReset();
  search.searchMessages.mockResolvedValue([]);
});

afterEach(() => {
  vi.useRealTimers();
});

function Where() {
  const location = useLocation();
  return (
    <output data-testid="where">
      {location.pathname}
      {location.state ? ` ${JSON.stringify(location.state)}` : ""}
    </output>
  );
}

function SettingsBelow() {
  const [open, setOpen] = useState(true);
  return open ? (
    <Dialog title="Settings" onClose={() => setOpen(false)}>
      <input aria-label="Name" />
    </Dialog>
  ) : null;
}

function mount(extra: ReactNode = null) {
  return render(
    <MemoryRouter initialEntries={["/dashboard"]}>
      <GlobalCommandPaletteProvider>
        <Where />
        {extra}
      </GlobalCommandPaletteProvider>
    </MemoryRouter>,
  );
}

const palette = () => screen.queryByRole("dialog", { name: "Search" });
const input = () => screen.getByPlaceholderText("Search channels, docs, skills, people...");
const selectedName = () =>
  document.querySelector('[data-selected="true"]')?.querySelector(".truncate")?.textContent;
const where = () => screen.getByTestId("where").textContent;

function openWithShortcut(init: KeyboardEventInit = { key: "k", ctrlKey: true }) {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  act(() => {
    window.dispatchEvent(event);
  });
  return event;
}

function type(text: string) {
  fireEvent.change(input(), { target: { value: text } });
}

describe("opening and closing", () => {
  it.each([
    ["Ctrl+K", { key: "k", ctrlKey: true }, true],
    ["Cmd+K", { key: "k", metaKey: true }, true],
    ["Ctrl+Shift+K", { key: "K", ctrlKey: true, shiftKey: true }, false],
    ["K alone", { key: "k" }, false],
  ])("%s opens it: %s", async (_name, init, opens) => {
    mount();
    const event = openWithShortcut(init);
    expect(palette() !== null).toBe(opens);
    expect(event.defaultPrevented).toBe(opens);
    if (opens) await waitFor(() => expect(document.activeElement).toBe(input()));
  });

  it("lists recent rooms on opening, and starts empty again after closing", async () => {
    mount();
    openWithShortcut();
    expect(screen.getByText("Recent")).toBeTruthy();
    expect(
      Array.from(document.querySelectorAll("[data-kind]"), (el) => el.getAttribute("data-kind")),
    ).toEqual(["channel", "channel", "dm"]);
    expect(screen.getByText("Atlas")).toBeTruthy();
    type("gen");
    fireEvent.keyDown(input(), { key: "Escape" });
    expect(palette()).toBeNull();
    openWithShortcut();
    expect((input() as HTMLInputElement).value).toBe("");
  });

  it("closes on a click on the scrim but not on the panel", () => {
    mount();
    openWithShortcut();
    fireEvent.click(palette()!);
    expect(palette()).not.toBeNull();
    fireEvent.click(palette()!.parentElement!);
    expect(palette()).toBeNull();
  });

  it("closes only itself on Escape when another dialog is open below", () => {
    mount(<SettingsBelow />);
    openWithShortcut();
    fireEvent.keyDown(input(), { key: "Escape" });
    expect(palette()).toBeNull();
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeTruthy();
  });

  it("keeps focus in the search box on Tab", async () => {
    mount();
    openWithShortcut();
    const option = document.querySelector<HTMLElement>("[data-kind]")!;
    option.focus();
    fireEvent.keyDown(option, { key: "Tab" });
    expect(document.activeElement).toBe(input());
  });

  it("opens from the frame's search button through useGlobalPalette", () => {
    function SearchButton() {
      const open = useGlobalPalette();
      return <button onClick={open}>Search</button>;
    }
    mount(<SearchButton />);
    fireEvent.click(screen.getByRole("button", { name: "Search" }));
    expect(palette()).not.toBeNull();
  });

  it("refuses useGlobalPalette outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Lost() {
      useGlobalPalette();
      return null;
    }
    expect(() => render(<Lost />)).toThrow(
      "useGlobalPalette must be used within GlobalCommandPaletteProvider",
    );
  });
});

describe("the keys and choosing", () => {
  it("moves with the arrows, stopping at both ends, and Enter opens the room", () => {
    mount();
    openWithShortcut();
    expect(selectedName()).toBe("general");
    fireEvent.keyDown(input(), { key: "ArrowUp" });
    expect(selectedName()).toBe("general");
    for (let i = 0; i < 4; i++) fireEvent.keyDown(input(), { key: "ArrowDown" });
    expect(selectedName()).toBe("Atlas");
    fireEvent.keyDown(input(), { key: "ArrowUp" });
    expect(selectedName()).toBe("engineering");
    expect(input().getAttribute("aria-activedescendant")).toBe("result-engineering");
    fireEvent.keyDown(input(), { key: "Enter" });
    expect(where()).toBe("/dashboard/rooms/engineering");
    expect(palette()).toBeNull();
  });

  it("goes back to the first item when the query changes, and selects on mouse move", () => {
    mount();
    openWithShortcut();
    fireEvent.mouseMove(screen.getByText("engineering"));
    expect(selectedName()).toBe("engineering");
    type("e");
    expect(selectedName()).toBe("general");
  });

  it("opens the direct message with an agent once the store answers its room", async () => {
    const createDm = vi.fn(async () => "dm.nw-atlas.nw-mira");
    store.createDm = createDm;
    store.rooms = [];
    mount();
    openWithShortcut();
    type("atl");
    expect(screen.getByText("Agent · Online")).toBeTruthy();
    fireEvent.keyDown(input(), { key: "Enter" });
    // The router applies a navigation as a transition, so the new address
    // can arrive a render after the palette has gone.
    await waitFor(() => expect(where()).toBe("/dashboard/rooms/dm.nw-atlas.nw-mira"));
    expect(palette()).toBeNull();
    expect(createDm).toHaveBeenCalledWith("nw-atlas");
  });

  it("closes without moving when the direct message cannot be started", async () => {
    store.createDm = async () => null;
    store.rooms = [];
    mount();
    openWithShortcut();
    type("atl");
    fireEvent.click(screen.getByText("Atlas", { selector: ".truncate" }));
    await waitFor(() => expect(palette()).toBeNull());
    expect(where()).toBe("/dashboard");
  });

  it.each([
    ["a typed query", "xy", 'No results for "xy"'],
    ["no rooms", "", "Nothing recent yet"],
  ])("says so when there is nothing for %s", (_name, query, text) => {
    store.rooms = [];
    mount();
    openWithShortcut();
    if (query) type(query);
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe("message search", () => {
  it("waits 300 ms after the last key, from three characters, and jumps to a hit", async () => {
    vi.useFakeTimers();
    const long = "m".repeat(100);
    search.searchMessages.mockResolvedValue([
      { room_id: "general", global_index: 42, sender: "nw-atlas", text: long },
    ]);
    mount();
    openWithShortcut();
    type("ab");
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(search.searchMessages).not.toHaveBeenCalled();
    type("abc");
    expect(screen.getByText("Searching messages...")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(299));
    type("abcd");
    await act(() => vi.advanceTimersByTimeAsync(299));
    expect(search.searchMessages).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(search.searchMessages).toHaveBeenCalledOnce();
    const [space, terms, signal] = search.searchMessages.mock.calls[0]!;
    expect([space, terms, signal instanceof AbortSignal]).toEqual(["northwind", ["abcd"], true]);
    expect(screen.queryByText("Searching messages...")).toBeNull();
    expect(screen.getByText("Messages")).toBeTruthy();
    expect(screen.getByText(`${"m".repeat(60)}...`)).toBeTruthy();
    expect(screen.getByText("Atlas in general")).toBeTruthy();
    fireEvent.keyDown(input(), { key: "Enter" });
    expect(where()).toBe('/dashboard/rooms/general {"targetMessageIndex":42}');
  });

  it("aborts the search in flight when the query changes, and logs a failure", async () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const signals: AbortSignal[] = [];
    search.searchMessages.mockImplementation(
      (_space: string, _terms: string[], signal: AbortSignal) => {
        signals.push(signal);
        return new Promise((_resolve, reject) => {
          signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
          if (signals.length === 2) reject(new TypeError("Failed to fetch"));
        });
      },
    );
    mount();
    openWithShortcut();
    type("first");
    await act(() => vi.advanceTimersByTimeAsync(300));
    type("second");
    expect(signals[0]!.aborted).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(error.mock.calls).toEqual([
      ["[command-palette] Message search failed:", expect.any(TypeError)],
    ]);
    expect(screen.queryByText("Searching messages...")).toBeNull();
  });
});
