// The skill-set model: the records and their tolerant readers, the limits,
// and the editing rules (handles, validation, dirtiness, change lists and
// the one-line summary of a revision). Pure: no React, no fetch.

import { isNumber, isObject, isText, type JsonObject } from "../core/jsonValues";

export {
  listOf,
  readMandateSummaries,
  readMandateSummary,
  type MandateSummary,
} from "../core/mandateSummaries";
export { readMandateUpdate } from "../core/streamEvents";
export type { MandateUpdate } from "../core/streamEvents";

export const MAX_SKILLS_PER_SET = 32;
export const MAX_SKILL_SETS_PER_AGENT = 8;
export const MAX_HANDLE_LENGTH = 64;
export const RESERVED_HANDLE = "here";

export type SkillSetStatus = "draft" | "published" | "archived";
const STATUSES: readonly SkillSetStatus[] = ["draft", "published", "archived"];

export interface SkillRef {
  room_id: string;
  /** A prompt version index, or null: the skill's current version. */
  pin: number | null;
  required: boolean;
  name?: string;
  description?: string;
  status?: string;
  exists?: boolean;
  active_version?: number | null;
  latest_version?: number | null;
}

export interface SkillSetSource {
  kind: string;
  id: string;
  version?: string;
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

export interface SkillSetRevision {
  revision: number;
  skills: SkillRef[];
  changed_by?: string;
  timestamp_ms?: number;
}

export interface SkillSetAgent {
  agent_id: string;
  position?: number;
  attached_by?: string;
  attached_at_ms?: number;
}

export interface ResolvedMandateSkill {
  room_id: string;
  name: string;
  description?: string;
  from_set: string;
  pinned: boolean;
  version_index: number;
  required: boolean;
  content: string;
}

export interface ResolvedMandate {
  policy: { skills_policy: string; enforce_mandate: boolean };
  sets: { set_id: string; name: string }[];
  skills: ResolvedMandateSkill[];
  warnings: string[];
  generated_at_ms: number;
  hash: string;
}

export interface SkillSetDraft {
  name: string;
  description: string;
  /** As typed: empty for none, maybe with an at sign and capitals. */
  handle: string;
  status: SkillSetStatus;
  skills: SkillRef[];
}

export type SkillRefChangeKind =
  "added" | "removed" | "always" | "demand" | "pinned" | "latest" | "reordered";

export interface SkillRefChange {
  kind: SkillRefChangeKind;
  roomId?: string;
}

// ---------------------------------------------------------------------------
// Readers

const isStatus = (value: unknown): value is SkillSetStatus =>
  STATUSES.includes(value as SkillSetStatus);

/** A reference, or null when it is not an object with a text `room_id`. */
export function readSkillRef(value: unknown): SkillRef | null {
  if (!isObject(value) || !isText(value.room_id)) return null;
  const ref: SkillRef = {
    room_id: value.room_id,
    pin: isNumber(value.pin) ? value.pin : null,
    required: value.required !== false,
  };
  if (isText(value.name)) ref.name = value.name;
  if (isText(value.description)) ref.description = value.description;
  if (isText(value.status)) ref.status = value.status;
  return ref;
}

const readRefs = (value: unknown): SkillRef[] =>
  (Array.isArray(value) ? value : []).map(readSkillRef).filter((r): r is SkillRef => r !== null);

/** The `resolved_skills` entries by room id (an object keyed by room, or a list). */
function resolvedEntries(value: unknown): Map<string, JsonObject> {
  const out = new Map<string, JsonObject>();
  if (Array.isArray(value)) {
    for (const item of value) {
      if (!isObject(item)) continue;
      const id = [item.room_id, item.id].find(isText);
      if (id !== undefined) out.set(id, item);
    }
  } else if (isObject(value)) {
    for (const [id, item] of Object.entries(value)) if (isObject(item)) out.set(id, item);
  }
  return out;
}

function enrich(ref: SkillRef, entry: JsonObject): SkillRef {
  const next = { ...ref };
  if (isText(entry.name)) next.name = entry.name;
  if (isText(entry.status)) next.status = entry.status;
  if (typeof entry.description === "string") {
    if (entry.description !== "") next.description = entry.description;
    else delete next.description;
  }
  if (typeof entry.exists === "boolean") next.exists = entry.exists;
  for (const key of ["active_version", "latest_version"] as const) {
    const version = entry[key];
    if (version === null || isNumber(version)) next[key] = version;
  }
  return next;
}

function readSource(value: unknown): SkillSetSource | undefined {
  if (!isObject(value) || !isText(value.kind) || !isText(value.id)) return undefined;
  const source: SkillSetSource = { kind: value.kind, id: value.id };
  if (isText(value.version)) source.version = value.version;
  return source;
}

/** A skill set from an engine answer or a room list record, or null. */
export function readSkillSet(value: unknown): SkillSet | null {
  if (!isObject(value)) return null;
  const meta = isObject(value.meta) ? value.meta : null;
  const record: JsonObject = meta ? { ...meta, ...value } : value;
  const kind = isObject(record.kind) ? record.kind : {};
  const part = isObject(kind.skill_set) ? kind.skill_set : kind;
  const id = [record.id, record.set_id, record.room_id, meta?.id].find(isText);
  if (id === undefined) return null;
  const pick = (key: string) => (part[key] !== undefined ? part[key] : record[key]);

  const set: SkillSet = {
    id,
    name: typeof record.name === "string" ? record.name : id,
    description: typeof pick("description") === "string" ? (pick("description") as string) : "",
    status: isStatus(part.status) ? part.status : isStatus(record.status) ? record.status : "draft",
    revision: isNumber(pick("revision")) ? (pick("revision") as number) : 0,
    skills: readRefs(Array.isArray(record.skills) ? record.skills : part.skills),
  };
  const handle = pick("handle");
  if (isText(handle)) set.handle = handle;
  const owner = pick("owner");
  if (isText(owner)) set.owner = owner;
  const updated = pick("updated_at_ms");
  if (isNumber(updated)) set.updated_at_ms = updated;
  const source = readSource(pick("source"));
  if (source) set.source = source;
  if (record.resolved_skills !== undefined) {
    const entries = resolvedEntries(record.resolved_skills);
    set.skills = set.skills.map((ref) => {
      const entry = entries.get(ref.room_id);
      return entry ? enrich(ref, entry) : ref;
    });
  }
  return set;
}

/** Every readable set of a list (room list records or engine answers). */
export function parseSkillSets(list: readonly unknown[]): SkillSet[] {
  return list.map(readSkillSet).filter((s): s is SkillSet => s !== null);
}

/** A revision record (the set room's log entry, or a plain record), or null. */
export function readSkillSetRevision(value: unknown): SkillSetRevision | null {
  if (!isObject(value)) return null;
  const payload = isObject(value.payload) ? value.payload : null;
  const record: JsonObject = payload ? { ...value, ...payload } : value;
  const revision = payload ? payload.revision : value.revision;
  if (!isNumber(revision)) return null;
  const out: SkillSetRevision = { revision, skills: readRefs(record.skills) };
  const by = [record.changed_by, value.sender].find(isText);
  if (by !== undefined) out.changed_by = by;
  const at = [record.timestamp_ms, record.at_ms].find(isNumber);
  if (at !== undefined) out.timestamp_ms = at;
  return out;
}

/** An attached agent: a bare id, or an object with a text `agent_id`. */
export function readSkillSetAgent(value: unknown): SkillSetAgent | null {
  if (isText(value)) return { agent_id: value };
  if (!isObject(value) || !isText(value.agent_id)) return null;
  const agent: SkillSetAgent = { agent_id: value.agent_id };
  if (isNumber(value.position)) agent.position = value.position;
  if (isText(value.attached_by)) agent.attached_by = value.attached_by;
  if (isNumber(value.attached_at_ms)) agent.attached_at_ms = value.attached_at_ms;
  return agent;
}

/** The id of a create answer: its set's id, else `meta.id`, else null. */
export function skillSetIdOf(answer: unknown): string | null {
  const set = readSkillSet(answer);
  if (set) return set.id;
  return isObject(answer) && isObject(answer.meta) && isText(answer.meta.id)
    ? answer.meta.id
    : null;
}

// ---------------------------------------------------------------------------
// Handles and validation

export function normaliseHandle(text: string): string {
  return text.trim().replace(/^@/, "").toLowerCase();
}

const HANDLE_PATTERN = /^[a-z0-9][a-z0-9_-]*$/;

/** The first problem of a handle, or null (an empty handle is none). */
export function handleProblem(text: string): string | null {
  const handle = normaliseHandle(text);
  if (handle === "") return null;
  if (handle === RESERVED_HANDLE) return "@here is reserved";
  if (handle.length > MAX_HANDLE_LENGTH) return "A handle is at most 64 characters";
  if (!HANDLE_PATTERN.test(handle))
    return "A handle uses letters, digits, - and _, and starts with a letter or digit";
  return null;
}

const labelOf = (ref: SkillRef) => ref.name ?? ref.room_id;

/** The problems that block a save, in order. */
export function validateSkillSet(
  draft: SkillSetDraft,
  statusOf: (roomId: string) => string | undefined,
): string[] {
  const problems: string[] = [];
  const handle = handleProblem(draft.handle);
  if (handle) problems.push(handle);
  const seen = new Set<string>();
  for (const ref of draft.skills) {
    if (seen.has(ref.room_id)) problems.push(`"${labelOf(ref)}" is listed twice`);
    seen.add(ref.room_id);
  }
  if (draft.skills.length > MAX_SKILLS_PER_SET)
    problems.push(`A set holds at most ${MAX_SKILLS_PER_SET} skills`);
  if (draft.status === "published") {
    for (const ref of draft.skills) {
      const status = statusOf(ref.room_id) ?? ref.status;
      if (status !== undefined && status !== "published")
        problems.push(`"${labelOf(ref)}" is ${status}; a published set needs published skills`);
    }
  }
  return problems;
}

// ---------------------------------------------------------------------------
// Drafts, dirtiness and changes

export function skillSetDraft(set: SkillSet): SkillSetDraft {
  return {
    name: set.name,
    description: set.description,
    handle: set.handle ?? "",
    status: set.status,
    skills: set.skills.map((ref) => ({ ...ref })),
  };
}

/** The references as the engine takes them and as dirtiness compares them. */
export function normaliseSkillRefs(
  refs: readonly SkillRef[],
): Pick<SkillRef, "room_id" | "pin" | "required">[] {
  return refs.map((ref) => ({
    room_id: ref.room_id,
    pin: ref.pin ?? null,
    required: ref.required !== false,
  }));
}

const sameRefs = (a: readonly SkillRef[], b: readonly SkillRef[]) =>
  JSON.stringify(normaliseSkillRefs(a)) === JSON.stringify(normaliseSkillRefs(b));

export function isSkillSetDirty(saved: SkillSet, draft: SkillSetDraft): boolean {
  return (
    saved.name !== draft.name ||
    saved.description !== draft.description ||
    saved.status !== draft.status ||
    (saved.handle ?? "") !== normaliseHandle(draft.handle) ||
    !sameRefs(saved.skills, draft.skills)
  );
}

export function diffSkillRefs(
  before: readonly SkillRef[],
  after: readonly SkillRef[],
): SkillRefChange[] {
  const changes: SkillRefChange[] = [];
  const earlier = new Map(before.map((ref) => [ref.room_id, ref]));
  const later = new Set(after.map((ref) => ref.room_id));
  for (const ref of after) {
    const old = earlier.get(ref.room_id);
    if (!old) {
      changes.push({ kind: "added", roomId: ref.room_id });
      continue;
    }
    if (old.required !== ref.required)
      changes.push({ kind: ref.required ? "always" : "demand", roomId: ref.room_id });
    if ((old.pin ?? null) !== (ref.pin ?? null))
      changes.push({ kind: ref.pin !== null ? "pinned" : "latest", roomId: ref.room_id });
  }
  for (const ref of before)
    if (!later.has(ref.room_id)) changes.push({ kind: "removed", roomId: ref.room_id });
  const common = (list: readonly SkillRef[], other: ReadonlySet<string>) =>
    list.map((ref) => ref.room_id).filter((id) => other.has(id));
  const beforeIds = new Set(before.map((ref) => ref.room_id));
  if (common(before, later).join("\u0000") !== common(after, beforeIds).join("\u0000"))
    changes.push({ kind: "reordered" });
  return changes;
}

export function countSkillSetChanges(saved: SkillSet, draft: SkillSetDraft): number {
  let count = 0;
  if (saved.name !== draft.name) count += 1;
  if ((saved.handle ?? "") !== normaliseHandle(draft.handle)) count += 1;
  if (saved.description !== draft.description) count += 1;
  if (saved.status !== draft.status) count += 1;
  count += diffSkillRefs(saved.skills, draft.skills).length;
  return count === 0 && isSkillSetDirty(saved, draft) ? 1 : count;
}

const quoted = (name: string) => `\u201c${name}\u201d`;

function changeText(change: SkillRefChange, nameOf: (roomId: string) => string): string {
  const name = quoted(nameOf(change.roomId ?? ""));
  switch (change.kind) {
    case "reordered":
      return "Reordered the skills";
    case "added":
      return `Added ${name}`;
    case "removed":
      return `Removed ${name}`;
    case "always":
      return `Made ${name} always load`;
    case "demand":
      return `Made ${name} load when needed`;
    case "pinned":
      return `Pinned ${name}`;
    case "latest":
      return `Made ${name} follow the latest version`;
  }
}

/** The one-line summary of a revision against the one before it (none for the first). */
export function describeRevision(
  previousSkills: readonly SkillRef[] | null | undefined,
  skills: readonly SkillRef[],
  nameOf: (roomId: string) => string,
): string {
  if (!previousSkills) {
    const n = skills.length;
    return `Created with ${n} ${n === 1 ? "skill" : "skills"}`;
  }
  const texts = diffSkillRefs(previousSkills, skills).map((c) => changeText(c, nameOf));
  if (texts.length === 0) return "Changed the name, handle, description or status";
  if (texts.length > 2) return `${texts.slice(0, 2).join("; ")}; ${texts.length - 2} more`;
  return texts.join("; ");
}

// ---------------------------------------------------------------------------
// Small helpers of the screens

export function loadModeHint(required: boolean, description: string | undefined): string {
  if (required) return "In every prompt and in the mandate hash.";
  if (description !== undefined && description.trim() !== "")
    return "Listed by name and description; the agent loads it when relevant.";
  return "Listed by name only; add a description so the agent knows when to load it.";
}

export const isPinned = (ref: Pick<SkillRef, "pin">): boolean => ref.pin !== null;

export const versionLabel = (index: number): string => `Version #${index}`;

/** A new list with one item moved; an equal pair or an index out of range gives a copy. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const out = [...list];
  const inRange = (i: number) => Number.isInteger(i) && i >= 0 && i < list.length;
  if (from === to || !inRange(from) || !inRange(to)) return out;
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item!);
  return out;
}

/** Each set that lists the skill, with its first reference to it. */
export function setsContainingSkill(
  sets: readonly SkillSet[],
  roomId: string,
): { set: SkillSet; ref: SkillRef }[] {
  return sets.flatMap((set) => {
    const ref = set.skills.find((r) => r.room_id === roomId);
    return ref ? [{ set, ref }] : [];
  });
}

/** Whether unpublishing the skill would leave a published set with an unpublished skill. */
export function skillUnpublishWarning(
  skillStatus: string | undefined,
  usages: readonly { set: SkillSet }[],
): boolean {
  return (
    (skillStatus ?? "draft") !== "published" && usages.some((u) => u.set.status === "published")
  );
}

export function shortHash(hash: string): string {
  if (hash === "") return "";
  return hash.replace(/^sha256:/, "").slice(0, 8);
}

/** Owners and admins manage skill sets and mandates. */
export function isOwnerOrAdmin(role: string | null | undefined): boolean {
  return role === "owner" || role === "admin";
}
