import { describe, expect, it } from "vitest";
import { docZoomKey, readDocZoom, stepDocZoom } from "./docZoom";

describe("readDocZoom", () => {
  it.each([
    [null, 1],
    ["1.25", 1.25],
    ["0.8", 0.8],
    ["1.3", 1],
    ["big", 1],
    ["", 1],
  ])("%j reads as %s", (stored, expected) => {
    expect(readDocZoom(stored)).toBe(expected);
  });
});

describe("stepDocZoom", () => {
  it.each([
    [1, 1, 1.1],
    [1, -1, 0.9],
    [1.4, 1, 1.4],
    [0.8, -1, 0.8],
    [1.25, 1, 1.4],
    // Off the list: from actual size.
    [1.3, 1, 1.1],
  ] as const)("from %s by %s", (from, direction, expected) => {
    expect(stepDocZoom(from, direction)).toBe(expected);
  });
});

describe("docZoomKey", () => {
  const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }>) =>
    docZoomKey({ key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  it.each([
    ["=", { ctrlKey: true }, "larger"],
    ["+", { metaKey: true }, "larger"],
    ["-", { ctrlKey: true }, "smaller"],
    ["_", { ctrlKey: true }, "smaller"],
    ["0", { metaKey: true }, "reset"],
    ["=", {}, null],
    ["=", { ctrlKey: true, altKey: true }, null],
    ["s", { ctrlKey: true }, null],
  ] as const)("%s with %j", (k, mods, expected) => {
    expect(key(k, mods)).toBe(expected);
  });
});
