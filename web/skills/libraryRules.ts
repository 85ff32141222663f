// The Skills library's rules: statuses, filters and their counts, the
// follower lines and the facts of a skill row, all from the room list.

import type { RoomListEntry } from "../core/dashboardRules";
import { isNumber, isObject, isText } from "../core/jsonValues";
import type { MandateSummary } from "../core/mandateSummaries";
import { roomStatusOf, skillSetKindOf } from "../core/roomRecords";

export type LibraryStatus = "published" | "draft" | "archived";
export type LibraryFilter = "all" | LibraryStatus;

export const LIBRARY_FILTERS: readonly { id: LibraryFilter; label: string }[] = [
  { id: "all", label: "All" },
  { id: "published", label: "Published" },
  { id: "draft", label: "Draft" },
  { id: "archived", label: "Archived" },
];

/** "published" and "archived" stay; anything else, absent included, is a draft. */
export function libraryStatus(room: Pick<RoomListEntry, "kind">): LibraryStatus {
  const status = roomStatusOf(room);
  return status === "published" || status === "archived" ? status : "draft";
}

export function filterCounts(
  rooms: readonly Pick<RoomListEntry, "kind">[],
): Record<LibraryFilter, number> {
  const counts: Record<LibraryFilter, number> = {
    all: rooms.length,
    published: 0,
    draft: 0,
    archived: 0,
  };
  for (const room of rooms) counts[libraryStatus(room)] += 1;
  return counts;
}

export const passesFilter = (room: Pick<RoomListEntry, "kind">, filter: LibraryFilter) =>
  filter === "all" || libraryStatus(room) === filter;

const skillPart = (room: Pick<RoomListEntry, "kind">) =>
  isObject(room.kind?.skill) ? room.kind.skill : undefined;

export function skillDescription(room: Pick<RoomListEntry, "kind">): string | undefined {
  const own = room.kind?.description;
  const text = isText(own) ? own : skillPart(room)?.description;
  return isText(text) && text.trim() !== "" ? text.trim() : undefined;
}

export function skillVersion(room: Pick<RoomListEntry, "kind">): number | undefined {
  const own = room.kind?.active_version;
  if (isNumber(own)) return own;
  const part = skillPart(room)?.version;
  return isNumber(part) ? part : undefined;
}

/** The skill room ids a set lists, in order. */
export function setSkillIds(room: Pick<RoomListEntry, "kind">): string[] {
  const refs = skillSetKindOf(room)?.skills;
  return (Array.isArray(refs) ? refs : []).flatMap((ref) =>
    isObject(ref) && isText(ref.room_id) ? [ref.room_id] : [],
  );
}

/** Skill room id to the names of the sets that list it, in set order. */
export function setNamesBySkill(sets: readonly RoomListEntry[]): Map<string, string[]> {
  const out = new Map<string, string[]>();
  for (const set of sets) {
    for (const id of new Set(setSkillIds(set))) {
      out.set(id, [...(out.get(id) ?? []), set.name || set.room_id]);
    }
  }
  return out;
}

/** Set id to the members that follow it; null while any member's list is still missing. */
export function followersBySet<A extends { agent_id: string }>(
  members: readonly A[],
  summaries: Readonly<Record<string, readonly MandateSummary[]>>,
): Map<string, A[]> | null {
  if (members.some((m) => summaries[m.agent_id] === undefined)) return null;
  const out = new Map<string, A[]>();
  for (const member of members) {
    for (const summary of summaries[member.agent_id]!) {
      out.set(summary.set_id, [...(out.get(summary.set_id) ?? []), member]);
    }
  }
  return out;
}

/** "A follows it", "A and B follow it", "A, B, C and 2 more follow it". */
export function followerLine(names: readonly string[]): string {
  if (names.length === 0) return "No agent follows it yet";
  const verb = names.length === 1 ? " follows it" : " follow it";
  if (names.length > 3)
    return `${names.slice(0, 3).join(", ")} and ${names.length - 3} more${verb}`;
  return `${names.join(", ")}${verb}`;
}

/** The mandate card's second line. */
export function mandateLeftLine(left: number): string {
  if (left === 0) return "Every agent follows one.";
  return `${left} ${left === 1 ? "has" : "have"} none yet: ${
    left === 1 ? "it uses" : "they use"
  } whatever skills fit the task.`;
}
