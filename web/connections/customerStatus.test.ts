import { describe, expect, it } from "vitest";
import {
  customerDisplayName,
  customerFilterCounts,
  customerRowLabel,
  customerStatus,
  type CustomerStatus,
} from "./customerStatus";
import type { HandoffState } from "./handoffState";

const NOW = 1_800_000_000_000;
const state = (patch: Partial<HandoffState>): HandoffState => ({
  active: false,
  by: null,
  since: null,
  returns_at: null,
  ...patch,
});

describe("customerStatus", () => {
  it.each<[string, HandoffState | null | undefined, CustomerStatus]>([
    ["not fetched", undefined, "checking"],
    ["failed", null, "unavailable"],
    ["opted out while taken over", state({ opted_out: true, active: true }), "opted-out"],
    ["taken over, no return time", state({ active: true }), "staff"],
    ["taken over until later", state({ active: true, returns_at: NOW + 1 }), "staff"],
    ["return time passed", state({ active: true, returns_at: NOW }), "ai"],
    ["with the AI", state({}), "ai"],
    ["with the AI, opted_out false", state({ opted_out: false }), "ai"],
  ])("%s", (_, value, expected) => {
    expect(customerStatus(value, NOW)).toBe(expected);
  });
});

describe("customerDisplayName", () => {
  it.each([
    ["WA · Maria", "Maria"],
    ["wa:Bob", "Bob"],
    ["Wa - Chen", "Chen"],
    ["WA ·", "WA ·"],
    ["Wanda", "Wanda"],
    ["WA", "WA"],
    ["Maria Lopez (+34 600 111 222)", "Maria Lopez (+34 600 111 222)"],
  ])("%s reads %s", (name, expected) => {
    expect(customerDisplayName(name)).toBe(expected);
  });
});

describe("customer filters", () => {
  it("counts every row, those with staff and those unread", () => {
    expect(
      customerFilterCounts([
        { status: "staff", unread: 2 },
        { status: "staff", unread: 0 },
        { status: "ai", unread: 1 },
        { status: "checking", unread: 0 },
      ]),
    ).toEqual({ all: 4, staff: 2, unread: 2 });
  });

  it.each<[CustomerStatus, number, string]>([
    ["ai", 0, "Open conversation with Maria, AI"],
    ["staff", 3, "Open conversation with Maria, Taken over by staff, 3 unread"],
    ["checking", 1, "Open conversation with Maria, Checking…, 1 unread"],
  ])("row label for %s with %s unread", (status, unread, expected) => {
    expect(customerRowLabel("Maria", status, unread)).toBe(expected);
  });
});
