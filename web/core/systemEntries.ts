// The texts of system entries (members joining, leaving, removed, back; a
// room closed). Kinds not listed have no text and are not shown.

import type { Entry } from "./entry";

export function isSystemEntry(entry: Pick<Entry, "payload">): boolean {
  return entry.payload?.type === "system";
}

/** The line shown for a system entry, or null for a kind that is not shown. */
export function systemEntryText(
  entry: Pick<Entry, "payload">,
  nameOf: (agentId: string) => string,
  kindNoun = "channel",
): string | null {
  const payload = entry.payload ?? { type: "system" };
  const name = payload.agent_id ? nameOf(payload.agent_id) : "Someone";
  switch (payload.kind) {
    case "member_joined":
      return `${name} joined`;
    case "member_left":
      return `${name} left`;
    case "member_excluded":
      return payload.reason ? `${name} was removed · ${payload.reason}` : `${name} was removed`;
    case "member_restored":
      return `${name} is back`;
    case "room_closed":
      return `${kindNoun.charAt(0).toUpperCase()}${kindNoun.slice(1)} closed`;
    default:
      return null;
  }
}
