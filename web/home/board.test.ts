import { describe, expect, it } from "vitest";
import type { RoomListEntry } from "../core/dashboardRules";
import {
  boardCounts,
  boardFirstLine,
  boardItemOf,
  buildBoard,
  filterBoard,
  homeGreeting,
  isFirstRun,
  readBoardView,
  showAllFilter,
  type BoardItem,
} from "./board";

const NOW = Date.UTC(2026, 5, 10, 12);
const DAY = 86_400_000;

function room(
  id: string,
  kind: Record<string, unknown> | null,
  extra: Partial<RoomListEntry> = {},
) {
  return {
    room_id: id,
    name: id,
    kind,
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    last_activity_at: NOW - DAY,
    ...extra,
  } satisfies RoomListEntry;
}

const task = (status: string | undefined, extra: Partial<RoomListEntry> = {}) =>
  room(`t-${status}`, { type: "task", task_status: status, assignees: ["a1", ""] }, extra);
const doc = (status: string | undefined, extra: Partial<RoomListEntry> = {}, kind = {}) =>
  room(`d-${status}`, { type: "doc", status, owner: "o1", reviewers: ["r1", ""], ...kind }, extra);

describe("boardItemOf", () => {
  it.each([
    ["blocked task without unread", task("blocked"), "needs_you"],
    ["todo task with unread", task("todo", { unread_count: 2 }), "needs_you"],
    ["todo task with thread unread", task("todo", { thread_unread_count: 1 }), "needs_you"],
    ["muted task with unread", task("todo", { muted: true, unread_count: 5 }), "todo"],
    ["done task 6 days ago", task("done", { last_activity_at: NOW - 6 * DAY }), "done"],
    ["done task exactly a week ago", task("done", { last_activity_at: NOW - 7 * DAY }), "done"],
    ["done task 8 days ago", task("done", { last_activity_at: NOW - 8 * DAY }), null],
    ["cancelled task 2 days ago", task("cancelled"), "done"],
    ["done task without activity", task("done", { last_activity_at: undefined }), "done"],
    ["in progress task", task("in_progress"), "in_progress"],
    ["task without status", task(undefined), "todo"],
    ["task of unknown status", task("waiting"), "todo"],
    ["archived doc with unread", doc("archived", { unread_count: 3 }), null],
    ["doc in review", doc("in_review"), "needs_you"],
    ["draft doc with unread", doc("draft", { unread_count: 1 }), "needs_you"],
    ["draft doc", doc("draft"), "in_progress"],
    ["doc without status", doc(undefined), "in_progress"],
    [
      "approved doc updated 2 days ago",
      doc("approved", {}, { updated_at_ms: NOW - 2 * DAY }),
      "done",
    ],
    [
      "approved doc updated 10 days ago, active yesterday",
      doc("approved", {}, { updated_at_ms: NOW - 10 * DAY }),
      null,
    ],
    ["approved doc aged by activity", doc("approved", { last_activity_at: NOW - 9 * DAY }), null],
    ["channel", room("general", { type: "channel" }), null],
    ["direct message", room("dm.a.b", null), null],
    ["work", room("w", { type: "steps" }), null],
  ])("%s", (_name, entry, bucket) => {
    expect(boardItemOf(entry, NOW)?.bucket ?? null).toBe(bucket);
  });

  it("shows a task's assignees and a document's owner and reviewers, empty ids dropped", () => {
    expect(boardItemOf(task("todo"), NOW)?.people).toEqual(["a1"]);
    expect(boardItemOf(doc("draft"), NOW)?.people).toEqual(["o1", "r1"]);
    expect(
      boardItemOf(task("todo", { unread_count: 2, thread_unread_count: 3 }), NOW)?.unread,
    ).toBe(5);
  });
});

describe("the board", () => {
  const rooms = [
    task("blocked"),
    doc("in_review"),
    task("in_progress"),
    doc("draft"),
    task("todo"),
    task("done"),
  ];
  const board = buildBoard(rooms, NOW);

  it("keeps room-list order in each bucket and counts over the unfiltered board", () => {
    expect(board.needsYou.map((i) => i.room.room_id)).toEqual(["t-blocked", "d-in_review"]);
    expect(board.inProgress.map((i) => i.room.room_id)).toEqual(["t-in_progress", "d-draft"]);
    expect(boardCounts(board)).toEqual({ all: 6, tasks: 4, docs: 2 });
    expect(filterBoard(board, "docs").needsYou.map((i) => i.room.room_id)).toEqual(["d-in_review"]);
  });

  it.each([
    [
      "docs view with tasks only",
      [task("todo")],
      "docs",
      { type: "empty_view", text: "No docs yet." },
    ],
    ["nothing needs you", [task("todo")], "all", { type: "quiet" }],
    [
      "one task needs you, docs view",
      [task("blocked"), doc("draft")],
      "docs",
      { type: "elsewhere", count: 1, text: "1 item needs you in other work." },
    ],
    [
      "two tasks need you, docs view",
      [task("blocked"), task("todo", { unread_count: 1 }), doc("draft")],
      "docs",
      { type: "elsewhere", count: 2, text: "2 items need you in other work." },
    ],
    ["needs you shown", [task("blocked")], "tasks", { type: "needs_you" }],
  ] as const)("first line: %s", (_name, list, view, line) => {
    const groups = buildBoard(list, NOW);
    expect(boardFirstLine(groups, filterBoard(groups, view), view)).toEqual(line);
  });

  it("shows the first-run card only while the space has no task or document", () => {
    expect(isFirstRun([room("general", { type: "channel" })])).toBe(true);
    const oldDone = task("done", { last_activity_at: NOW - 30 * DAY });
    expect(buildBoard([oldDone], NOW).done).toEqual([]);
    expect(isFirstRun([oldDone])).toBe(false);
    expect(isFirstRun([doc("archived")])).toBe(false);
  });
});

describe("showAllFilter", () => {
  const items = (kinds: string) =>
    [...kinds].map((k) => ({ kind: k === "d" ? "doc" : "task" }) as BoardItem);
  it.each([
    ["6 tasks then 3 docs", "ttttttddd", "docs"],
    ["hidden mix", "ttttttdtd", "tasks"],
    ["all docs", "ddddddddd", "docs"],
    ["nothing hidden", "dddddd", "tasks"],
  ])("%s", (_name, kinds, filter) => {
    expect(showAllFilter(items(kinds))).toBe(filter);
  });
});

describe("homeGreeting and the stored view", () => {
  it.each([
    [11, "Alice Martin", "Good morning, Alice"],
    [12, "Alice Martin", "Good afternoon, Alice"],
    [17, "  Bruno   Silva ", "Good afternoon, Bruno"],
    [18, "Alice", "Good evening, Alice"],
    [9, "   ", "Good morning"],
    [23, null, "Good evening"],
  ])("at %i for %j", (hour, name, greeting) => {
    expect(homeGreeting(hour, name)).toBe(greeting);
  });

  it.each([
    ["docs", "docs"],
    ["tasks", "tasks"],
    ["all", "all"],
    ["Docs", "all"],
    ["", "all"],
    [null, "all"],
  ])("stored %j reads %j", (stored, view) => {
    expect(readBoardView(stored)).toBe(view);
  });
});
