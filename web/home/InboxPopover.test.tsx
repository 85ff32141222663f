import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import { groupRoomsByKind, type RoomListEntry } from "../core/dashboardRules";
import type { ThreadSummary } from "../core/threadRecords";
import { ThreadsStore } from "../core/threadsStore";
import { InboxPopover } from "./InboxPopover";

vi.mock("../core/engineJson", async (original) => ({
  ...(await original<typeof import("../core/engineJson")>()),
  engineJson: () => Promise.resolve(undefined),
}));

vi.mock("../core/AuthProvider", () => ({
  useAuthState: () => ({ space: "nw", agentId: "me", org: null, user: { name: "Ada" } }),
  useProduct: () => "teams",
}));

const doc = (room_id: string, kind: Record<string, unknown>, extra: Partial<RoomListEntry> = {}) =>
  ({
    room_id,
    name: room_id,
    kind: { type: "doc", ...kind },
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    last_activity_at: Date.now() - 5 * 60_000,
    ...extra,
  }) as RoomListEntry;

const thread: ThreadSummary = {
  threadRoomId: "thread.general.7",
  parentRoomId: "general",
  anchorIndex: 7,
  replyCount: 3,
  unreadCount: 2,
  lastActivityAt: Date.now() - 2 * 3_600_000,
};

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname}</output>;
}

function mount(rooms: RoomListEntry[], threads: ThreadSummary[]) {
  ThreadsStore.setFirstPage("unread", { threads, hasMore: false, nextCursor: null });
  const afterOpen = vi.fn();
  const onClose = vi.fn();
  render(
    <MemoryRouter initialEntries={["/dashboard"]}>
      <DashboardValuesProvider
        rooms={{ rooms, roomsByKind: groupRoomsByKind(rooms, new Set(), "me") }}
        actions={{ refreshRooms: vi.fn(async () => {}) }}
      >
        <Routes>
          <Route path="*" element={<Where />} />
        </Routes>
        <InboxPopover onClose={onClose} afterOpen={afterOpen} />
      </DashboardValuesProvider>
    </MemoryRouter>,
  );
  return { afterOpen, onClose, dialog: screen.getByRole("dialog", { name: "Inbox" }) };
}

afterEach(() => ThreadsStore.reset());

describe("the inbox list", () => {
  it("lists the review under Waiting on you and the rest by day, with unread marks", async () => {
    const { dialog } = mount(
      [
        doc("plan", { status: "in_review", reviewers: ["me"], version_count: 2 }),
        doc("notes", { status: "draft" }, { unread_count: 3 }),
        doc("quiet", { status: "draft" }, { unread_count: 3, muted: true }),
      ],
      [thread],
    );
    await act(async () => {});
    const waiting = within(dialog).getByRole("region", { name: "Waiting on you" });
    expect(
      within(waiting)
        .getAllByRole("button")
        .map((b) => b.getAttribute("aria-label")),
    ).toEqual(["Someone asked for your review: plan, review in Doc · v2"]);
    const today = within(dialog).getByRole("region", { name: "Today" });
    expect(
      within(today)
        .getAllByRole("button")
        .map((b) => b.getAttribute("aria-label")),
    ).toEqual([
      "Doc discussion 3 new messages: notes, discussion in Doc, unread",
      "A thread 2 new replies: Message #7, thread in #general, unread",
    ]);
    expect(within(dialog).getAllByTestId("unread-dot")).toHaveLength(2);
    expect(within(dialog).getByRole("tab", { name: "All 3" })).toBeTruthy();
    expect(within(dialog).getByRole("button", { name: "Mark all read" })).toBeTruthy();
  });

  it.each([
    ["Reviews", "No docs are waiting on your review."],
    ["Discussions", "No unread doc discussions."],
  ])("shows the empty text of %s", async (tab, text) => {
    const { dialog } = mount([], [thread]);
    await act(async () => {});
    fireEvent.click(within(dialog).getByRole("tab", { name: tab }));
    expect(within(dialog).getByText(text)).toBeTruthy();
  });

  it("is all caught up with nothing waiting, and offers no Mark all read for reviews alone", async () => {
    const { dialog } = mount([doc("plan", { status: "in_review", reviewers: ["me"] })], []);
    expect(within(dialog).queryByRole("button", { name: "Mark all read" })).toBeNull();
    fireEvent.click(within(dialog).getByRole("tab", { name: /Replies/ }));
    expect(within(dialog).getByText("No unread replies in your threads.")).toBeTruthy();
  });
});

describe("opening a row", () => {
  it("opens a review's document page, then afterOpen", async () => {
    const { dialog, afterOpen } = mount(
      [doc("plan", { status: "in_review", reviewers: ["me"] })],
      [],
    );
    fireEvent.click(within(dialog).getByRole("button", { name: /review in Doc/ }));
    expect(screen.getByTestId("where").textContent).toBe("/dashboard/documents/plan");
    expect(afterOpen).toHaveBeenCalledTimes(1);
  });

  it("closes on Escape unless something else handled it", async () => {
    const { onClose } = mount([], []);
    const handled = new KeyboardEvent("keydown", {
      key: "Escape",
      bubbles: true,
      cancelable: true,
    });
    handled.preventDefault();
    document.dispatchEvent(handled);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
