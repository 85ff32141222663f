import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import type { RoomListEntry } from "../core/dashboardRules";
import { handoffApi } from "./handoffApi";
import type { HandoffState } from "./handoffState";
import WaInboxView from "./WaInboxView";
import { WaApiError } from "./waRequest";

const NOW = new Date(2026, 11, 22, 10, 0).getTime();

function customer(id: string, name: string, activity: number, patch: Partial<RoomListEntry> = {}) {
  return {
    room_id: id,
    name,
    kind: { type: "channel", channel: "whatsapp" },
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    last_activity_at: activity,
    ...patch,
  } satisfies RoomListEntry;
}

const ai: HandoffState = { active: false, by: null, since: null, returns_at: null };
const staff = (returnsAt: number | null = null): HandoffState => ({
  active: true,
  by: "hb-dana",
  since: NOW - 1000,
  returns_at: returnsAt,
});

function Opened() {
  return <p>opened {useParams().room}</p>;
}

const mount = (rooms: RoomListEntry[]) =>
  render(
    <MemoryRouter initialEntries={["/dashboard/customers"]}>
      <DashboardValuesProvider rooms={{ rooms }} agents={{ currentAgentId: "hb-dana" }}>
        <Routes>
          <Route path="/dashboard/customers" element={<WaInboxView />} />
          <Route path="/dashboard/rooms/:room" element={<Opened />} />
        </Routes>
      </DashboardValuesProvider>
    </MemoryRouter>,
  );

const rowNames = () =>
  screen.queryAllByTestId("wa-customer-row").map((row) => row.getAttribute("aria-label"));
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("WaInboxView", () => {
  const rooms = [
    customer("wa-old", "WA · Old Customer", NOW - 50_000),
    customer("harbor-general", "general", NOW, { kind: { type: "channel" } }),
    customer("wa-new", "New Customer", NOW - 1000, {
      unread_count: 2,
      last_message: {
        index: 4,
        from: "wa-0123456789abcdef",
        text: "Where is my **order**?",
        at: 1,
      },
    }),
    customer("wa-gone", "Gone", NOW - 90_000),
  ];
  const answers: Record<string, HandoffState | Error> = {
    "wa-old": staff(),
    "wa-new": ai,
    "wa-gone": new WaApiError(404, "no hand-off"),
  };

  it("lists the customers newest first with statuses, counts and filters", async () => {
    const get = vi.spyOn(handoffApi, "get").mockImplementation(async (room) => {
      const answer = answers[room]!;
      if (answer instanceof Error) throw answer;
      return answer;
    });
    mount(rooms);
    expect(rowNames()).toEqual([
      "Open conversation with New Customer, Checking…, 2 unread",
      "Open conversation with Old Customer, Checking…",
      "Open conversation with Gone, Checking…",
    ]);
    await advance(100);
    expect(rowNames()).toEqual([
      "Open conversation with New Customer, AI, 2 unread",
      "Open conversation with Old Customer, Taken over by staff",
      "Open conversation with Gone, Status unavailable",
    ]);
    expect(get).toHaveBeenCalledTimes(3);
    const rows = screen.getAllByTestId("wa-customer-row");
    expect(within(rows[0]!).getByText("Where is my order?")).toBeTruthy();
    expect(within(rows[1]!).getByText("No messages yet")).toBeTruthy();
    const tabs = screen.getByRole("tablist", { name: "Filter customers" });
    expect(
      within(tabs)
        .getAllByRole("tab")
        .map((t) => t.textContent),
    ).toEqual(["All 3", "Needs staff 1", "Unread 1"]);
    fireEvent.click(within(tabs).getByRole("tab", { name: /Needs staff/ }));
    expect(rowNames()).toEqual(["Open conversation with Old Customer, Taken over by staff"]);
    fireEvent.click(screen.getByRole("button", { name: /Old Customer/ }));
    expect(screen.getByText("opened wa-old")).toBeTruthy();
  });

  it("shows the empty filter texts", async () => {
    vi.spyOn(handoffApi, "get").mockResolvedValue(ai);
    mount([customer("wa-a", "A", NOW)]);
    await advance(100);
    fireEvent.click(screen.getByRole("tab", { name: /Needs staff/ }));
    expect(screen.getByText("No customers need staff")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: /Unread/ }));
    expect(screen.getByText("No unread conversations")).toBeTruthy();
  });

  it("turns a row to AI within 1 ms of the return time without a request", async () => {
    const get = vi.spyOn(handoffApi, "get").mockResolvedValue(staff(NOW + 60_000));
    mount([customer("wa-a", "A", NOW)]);
    await advance(100);
    expect(rowNames()).toEqual(["Open conversation with A, Taken over by staff"]);
    await advance(NOW + 60_000 - Date.now());
    expect(rowNames()).toEqual(["Open conversation with A, Taken over by staff"]);
    await advance(1);
    expect(rowNames()).toEqual(["Open conversation with A, AI"]);
    expect(get).toHaveBeenCalledTimes(1);
  });

  it("refreshes on window focus after 15 s and from the refresh button", async () => {
    const get = vi.spyOn(handoffApi, "get").mockResolvedValue(ai);
    mount([customer("wa-a", "A", NOW)]);
    await advance(5000);
    window.dispatchEvent(new Event("focus"));
    await advance(100);
    expect(get).toHaveBeenCalledTimes(1);
    await advance(15_000);
    window.dispatchEvent(new Event("focus"));
    await advance(100);
    expect(get).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getAllByRole("button", { name: "Refresh customer statuses" })[0]!);
    await advance(100);
    expect(get).toHaveBeenCalledTimes(3);
  });

  it("closing the view during a retry wait makes no second request", async () => {
    const get = vi.spyOn(handoffApi, "get").mockRejectedValue(new WaApiError(503, "down"));
    const view = mount([customer("wa-a", "A", NOW)]);
    await advance(500);
    view.unmount();
    await advance(5000);
    expect(get).toHaveBeenCalledTimes(1);
  });

  it("invites to connect a number when there are no customers", () => {
    mount([customer("harbor-general", "general", NOW, { kind: { type: "channel" } })]);
    expect(screen.getByText("No customers on WhatsApp yet")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Connections" }).getAttribute("href")).toBe(
      "/dashboard/connections/whatsapp",
    );
    expect(screen.getByRole("main", { name: "WhatsApp customer inbox" })).toBeTruthy();
  });

  it.each([
    [1, "1 WhatsApp customer"],
    [2, "2 WhatsApp customers"],
  ])(
    "on a narrow screen heads %s customer(s) as %s and a refresh that waits while busy",
    async (n, sub) => {
      vi.stubGlobal("matchMedia", () => ({
        matches: false,
        addEventListener: () => {},
        removeEventListener: () => {},
      }));
      const answers: ((s: HandoffState) => void)[] = [];
      vi.spyOn(handoffApi, "get").mockImplementation(
        () => new Promise((resolve) => answers.push(resolve)),
      );
      mount(Array.from({ length: n }, (_, i) => customer(`wa-${i}`, `C${i}`, NOW - i)));
      expect(screen.getByTestId("mobile-header-title").textContent).toBe("Inbox");
      expect(screen.getByTestId("mobile-header-sub").textContent).toBe(sub);
      const refresh = screen.getByRole("button", { name: "Refresh customer statuses" });
      await advance(0);
      expect((refresh as HTMLButtonElement).disabled).toBe(true);
      expect(answers).toHaveLength(n);
      for (const answer of answers) answer(ai);
      await advance(100);
      expect((refresh as HTMLButtonElement).disabled).toBe(false);
      vi.unstubAllGlobals();
    },
  );
});
