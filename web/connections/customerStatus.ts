// How the customer inbox reads each WhatsApp customer: the hand-off status
// with its chip, the filters and their counts, and the name without the
// "WA ·" prefix that numbers give their rooms. Plain functions, no I/O.

import type { ChipTone } from "../ui/Chip";
import { isTakenOver, type HandoffState } from "./handoffState";

export type CustomerStatus = "checking" | "unavailable" | "opted-out" | "staff" | "ai";

export interface CustomerStatusLook {
  label: string;
  tone: ChipTone;
  tooltip?: string;
}

export const CUSTOMER_STATUS_LOOKS: Readonly<Record<CustomerStatus, CustomerStatusLook>> = {
  checking: { label: "Checking…", tone: "neutral" },
  unavailable: {
    label: "Status unavailable",
    tone: "neutral",
    tooltip: "The handoff status could not be loaded; refresh to try again",
  },
  "opted-out": {
    label: "Opted out",
    tone: "bad",
    tooltip: "The customer opted out of WhatsApp messages",
  },
  staff: {
    label: "Taken over by staff",
    tone: "warn",
    tooltip: "Open the conversation to see who took over",
  },
  ai: { label: "AI", tone: "accent" },
};

/**
 * The status from a room's fetched state: undefined while not fetched yet,
 * null when the fetch failed.
 */
export function customerStatus(
  state: HandoffState | null | undefined,
  now: number = Date.now(),
): CustomerStatus {
  if (state === undefined) return "checking";
  if (state === null) return "unavailable";
  if (state.opted_out === true) return "opted-out";
  if (isTakenOver(state, now)) return "staff";
  return "ai";
}

export type CustomerFilter = "all" | "staff" | "unread";

export const CUSTOMER_FILTERS: readonly { id: CustomerFilter; label: string }[] = [
  { id: "all", label: "All" },
  { id: "staff", label: "Needs staff" },
  { id: "unread", label: "Unread" },
];

/** What a filter reads of one customer row. */
export interface CustomerFacts {
  status: CustomerStatus;
  unread: number;
}

export function matchesCustomerFilter(filter: CustomerFilter, facts: CustomerFacts): boolean {
  if (filter === "staff") return facts.status === "staff";
  if (filter === "unread") return facts.unread > 0;
  return true;
}

export function customerFilterCounts(
  rows: readonly CustomerFacts[],
): Record<CustomerFilter, number> {
  const counts: Record<CustomerFilter, number> = { all: 0, staff: 0, unread: 0 };
  for (const facts of rows) {
    for (const { id } of CUSTOMER_FILTERS) if (matchesCustomerFilter(id, facts)) counts[id] += 1;
  }
  return counts;
}

const WA_PREFIX = /^wa\s*[·:-]/i;

/** The room name without a leading "WA ·", "WA:" or "WA -"; unchanged when nothing is left. */
export function customerDisplayName(name: string): string {
  const rest = name.replace(WA_PREFIX, "").trim();
  return rest === "" ? name : rest;
}

/** The row's accessible name. */
export function customerRowLabel(name: string, status: CustomerStatus, unread: number): string {
  const base = `Open conversation with ${name}, ${CUSTOMER_STATUS_LOOKS[status].label}`;
  return unread > 0 ? `${base}, ${unread} unread` : base;
}
