import { describe, expect, it } from "vitest";
import { INITIALS_PALETTE, initialsColor, initialsOf } from "./initials";

describe("initialsOf", () => {
  it.each([
    ["Ada Lovelace", "AL"],
    ["grace_hopper", "GH"],
    ["x", "X"],
    ["", "?"],
    ["  #_-. ", "?"],
    ["build-bot", "BB"],
    ["qa.team.lead", "QL"],
    ["#general", "GE"],
    ["Mary Ann  Smith", "MS"],
    ["zoë", "ZO"],
    ["😀smile", "😀S"],
  ])("%j -> %s", (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });
});

describe("initialsColor", () => {
  // Indexes worked out apart from the code, with 32-bit wrapping; two of the
  // seeds wrap to a negative hash.
  it.each([
    ["", 0],
    ["a", 1],
    ["ab", 1],
    ["Ada Lovelace", 5],
    ["grace_hopper", 5],
    ["ovela-agent-0123456789", 7],
    ["wa-0011223344556677", 3],
  ])("%j -> palette entry %d", (seed, index) => {
    expect(initialsColor(seed)).toBe(INITIALS_PALETTE[index]);
  });
});
