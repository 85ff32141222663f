// Skills, skill sets and mandates of the local engine. A skill is a room of
// kind "skill" whose posted messages are its prompt versions; a skill set is
// a room of kind "skill_set" whose kind holds its fields and its ordered
// references. What no room holds (each set's revision records, each agent's
// attached sets in order, pinned skill versions, mandate revisions) lives
// here, one state per world, so a reset starts from the seed again.

import { createHash } from "node:crypto";
import type { Service } from "../service";
import type { EntryRec, RoomRec, World } from "../world";

export const MAX_SKILLS_PER_SET = 32;
export const MAX_SKILL_SETS_PER_AGENT = 8;

export interface SkillRefRec {
  room_id: string;
  pin: number | null;
  required: boolean;
}

export interface SkillSetKind extends Record<string, unknown> {
  type: "skill_set";
  description: string;
  handle: string | null;
  status: "draft" | "published" | "archived";
  owner: string;
  revision: number;
  updated_at_ms: number;
  skills: SkillRefRec[];
  source?: { kind: string; id: string; version?: string };
}

export interface RevisionRec {
  revision: number;
  skills: SkillRefRec[];
  changed_by: string;
  timestamp_ms: number;
}

export interface AttachmentRec {
  set_id: string;
  attached_by: string;
  attached_at_ms: number;
}

export interface SkillsState {
  revisions: Map<string, RevisionRec[]>;
  /** Agent key (space NUL agent) to its attached sets in mandate order. */
  attached: Map<string, AttachmentRec[]>;
  /** Skill room to its pinned active version. */
  pinned: Map<string, number>;
  /** Agent key to how often its mandate changed. */
  mandateRevisions: Map<string, number>;
}

const states = new WeakMap<World, SkillsState>();

export function skillsOf(world: World): SkillsState {
  let state = states.get(world);
  if (!state) {
    state = {
      revisions: new Map(),
      attached: new Map(),
      pinned: new Map(),
      mandateRevisions: new Map(),
    };
    states.set(world, state);
  }
  return state;
}

export const agentKey = (space: string, agent: string) => `${space}\u0000${agent}`;

export function isSkillRoom(room: RoomRec | undefined): room is RoomRec {
  return !!room && room.kind.type === "skill";
}

export function isSetRoom(room: RoomRec | undefined): room is RoomRec & { kind: SkillSetKind } {
  return !!room && room.kind.type === "skill_set" && room.status !== "deleted";
}

export function skillStatus(room: RoomRec): string {
  const status = room.kind.status;
  return status === "published" || status === "archived" ? status : "draft";
}

// --- prompt versions ---------------------------------------------------------

const textOf = (entry: EntryRec) =>
  (entry.payload.parts ?? [])
    .map((p) => p.text ?? "")
    .filter((t) => t !== "")
    .join("\n");

/** The versions of a skill: its messages with text, oldest first. */
export function versionsOf(room: RoomRec): { index: number; at: number; text: string }[] {
  return room.entries
    .filter((e) => e.payload.type === "message")
    .map((e) => ({ index: e.global_index, at: e.timestamp_ms, text: textOf(e) }))
    .filter((v) => v.text !== "");
}

/** The version a skill uses when nothing pins one: the pinned active one, else the newest. */
export function activeVersion(world: World, room: RoomRec) {
  const versions = versionsOf(room);
  const pinned = skillsOf(world).pinned.get(room.id);
  const chosen = pinned === undefined ? undefined : versions.find((v) => v.index === pinned);
  return { versions, active: chosen ?? versions.at(-1) ?? null, pinned: chosen !== undefined };
}

/** The room kind's `active_version` follows the versions, so the room list shows it. */
export function syncActiveVersion(world: World, room: RoomRec): void {
  room.kind.active_version = activeVersion(world, room).active?.index ?? null;
}

// --- skill sets ----------------------------------------------------------------

export function setsOf(world: World, space: string): (RoomRec & { kind: SkillSetKind })[] {
  return world.roomsOf(space).filter(isSetRoom);
}

export function setView(world: World, room: RoomRec & { kind: SkillSetKind }) {
  const kind = room.kind;
  const resolved: Record<string, unknown> = {};
  for (const ref of kind.skills) {
    const skill = world.rooms.get(ref.room_id);
    if (!isSkillRoom(skill) || skill.status === "deleted") {
      resolved[ref.room_id] = { exists: false };
      continue;
    }
    const { versions, active } = activeVersion(world, skill);
    resolved[ref.room_id] = {
      name: skill.name,
      description: typeof skill.kind.description === "string" ? skill.kind.description : "",
      status: skillStatus(skill),
      exists: true,
      active_version: active?.index ?? null,
      latest_version: versions.at(-1)?.index ?? null,
    };
  }
  return {
    id: room.id,
    name: room.name,
    description: kind.description,
    ...(kind.handle ? { handle: kind.handle } : {}),
    status: kind.status,
    owner: kind.owner,
    revision: kind.revision,
    updated_at_ms: kind.updated_at_ms,
    skills: kind.skills.map((s) => ({ ...s })),
    ...(kind.source ? { source: { ...kind.source } } : {}),
    resolved_skills: resolved,
  };
}

/** Records the set's current references as its newest revision. */
export function recordRevision(world: World, room: RoomRec & { kind: SkillSetKind }, by: string) {
  const list = skillsOf(world).revisions.get(room.id) ?? [];
  list.push({
    revision: room.kind.revision,
    skills: room.kind.skills.map((s) => ({ ...s })),
    changed_by: by,
    timestamp_ms: room.kind.updated_at_ms,
  });
  skillsOf(world).revisions.set(room.id, list);
}

/** Makes a skill set room (revision 1, recorded). */
export function addSkillSet(
  world: World,
  init: {
    id: string;
    space: string;
    name: string;
    owner: string;
    description?: string;
    handle?: string | null;
    status?: SkillSetKind["status"];
    skills?: SkillRefRec[];
    source?: SkillSetKind["source"];
    at?: number;
  },
): RoomRec & { kind: SkillSetKind } {
  const at = init.at ?? world.now();
  const kind: SkillSetKind = {
    type: "skill_set",
    description: init.description ?? "",
    handle: init.handle ?? null,
    status: init.status ?? "draft",
    owner: init.owner,
    revision: 1,
    updated_at_ms: at,
    skills: init.skills ?? [],
    ...(init.source ? { source: init.source } : {}),
  };
  const room = world.addRoom({
    id: init.id,
    space: init.space,
    name: init.name,
    kind,
    members: [{ agent_id: init.owner, role: "owner" }],
    public: true,
    createdAt: at,
  }) as RoomRec & { kind: SkillSetKind };
  recordRevision(world, room, init.owner);
  return room;
}

/** Makes a skill room with its prompt versions (posted by the owner). */
export function addSkill(
  world: World,
  init: {
    id: string;
    space: string;
    name: string;
    owner: string;
    description?: string;
    status?: string;
    triggers?: string[];
    versions?: string[];
    at?: number;
  },
): RoomRec {
  const at = init.at ?? world.now();
  const room = world.addRoom({
    id: init.id,
    space: init.space,
    name: init.name,
    kind: {
      type: "skill",
      description: init.description ?? "",
      trigger_patterns: init.triggers ?? [],
      status: init.status ?? "draft",
      owner: init.owner,
    },
    members: [{ agent_id: init.owner, role: "owner" }],
    public: true,
    createdAt: at,
  });
  const versions = init.versions ?? [];
  versions.forEach((text, i) =>
    world.append(
      room,
      init.owner,
      {
        type: "message",
        message_id: `prompt-${init.id}-${i + 1}`,
        parts: [{ kind: "text", text }],
        mentions: [],
        embeds: [],
        metadata: {},
      },
      at + (i + 1) * 3600_000,
    ),
  );
  syncActiveVersion(world, room);
  return room;
}

// --- mandates --------------------------------------------------------------------

export function attachedTo(world: World, space: string, agent: string): AttachmentRec[] {
  const key = agentKey(space, agent);
  const state = skillsOf(world);
  let list = state.attached.get(key);
  if (!list) {
    list = [];
    state.attached.set(key, list);
  }
  // Sets deleted meanwhile fall out of every mandate.
  const live = list.filter((a) => isSetRoom(world.rooms.get(a.set_id)));
  if (live.length === list.length) return list;
  state.attached.set(key, live);
  return live;
}

export function summaryOf(world: World, attachment: AttachmentRec, position: number) {
  const room = world.rooms.get(attachment.set_id) as RoomRec & { kind: SkillSetKind };
  return {
    set_id: room.id,
    name: room.name,
    revision: room.kind.revision,
    position,
    status: room.kind.status,
  };
}

/** The agents of a space that follow a set. */
export function followersOf(world: World, space: string, set: string): string[] {
  return world
    .agentsOf(space)
    .map((a) => a.agent_id)
    .filter((agent) => attachedTo(world, space, agent).some((a) => a.set_id === set));
}

/** What the engine resolves for an agent: its policy, sets, skills, warnings and hash. */
export function resolveMandate(world: World, space: string, agent: string) {
  const rec = world.agent(space, agent);
  const sets = attachedTo(world, space, agent).map(
    (a) => world.rooms.get(a.set_id) as RoomRec & { kind: SkillSetKind },
  );
  const seen = new Set<string>();
  const skills: Record<string, unknown>[] = [];
  const warnings: string[] = [];
  const required: string[] = [];
  for (const set of sets) {
    for (const ref of set.kind.skills) {
      if (seen.has(ref.room_id)) continue;
      seen.add(ref.room_id);
      const skill = world.rooms.get(ref.room_id);
      if (!isSkillRoom(skill) || skill.status === "deleted") {
        warnings.push(`A skill of ${set.name} was deleted (${ref.room_id}).`);
        continue;
      }
      const status = skillStatus(skill);
      if (status !== "published") {
        warnings.push(`${skill.name} in ${set.name} is ${status}, so it is left out.`);
        continue;
      }
      const { versions, active } = activeVersion(world, skill);
      const version =
        ref.pin === null ? active : (versions.find((v) => v.index === ref.pin) ?? null);
      if (!version) {
        warnings.push(`${skill.name} in ${set.name} has no prompt yet.`);
        continue;
      }
      skills.push({
        room_id: skill.id,
        name: skill.name,
        description: typeof skill.kind.description === "string" ? skill.kind.description : "",
        from_set: set.id,
        pinned: ref.pin !== null,
        version_index: version.index,
        required: ref.required,
        content: version.text,
      });
      if (ref.required) required.push(version.text);
    }
  }
  const digest = createHash("sha256");
  for (const text of required) digest.update(text).update("\u0000");
  return {
    agent_id: agent,
    policy: {
      skills_policy: rec?.skills_policy ?? "mandate_first",
      enforce_mandate: rec?.enforce_mandate ?? false,
    },
    sets: sets.map((s) => ({ set_id: s.id, name: s.name })),
    skills,
    warnings,
    generated_at_ms: world.now(),
    hash: `sha256:${digest.digest("hex")}`,
  };
}

/** Tells the space that an agent's mandate changed. */
export function emitMandateUpdate(svc: Service, space: string, agent: string): void {
  const state = skillsOf(svc.world);
  const key = agentKey(space, agent);
  const revision = (state.mandateRevisions.get(key) ?? 0) + 1;
  state.mandateRevisions.set(key, revision);
  const { hash } = resolveMandate(svc.world, space, agent);
  svc.hub.emit(space, "mandate_update", { agent_id: agent, revision, hash });
}

/** Every agent following the set is told that its mandate changed. */
export function emitForSet(svc: Service, space: string, set: string): void {
  for (const agent of followersOf(svc.world, space, set)) emitMandateUpdate(svc, space, agent);
}

/** A skill changed (a new version, a pin, its status): the agents whose mandate uses it are told. */
export function emitForSkill(svc: Service, space: string, skill: string): void {
  for (const set of setsOf(svc.world, space)) {
    if (set.kind.skills.some((ref) => ref.room_id === skill)) emitForSet(svc, space, set.id);
  }
}
