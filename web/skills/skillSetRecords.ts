// Skill-set records as the engine and the room list carry them, read once
// at the edge, the handle's normal form, and the agents a set is attached to.

import { engineJson, pathSegment } from "../core/engineJson";
import type { EngineRequestOptions } from "../core/engineClient";
import { isObject, type JsonObject } from "../core/jsonValues";

export type SkillSetStatus = "draft" | "published" | "archived";

export interface SkillSetSource {
  kind: string;
  id: string;
  version?: string;
}

export interface SkillRef {
  room_id: string;
  pin: number | null;
  required: boolean;
  name?: string;
  description?: string;
  status?: string;
  exists?: boolean;
  active_version?: number | null;
  latest_version?: number | null;
}

export interface SkillSet {
  id: string;
  name: string;
  description: string;
  handle?: string;
  status: SkillSetStatus;
  owner?: string;
  revision: number;
  updated_at_ms?: number;
  skills: SkillRef[];
  source?: SkillSetSource;
}

export interface SkillSetAgent {
  agent_id: string;
  position?: number;
  attached_by?: string;
  attached_at_ms?: number;
}

const STATUSES: readonly string[] = ["draft", "published", "archived"];

const nonEmpty = (value: unknown): value is string => typeof value === "string" && value !== "";
const isNum = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

/** One reference to a skill; nothing without a text `room_id`. */
export function readSkillRef(value: unknown): SkillRef | null {
  if (!isObject(value) || typeof value.room_id !== "string") return null;
  const ref: SkillRef = {
    room_id: value.room_id,
    pin: isNum(value.pin) ? value.pin : null,
    required: value.required !== false,
  };
  if (nonEmpty(value.name)) ref.name = value.name;
  if (nonEmpty(value.description)) ref.description = value.description;
  if (nonEmpty(value.status)) ref.status = value.status;
  return ref;
}

function resolvedEntries(value: unknown): Map<string, JsonObject> {
  const out = new Map<string, JsonObject>();
  if (Array.isArray(value)) {
    for (const item of value) {
      if (!isObject(item)) continue;
      const key = typeof item.room_id === "string" ? item.room_id : item.id;
      if (typeof key === "string") out.set(key, item);
    }
  } else if (isObject(value)) {
    for (const [key, item] of Object.entries(value)) if (isObject(item)) out.set(key, item);
  }
  return out;
}

function enrich(ref: SkillRef, entry: JsonObject | undefined): SkillRef {
  if (!entry) return ref;
  const out = { ...ref };
  if (nonEmpty(entry.name)) out.name = entry.name;
  if (nonEmpty(entry.status)) out.status = entry.status;
  if (typeof entry.description === "string") {
    if (entry.description !== "") out.description = entry.description;
    else delete out.description;
  }
  if (typeof entry.exists === "boolean") out.exists = entry.exists;
  if (isNum(entry.active_version) || entry.active_version === null)
    out.active_version = entry.active_version as number | null;
  if (isNum(entry.latest_version) || entry.latest_version === null)
    out.latest_version = entry.latest_version as number | null;
  return out;
}

function readSource(value: unknown): SkillSetSource | undefined {
  if (!isObject(value) || !nonEmpty(value.kind) || !nonEmpty(value.id)) return undefined;
  const source: SkillSetSource = { kind: value.kind, id: value.id };
  if (nonEmpty(value.version)) source.version = value.version;
  return source;
}

/** A skill set from an engine answer or a room-list record; nothing when it does not read as one. */
export function readSkillSet(value: unknown): SkillSet | null {
  if (!isObject(value)) return null;
  const record: JsonObject = isObject(value.meta) ? { ...value.meta, ...value } : value;
  const kind = isObject(record.kind) ? record.kind : {};
  const part = isObject(kind.skill_set) ? kind.skill_set : kind;
  const metaId = isObject(value.meta) ? value.meta.id : undefined;
  const id = [record.id, record.set_id, record.room_id, metaId].find(
    (v): v is string => typeof v === "string",
  );
  if (id === undefined) return null;
  const pick = (name: string): unknown => (part[name] !== undefined ? part[name] : record[name]);
  const description = pick("description");
  const handle = pick("handle");
  const owner = pick("owner");
  const revision = pick("revision");
  const updated = pick("updated_at_ms");
  const status = STATUSES.includes(part.status as string)
    ? part.status
    : STATUSES.includes(record.status as string)
      ? record.status
      : "draft";
  const list = Array.isArray(record.skills)
    ? record.skills
    : Array.isArray(part.skills)
      ? part.skills
      : [];
  const resolved = resolvedEntries(record.resolved_skills);
  const skills = list
    .map(readSkillRef)
    .filter((ref): ref is SkillRef => ref !== null)
    .map((ref) => (resolved.size > 0 ? enrich(ref, resolved.get(ref.room_id)) : ref));
  const set: SkillSet = {
    id,
    name: typeof record.name === "string" ? record.name : id,
    description: typeof description === "string" ? description : "",
    status: status as SkillSetStatus,
    revision: isNum(revision) ? revision : 0,
    skills,
  };
  if (nonEmpty(handle)) set.handle = handle;
  if (typeof owner === "string") set.owner = owner;
  if (isNum(updated)) set.updated_at_ms = updated;
  const source = readSource(pick("source"));
  if (source) set.source = source;
  return set;
}

/** Every element read as a skill set, the ones that do not read dropped. */
export function parseSkillSets(list: unknown): SkillSet[] {
  if (!Array.isArray(list)) return [];
  return list.map(readSkillSet).filter((set): set is SkillSet => set !== null);
}

/** A handle trimmed, without one leading at sign, lower-cased. */
export function normaliseHandle(text: string): string {
  return text.trim().replace(/^@/, "").toLowerCase();
}

function readSkillSetAgent(value: unknown): SkillSetAgent | null {
  if (typeof value === "string") return { agent_id: value };
  if (!isObject(value) || typeof value.agent_id !== "string") return null;
  const agent: SkillSetAgent = { agent_id: value.agent_id };
  if (isNum(value.position)) agent.position = value.position;
  if (typeof value.attached_by === "string") agent.attached_by = value.attached_by;
  if (isNum(value.attached_at_ms)) agent.attached_at_ms = value.attached_at_ms;
  return agent;
}

/** The agents a skill set is attached to. */
export async function listSkillSetAgents(
  space: string,
  set: string,
  options?: EngineRequestOptions,
): Promise<SkillSetAgent[]> {
  const answer = await engineJson<unknown>(
    `/v1/spaces/${pathSegment(space)}/skill-sets/${pathSegment(set)}/agents`,
    options,
  );
  const list = Array.isArray(answer) ? answer : isObject(answer) ? answer.agents : undefined;
  if (!Array.isArray(list)) return [];
  return list.map(readSkillSetAgent).filter((a): a is SkillSetAgent => a !== null);
}
