import { describe, expect, it } from "vitest";
import {
  filterCounts,
  followerLine,
  followersBySet,
  libraryStatus,
  mandateLeftLine,
  setNamesBySkill,
} from "./libraryRules";
import type { RoomListEntry } from "../core/dashboardRules";

const room = (id: string, kind: Record<string, unknown> | null, name = id) =>
  ({ room_id: id, name, kind }) as RoomListEntry;

describe("library status and counts", () => {
  it.each([
    [{ status: "published" }, "published"],
    [{ status: "archived" }, "archived"],
    [{ status: "retired" }, "draft"],
    [{}, "draft"],
    [{ skill: { status: "published" } }, "published"],
    [null, "draft"],
  ])("%j is %s", (kind, status) => {
    expect(libraryStatus(room("r", kind))).toBe(status);
  });

  it("counts sets and skills together, an odd status as a draft", () => {
    const rooms = [
      room("s1", { type: "skill_set", status: "published" }),
      room("s2", { type: "skill_set", status: "weird" }),
      room("k1", { type: "skill", status: "archived" }),
      room("k2", { type: "skill" }),
    ];
    expect(filterCounts(rooms)).toEqual({ all: 4, published: 1, draft: 2, archived: 1 });
  });
});

describe("follower lines", () => {
  it.each([
    [[], "No agent follows it yet"],
    [["Scout"], "Scout follows it"],
    [["Scout", "Quill", "Atlas"], "Scout, Quill, Atlas follow it"],
    [["A", "B", "C", "D", "E"], "A, B, C and 2 more follow it"],
  ])("%j", (names, line) => {
    expect(followerLine(names)).toBe(line);
  });

  it.each([
    [0, "Every agent follows one."],
    [1, "1 has none yet: it uses whatever skills fit the task."],
    [3, "3 have none yet: they use whatever skills fit the task."],
  ])("%s left", (left, line) => {
    expect(mandateLeftLine(left)).toBe(line);
  });

  it("stays unknown until every member's list arrived", () => {
    const members = [{ agent_id: "a" }, { agent_id: "b" }];
    const one = { set_id: "s", name: "S", revision: 1, position: 0 };
    expect(followersBySet(members, { a: [one] })).toBeNull();
    expect(followersBySet(members, { a: [one], b: [] })?.get("s")).toEqual([{ agent_id: "a" }]);
  });
});

it("names every set that lists a skill, in set order", () => {
  const sets = [
    room("s1", { type: "skill_set", skills: [{ room_id: "k" }, { room_id: "k" }] }, "First"),
    room("s2", { skill_set: { skills: [{ room_id: "k" }, { room_id: "j" }] } }, "Second"),
  ];
  expect(setNamesBySkill(sets).get("k")).toEqual(["First", "Second"]);
  expect(setNamesBySkill(sets).get("j")).toEqual(["Second"]);
});
