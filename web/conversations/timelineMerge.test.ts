import { describe, expect, it } from "vitest";
import type { Entry } from "../core/entry";
import { mergeFetched, pageReaches, readPageEntries, unionMerge } from "./timelineMerge";

const PENDING = 1_700_000_000_000;

function e(index: number, id = `m${index}`, sender = "nw-bruno"): Entry {
  return {
    global_index: index,
    sender,
    timestamp_ms: index,
    payload: { type: "message", message_id: id },
  };
}
const shape = (list: Entry[]) => list.map((x) => `${x.global_index}:${x.payload.message_id}`);

describe("mergeFetched", () => {
  it.each<[string, Entry[], Entry[], number, string[]]>([
    [
      "confirmed entries the range lacks are dropped, newer ones stay",
      [e(10), e(12)],
      [e(9), e(10), e(11), e(13)],
      12,
      ["10:m10", "12:m12", "13:m13"],
    ],
    [
      "a fetched copy wins over the shown one",
      [e(10, "server")],
      [e(10, "old")],
      10,
      ["10:server"],
    ],
    [
      "a pending entry stays until a fetched entry carries its id",
      [e(10), e(11, "mine")],
      [e(10), e(PENDING, "mine"), e(PENDING + 1, "other")],
      11,
      ["10:m10", "11:mine", `${PENDING + 1}:other`],
    ],
    [
      "pending entries with other ids stay",
      [e(4, "a")],
      [e(PENDING, "b")],
      4,
      ["4:a", `${PENDING}:b`],
    ],
  ])("%s", (_name, fetched, current, bound, out) => {
    expect(shape(mergeFetched(fetched, current, bound))).toEqual(out);
  });
});

describe("unionMerge", () => {
  it("keeps every shown entry and drops only confirmed pending twins", () => {
    const out = unionMerge(
      [e(20), e(21, "mine")],
      [e(5), e(20, "old"), e(PENDING, "mine"), e(PENDING + 2, "p")],
    );
    expect(shape(out)).toEqual(["5:m5", "20:m20", "21:mine", `${PENDING + 2}:p`]);
  });
});

describe("pageReaches", () => {
  it("goes by the window's top when it is known, not by live entries above it", () => {
    const held = [e(10), e(49), e(125)];
    expect(pageReaches([e(106), e(125)], held, 49)).toBe(false);
    expect(pageReaches([e(40), e(125)], held, 49)).toBe(true);
  });

  it.each<[string, Entry[], Entry[], boolean]>([
    ["the page starts inside the held window", [e(30), e(31)], [e(10), e(30)], true],
    ["the page starts right after it", [e(31)], [e(10), e(30)], false],
    ["only pending entries held", [e(31)], [e(PENDING, "p")], false],
    ["an empty page", [], [e(10)], false],
  ])("%s", (_name, page, current, reaches) => {
    expect(pageReaches(page, current)).toBe(reaches);
  });
});

describe("readPageEntries", () => {
  it("drops records that are not entries and sorts the rest", () => {
    const out = readPageEntries([
      e(3),
      null,
      { global_index: "4" },
      { global_index: 5, sender: "x" },
      e(1),
      7,
    ]);
    expect(shape(out)).toEqual(["1:m1", "3:m3"]);
    expect(readPageEntries(undefined)).toEqual([]);
  });
});
