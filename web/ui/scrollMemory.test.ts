import { beforeEach, describe, expect, it } from "vitest";
import {
  clearScrollMemory,
  recallScroll,
  rememberScroll,
  SCROLL_MEMORY_LIMIT,
} from "./scrollMemory";

describe("scroll memory", () => {
  beforeEach(() => clearScrollMemory());

  it("keeps the 50 most recently written keys", () => {
    for (let i = 0; i < SCROLL_MEMORY_LIMIT; i++) rememberScroll(`room-${i}`, i);
    rememberScroll("room-0", 500); // rewriting makes it the most recent
    rememberScroll("room-new", 1);
    expect(recallScroll("room-0")).toBe(500);
    expect(recallScroll("room-1")).toBeUndefined();
    expect(recallScroll("room-2")).toBe(2);
    expect(recallScroll("room-new")).toBe(1);
  });

  it("forgets everything when cleared", () => {
    rememberScroll("a", 10);
    clearScrollMemory();
    expect(recallScroll("a")).toBeUndefined();
  });
});
