// The marketplace's records and its pure rules: categories, tags, the
// installs by room, the origins of skill sets and skills that came from the
// marketplace, and the message of a failed answer.

import { isObject } from "../core/jsonValues";
import { marketplaceSourceOf, skillSetKindOf, type RoomLike } from "../core/roomRecords";

export interface TemplateSkill {
  name: string;
  body: string;
  description?: string;
  trigger_patterns?: string[];
  required?: boolean;
}

export interface MarketplaceTemplate {
  id: string;
  name: string;
  description: string;
  category: string | null;
  tags: string[];
  status: "draft" | "published" | "archived";
  install_count: number;
  updated_at: string;
  mine: boolean;
  content: { skills: TemplateSkill[] };
}

export interface TemplateVersion {
  id: string;
  version: string;
  changelog?: string;
  created_at: string;
}

export interface MarketplaceInstall {
  id: number;
  template_id: string;
  template_name: string;
  version?: TemplateVersion;
  latest_version?: TemplateVersion;
  update_available: boolean;
  can_update: boolean;
  installer_gone: boolean;
  skill_set_id?: string;
  skill_room_ids: string[];
  created_at: string;
  updated_at: string;
}

export interface InstallResult {
  install_count: number;
  version?: TemplateVersion;
  skills: { room_id: string; name: string; empty: boolean }[];
  skill_set_id?: string;
}

export interface InstallUpdateResult {
  version: TemplateVersion;
  skills: { room_id: string; name: string; change: "updated" | "unchanged" | "added" }[];
  removed: { name: string }[];
}

export const MARKETPLACE_CATEGORIES = [
  { id: "engineering", label: "Engineering" },
  { id: "support", label: "Support" },
  { id: "ops", label: "Operations" },
  { id: "other", label: "Other" },
] as const;

export function categoryLabel(id: string | null | undefined): string | null {
  return MARKETPLACE_CATEGORIES.find((c) => c.id === id)?.label ?? null;
}

export function templateSkills(template: { content?: unknown }): TemplateSkill[] {
  const content = template.content;
  return isObject(content) && Array.isArray(content.skills)
    ? (content.skills as TemplateSkill[])
    : [];
}

/** Comma-separated tags: trimmed, lower-cased, each once in first-seen order, no cap. */
export function parseTags(text: string): string[] {
  const tags: string[] = [];
  for (const piece of text.split(",")) {
    const tag = piece.trim().toLowerCase();
    if (tag !== "" && !tags.includes(tag)) tags.push(tag);
  }
  return tags;
}

export function parseLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

/** Every room an install created (its skills and its set) to the newest install that created it. */
export function installsByRoom(
  installs: readonly MarketplaceInstall[],
): Map<string, MarketplaceInstall> {
  const byRoom = new Map<string, MarketplaceInstall>();
  for (const install of installs) {
    const rooms = [
      ...install.skill_room_ids,
      ...(install.skill_set_id ? [install.skill_set_id] : []),
    ];
    for (const room of rooms) {
      const held = byRoom.get(room);
      if (!held || install.id > held.id) byRoom.set(room, install);
    }
  }
  return byRoom;
}

export interface MarketplaceOrigin {
  name: string;
  templateId: string;
  version?: string;
}

export interface MarketplaceOrigins {
  /** Set room id to where it came from. */
  sets: Map<string, MarketplaceOrigin>;
  /** Skill room id to the marketplace set room that brought it. */
  skills: Map<string, string>;
}

const roomIdOf = (room: RoomLike) => room.room_id ?? room.id ?? "";

export function marketplaceOrigins(
  setRooms: readonly RoomLike[],
  byRoom: ReadonlyMap<string, MarketplaceInstall> = new Map(),
): MarketplaceOrigins {
  const sets = new Map<string, MarketplaceOrigin>();
  const skills = new Map<string, string>();
  for (const room of setRooms) {
    const id = roomIdOf(room);
    const source = marketplaceSourceOf(room);
    const install = byRoom.get(id);
    const templateId = (source?.id as string | undefined) ?? install?.template_id;
    if (templateId === undefined) continue;
    const version = source
      ? typeof source.version === "string"
        ? source.version
        : undefined
      : install?.version?.version;
    sets.set(id, {
      name: room.name || install?.template_name || "a skill set",
      templateId,
      ...(version !== undefined ? { version } : {}),
    });
    const refs = skillSetKindOf(room)?.skills;
    for (const ref of Array.isArray(refs) ? refs : []) {
      const skill = isObject(ref) && typeof ref.room_id === "string" ? ref.room_id : null;
      if (skill !== null && !skills.has(skill)) skills.set(skill, id);
    }
  }
  return { sets, skills };
}

/** The message of a failed answer: `error` as a text, else `error.message`, else the status. */
export function marketplaceErrorText(body: unknown, status: number): string {
  const error = isObject(body) ? body.error : undefined;
  if (typeof error === "string" && error !== "") return error;
  if (isObject(error) && typeof error.message === "string" && error.message !== "")
    return error.message;
  return `Request failed (${status})`;
}
