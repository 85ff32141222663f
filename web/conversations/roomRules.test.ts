import { describe, expect, it } from "vitest";
import { grantableRoles } from "./inviteRules";
import { isRoomMember } from "./roomMembers";
import {
  assignedNames,
  dueText,
  isJoinable,
  lastActivityText,
  mayRemoveMember,
  memberListCut,
  memberNamesLine,
  roomNoun,
  taskAssignees,
  taskMetaLine,
  typingSubtitle,
} from "./roomRules";
import { showsStartBand } from "./useWorkStart";

describe("room nouns", () => {
  it.each([
    ["task", "task"],
    ["doc", "doc"],
    ["steps", "Work"],
    ["thread", "thread"],
    ["channel", "channel"],
    ["dm", "channel"],
    [undefined, "channel"],
  ])("%s → %s", (type, noun) => expect(roomNoun(type)).toBe(noun));

  it.each([
    ["active", true],
    [undefined, true],
    ["closed", false],
    ["archived", false],
  ])("status %s joinable: %s", (status, joinable) => expect(isJoinable(status)).toBe(joinable));
});

describe("isRoomMember", () => {
  it.each([
    [
      "meta false wins over the list",
      { meta: { is_member: false }, members: [{ agent_id: "me" }] },
      false,
    ],
    ["meta true wins over the list", { meta: { is_member: true }, members: [] }, true],
    ["in the list", { meta: {}, members: [{ agent_id: "me", role: "member" }] }, true],
    ["not in the list", { members: [{ agent_id: "bob" }] }, false],
    ["no list, no flag", { meta: { id: "r" } }, true],
    [
      "a non-boolean flag is ignored",
      { meta: { is_member: "no" }, members: [{ agent_id: "me" }] },
      true,
    ],
  ])("%s", (_name, details, expected) => expect(isRoomMember(details, "me")).toBe(expected));
});

describe("roles to hand out", () => {
  it.each([
    ["owner", ["admin", "member", "readonly"]],
    ["admin", ["member", "readonly"]],
    ["member", []],
    ["readonly", []],
    [null, []],
  ])("%s", (role, roles) => expect(grantableRoles(role)).toEqual(roles));
});

describe("member list cut", () => {
  const list = (n: number) => Array.from({ length: n }, (_, i) => `m${i}`);
  it.each([
    [7, false, 7, null],
    [8, false, 6, 8],
    [8, true, 8, null],
    [0, false, 0, null],
  ])("%d members (show all %s) → %d shown, more %s", (n, all, shown, more) => {
    const cut = memberListCut(list(n), all);
    expect([cut.shown.length, cut.more]).toEqual([shown, more]);
  });
});

describe("due texts", () => {
  // Wednesday 4 March 2026, 23:30 local time: a due time just after midnight is tomorrow.
  const now = new Date(2026, 2, 4, 23, 30).getTime();
  it.each([
    [new Date(2026, 2, 3, 23, 59).getTime(), "overdue"],
    [new Date(2026, 2, 4, 0, 1).getTime(), "due today"],
    [new Date(2026, 2, 5, 0, 5).getTime(), "due tomorrow"],
    [new Date(2026, 2, 6, 12, 0).getTime(), "due Fri"],
    [new Date(2026, 2, 10, 12, 0).getTime(), "due Tue"],
    [new Date(2026, 2, 11, 9, 0).getTime(), "due Mar 11"],
  ])("%d → %s", (due, text) => expect(dueText(due, now)).toBe(text));
});

describe("assigned to", () => {
  const names: Record<string, string> = { a: "Ann", b: "Ben", c: "Cy", d: "Dee" };
  const nameOf = (id: string) => names[id] ?? id;
  it.each([
    [{ assignees: ["a"] }, "Ann"],
    [{ assignees: ["a", "b"] }, "Ann and Ben"],
    [{ assignees: ["a", "b", "c", "d"] }, "Ann and 3 others"],
    [{ assignees: [], owner: "c" }, "Cy"],
    [{ owner: "zed" }, "zed"],
    [{}, ""],
  ])("%j → %s", (kind, text) => expect(assignedNames(taskAssignees(kind).map(nameOf))).toBe(text));

  it("joins the task's meta line with middle dots", () => {
    const now = new Date(2026, 2, 4, 10).getTime();
    const kind = {
      type: "task",
      task_status: "in_progress",
      priority: "urgent",
      due_at_ms: new Date(2026, 2, 4, 18).getTime(),
      assignees: ["a", "b"],
    };
    expect(taskMetaLine(kind, nameOf, now)).toBe(
      "In progress · Urgent · due today · assigned to Ann and Ben",
    );
    expect(taskMetaLine({ type: "task", task_status: "todo" }, nameOf, now)).toBe("To do");
  });
});

describe("who may remove whom", () => {
  const base = { me: "me", taskOwner: null as string | null };
  it.each([
    ["owner removes a member", "owner", "member", "x", true],
    ["owner removes an admin", "owner", "admin", "x", true],
    ["nobody removes an owner", "owner", "owner", "x", false],
    ["nobody removes themselves", "owner", "member", "me", false],
    ["an admin does not remove an admin", "admin", "admin", "x", false],
    ["an admin removes a read-only member", "admin", "readonly", "x", true],
    ["a member removes nobody", "member", "member", "x", false],
  ])("%s", (_n, myRole, rowRole, rowId, expected) =>
    expect(mayRemoveMember({ ...base, myRole, rowRole, rowId })).toBe(expected),
  );
  it("nobody removes the task's owner", () =>
    expect(
      mayRemoveMember({ myRole: "owner", rowRole: "member", rowId: "t", me: "me", taskOwner: "t" }),
    ).toBe(false));
});

describe("phone subtitles and ages", () => {
  it.each([
    [[], false, null],
    [["Ann"], true, "typing…"],
    [["Ann"], false, "Ann is typing…"],
    [["Ann", "Ben"], false, "Ann, Ben are typing…"],
    [["Ann", "Ben", "Cy"], false, "Ann, Ben and others are typing…"],
  ])("typing %j (dm %s)", (names, dm, text) => expect(typingSubtitle(names, dm)).toBe(text));

  it("lists agents first and the member last as You", () => {
    expect(
      memberNamesLine(
        [
          { agent_id: "me", isAgent: false, name: "Alice" },
          { agent_id: "b", isAgent: false, name: "Bruno" },
          { agent_id: "a", isAgent: true, name: "Atlas" },
        ],
        "me",
      ),
    ).toBe("Atlas, Bruno, You");
  });

  const now = new Date(2026, 2, 4, 12).getTime();
  it.each([
    [now - 30_000, "Just now"],
    [now - 5 * 60_000, "5m ago"],
    [now - 3 * 3_600_000, "3h ago"],
    [new Date(2026, 1, 20, 9).getTime(), "Feb 20"],
  ])("last activity %d → %s", (ms, text) => expect(lastActivityText(ms, now)).toBe(text));
});

describe("start band", () => {
  const queued = { type: "steps", queued: true, owner: "me", status: "active" };
  it.each([
    ["the owner of a queued Work", queued, "me", "member", true],
    ["an organisation admin", queued, "bob", "admin", true],
    ["an organisation owner", queued, "bob", "owner", true],
    ["another member", queued, "bob", "member", false],
    ["a started Work", { ...queued, queued: false }, "me", "owner", false],
    ["a template", { ...queued, is_template: true }, "me", "owner", false],
    ["not a Work", { type: "task", queued: true, owner: "me" }, "me", "owner", false],
  ])("%s", (_n, kind, me, orgRole, shown) => expect(showsStartBand(kind, me, orgRole)).toBe(shown));
});
