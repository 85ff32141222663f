import { describe, expect, it } from "vitest";
import { filterUsername, menuOpensLeft } from "./agentsPageRules";

describe("filterUsername", () => {
  it.each([
    ["My-Bot", "my-bot"],
    ["build bot_2!", "buildbot2"],
    ["ÄRGER", "rger"],
    ["--x--", "--x--"],
    ["", ""],
  ])("%j becomes %j", (typed, kept) => {
    expect(filterUsername(typed)).toBe(kept);
  });
});

describe("menuOpensLeft", () => {
  it.each([
    [271, 1, true],
    [272, 1, false],
    [500, 2, true],
    [544, 2, false],
  ])("button right edge %d at zoom %d opens left: %s", (right, zoom, left) => {
    expect(menuOpensLeft(right, zoom)).toBe(left);
  });
});
