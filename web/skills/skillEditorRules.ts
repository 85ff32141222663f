// The skill editor's rules: reading a skill room, dirtiness, the save plan,
// the baseline after a save, the version labels and the members line.

import { isNumber, isObject, isText } from "../core/jsonValues";
import type { SkillPrompt, SkillVersion } from "./skillApi";

export type SkillStatus = "draft" | "published" | "archived";

export interface SkillMember {
  agent_id: string;
  role: string;
}

/** A skill room as the editor reads it. */
export interface SkillRoom {
  room_id: string;
  name: string;
  created_at_ms: number | null;
  members: SkillMember[];
  description: string;
  trigger_patterns: string[];
  status: SkillStatus;
  owner: string | null;
  content: string;
  kind: Record<string, unknown>;
}

const STATUSES: readonly string[] = ["draft", "published", "archived"];

export const readSkillStatus = (value: unknown): SkillStatus =>
  isText(value) && STATUSES.includes(value) ? (value as SkillStatus) : "draft";

/** The room record of a room answer (its `meta` laid over it when present), or null. */
export function readSkillRoom(answer: unknown): SkillRoom | null {
  if (!isObject(answer)) return null;
  const record = isObject(answer.meta) ? { ...answer, ...answer.meta } : answer;
  const id = isText(record.id) ? record.id : isText(record.room_id) ? record.room_id : null;
  if (id === null) return null;
  const kind = isObject(record.kind) ? record.kind : {};
  const members = (Array.isArray(record.members) ? record.members : []).flatMap((m) =>
    isObject(m) && isText(m.agent_id)
      ? [{ agent_id: m.agent_id, role: isText(m.role) ? m.role : "member" }]
      : [],
  );
  const patterns = Array.isArray(kind.trigger_patterns) ? kind.trigger_patterns.filter(isText) : [];
  return {
    room_id: id,
    name: isText(record.name) ? record.name : "",
    created_at_ms: isNumber(record.created_at_ms) ? record.created_at_ms : null,
    members,
    description: isText(kind.description) ? kind.description : "",
    trigger_patterns: patterns,
    status: readSkillStatus(kind.status),
    owner: isText(kind.owner) ? kind.owner : null,
    content: isText(kind.content) ? kind.content : "",
    kind,
  };
}

/** What the page edits, beside the room it was loaded from. */
export interface SkillFields {
  name: string;
  description: string;
  triggers: string;
  status: SkillStatus;
  text: string;
}

/** The prompt as the engine reports it. */
export interface PromptState {
  baseline: string;
  activeIndex: number;
  total: number;
  pinned: boolean;
}

export const fieldsOf = (room: SkillRoom, text: string): SkillFields => ({
  name: room.name,
  description: room.description,
  triggers: room.trigger_patterns.join("\n"),
  status: room.status,
  text,
});

/** The prompt from the engine's answer, else from the room's own content. */
export function promptStateOf(prompt: SkillPrompt | null, room: SkillRoom): PromptState {
  if (prompt) {
    return {
      baseline: prompt.content,
      activeIndex: prompt.version_index,
      total: prompt.total_versions,
      pinned: prompt.is_pinned,
    };
  }
  return {
    baseline: room.content,
    activeIndex: 0,
    total: room.content === "" ? 0 : 1,
    pinned: false,
  };
}

/** The New skill dialog's fields as sent: name and description as typed, every trigger line trimmed. */
export const newSkillFields = (name: string, description: string, triggers: string) => ({
  name,
  description,
  trigger_patterns: triggers.split("\n").map((line) => line.trim()),
});

export const triggerLines = (text: string): string[] =>
  text.split("\n").filter((line) => line.trim() !== "");

const metadataDiffers = (fields: SkillFields, room: SkillRoom): boolean =>
  fields.name !== room.name ||
  fields.description !== room.description ||
  fields.triggers !== room.trigger_patterns.join("\n") ||
  fields.status !== room.status;

export const isSkillDirty = (fields: SkillFields, room: SkillRoom, baseline: string): boolean =>
  fields.text !== baseline || metadataDiffers(fields, room);

export interface SkillSavePlan {
  /** The prompt text to post as a new version, or null. */
  version: string | null;
  /** The room PATCH, or null. */
  patch: Record<string, unknown> | null;
}

export function skillSavePlan(
  fields: SkillFields,
  room: SkillRoom,
  baseline: string,
): SkillSavePlan {
  const version = fields.text !== baseline ? fields.text : null;
  if (!metadataDiffers(fields, room)) return { version, patch: null };
  const patch: Record<string, unknown> = {
    description: fields.description,
    trigger_patterns: triggerLines(fields.triggers),
    skill_status: fields.status,
  };
  if (fields.name !== room.name) patch.name = fields.name;
  return { version, patch };
}

/**
 * The prompt state once a version was posted. A pinned skill keeps serving
 * its pinned text, so the saved text becomes the baseline (else every later
 * save would post another copy) and the pin stays as the engine reports it.
 */
export function promptAfterSave(
  saved: string,
  posted: boolean,
  before: PromptState,
  fresh: SkillPrompt | null,
): PromptState {
  if (fresh && !fresh.is_pinned) {
    return {
      baseline: fresh.content,
      activeIndex: fresh.version_index,
      total: fresh.total_versions,
      pinned: false,
    };
  }
  if (fresh) {
    return {
      baseline: saved,
      activeIndex: fresh.version_index,
      total: posted ? before.total + 1 : Math.max(before.total, fresh.total_versions),
      pinned: true,
    };
  }
  return posted
    ? { ...before, baseline: saved, total: before.total + 1, activeIndex: before.activeIndex + 1 }
    : { ...before, baseline: saved };
}

/** The room with the saved fields laid over it. */
export const roomAfterSave = (room: SkillRoom, fields: SkillFields): SkillRoom => ({
  ...room,
  name: fields.name,
  description: fields.description,
  trigger_patterns: triggerLines(fields.triggers),
  status: fields.status,
  kind: {
    ...room.kind,
    type: "skill",
    description: fields.description,
    trigger_patterns: triggerLines(fields.triggers),
    status: fields.status,
  },
});

export const PINNED_SAVE_NOTE =
  "Saved as a new version. Agents keep the pinned version until you reset to the latest one.";

// ---------------------------------------------------------------------------
// Version labels

/** 1-based place of the index in the list (oldest first), 0 when absent. */
export const versionPlace = (versions: readonly SkillVersion[], index: number): number =>
  versions.findIndex((v) => v.index === index) + 1;

export function activeOrdinal(prompt: PromptState, versions: readonly SkillVersion[]): number {
  return prompt.pinned ? versionPlace(versions, prompt.activeIndex) : prompt.total;
}

export function versionLine(prompt: PromptState, versions: readonly SkillVersion[]): string {
  if (prompt.total === 0) return "No versions yet";
  const ordinal = activeOrdinal(prompt, versions);
  if (ordinal > 0) return `Version ${ordinal} of ${prompt.total}`;
  return `${prompt.total} version${prompt.total === 1 ? "" : "s"}`;
}

export function heroVersion(prompt: PromptState, versions: readonly SkillVersion[]): string {
  const ordinal = activeOrdinal(prompt, versions);
  return ordinal > 0 ? `v${ordinal}` : "\u2014";
}

/** A pin as shown in "Used in" and the pin picker: v<place>, or #<index> when not listed. */
export function pinLabel(pin: number, versions: readonly SkillVersion[]): string {
  const place = versionPlace(versions, pin);
  return place > 0 ? `v${place}` : `#${pin}`;
}

/** The history, newest first, each "Version <n>" and " (active)" for the active one. */
export function historyRows(
  versions: readonly SkillVersion[],
): { version: SkillVersion; label: string }[] {
  return versions
    .map((version, i) => ({
      version,
      label: `Version ${i + 1}${version.active ? " (active)" : ""}`,
    }))
    .reverse();
}

// ---------------------------------------------------------------------------
// Members

export interface NamedMember {
  agent_id: string;
  name: string;
  agent_type: string;
}

/** "a", "a and b", "a, b and c". */
export function joinList(items: readonly string[]): string {
  if (items.length <= 1) return items[0] ?? "";
  return `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`;
}

export function skillOwnerOf(room: SkillRoom): string | null {
  return room.owner ?? room.members.find((m) => m.role === "owner")?.agent_id ?? null;
}

export function membersSummary(members: readonly NamedMember[], owner: string | null): string {
  if (members.length === 0) return "No members yet.";
  const people = members.filter((m) => m.agent_type === "user");
  const agents = members.length - people.length;
  const ordered = [
    ...people.filter((m) => m.agent_id === owner),
    ...people.filter((m) => m.agent_id !== owner),
  ];
  const shown = ordered
    .slice(0, 3)
    .map((m) => (m.agent_id === owner ? `${m.name} (owner)` : m.name));
  const cut = ordered.length - shown.length;
  const items = [...shown];
  if (cut > 0) items.push(`${cut + agents} more`);
  else if (agents > 0) items.push(`${agents} agent${agents === 1 ? "" : "s"}`);
  return joinList(items);
}

/** The unpublished-skill warning's second line. */
export function unpublishedLine(setNames: readonly string[]): string {
  const several = setNames.length > 1;
  return `It's listed in the published set${several ? "s" : ""} ${setNames.join(", ")}, but agents on ${
    several ? "those sets" : "that set"
  } don't get it until it's published.`;
}
