import { describe, expect, it } from "vitest";
import { listOf, readMandateSummaries } from "./mandateSummaries";

describe("listOf", () => {
  it.each([
    ["a bare array", [1, 2], [1, 2]],
    ["the array under the key", { skill_sets: [1] }, [1]],
    ["another key", { sets: [1] }, []],
    ["a key that is no array", { skill_sets: {} }, []],
    ["nothing", undefined, []],
  ])("%s", (_, answer, list) => {
    expect(listOf(answer, "skill_sets")).toEqual(list);
  });
});

describe("readMandateSummaries", () => {
  it("sorts by position, places records without one by their place, and drops the unreadable", () => {
    expect(
      readMandateSummaries([
        { set_id: "c", name: "C", revision: 2, position: 5, status: "published" },
        { id: "a" },
        "b",
        { set_id: "d", position: 1 },
        { set_id: "e", position: 1, revision: "3" },
      ]),
    ).toEqual([
      { set_id: "a", name: "a", revision: 0, position: 1 },
      { set_id: "d", name: "d", revision: 0, position: 1 },
      { set_id: "e", name: "e", revision: 0, position: 1 },
      { set_id: "c", name: "C", revision: 2, position: 5, status: "published" },
    ]);
  });
});
