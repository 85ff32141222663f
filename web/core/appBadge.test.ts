import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyBadgeCount } from "./appBadge";

describe("the unread count in the title and on the badge", () => {
  let badge: unknown[];

  beforeEach(() => {
    badge = [];
    document.title = "Ovela";
    (globalThis as Record<string, unknown>).__ovelaShell = {
      invoke: async (command: string, args: Record<string, unknown>) => {
        if (command === "plugin:window|set_badge_count") badge.push(args.value);
        return null;
      },
      callback: () => 1,
      dropCallback: () => {},
    };
  });

  afterEach(() => {
    delete (globalThis as Record<string, unknown>).__ovelaShell;
  });

  it("shows 99+ above 99 and clears both at 0", async () => {
    applyBadgeCount(120);
    expect(document.title).toBe("(99+) Ovela");
    applyBadgeCount(7);
    expect(document.title).toBe("(7) Ovela");
    applyBadgeCount(0);
    expect(document.title).toBe("Ovela");
    await vi.waitFor(() => expect(badge).toEqual([120, 7, null]));
  });

  it("ignores a badge the shell refuses", async () => {
    (globalThis as Record<string, unknown>).__ovelaShell = {
      invoke: async () => {
        throw { kind: "not-allowed", message: "no" };
      },
      callback: () => 1,
      dropCallback: () => {},
    };
    expect(() => applyBadgeCount(3)).not.toThrow();
    expect(document.title).toBe("(3) Ovela");
  });
});
