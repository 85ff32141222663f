// Skills (prompt versions and the active version), skill sets (their CRUD
// with a revision per change, the agents attached to them) and the agents'
// mandates (their sets in order and what the engine resolves from them).

import { createHash } from "node:crypto";
import { engineError, field, json, noContent, type Ctx, type Reply, type Router } from "../http";
import type { Service } from "../service";
import { randomToken, type RoomRec } from "../world";
import { requireMember, type Member } from "./auth";
import { roomView } from "./views";
import {
  activeVersion,
  addSkill,
  addSkillSet,
  attachedTo,
  emitForSet,
  emitForSkill,
  emitMandateUpdate,
  isSetRoom,
  isSkillRoom,
  MAX_SKILLS_PER_SET,
  MAX_SKILL_SETS_PER_AGENT,
  recordRevision,
  resolveMandate,
  setsOf,
  setView,
  skillsOf,
  summaryOf,
  syncActiveVersion,
  type SkillRefRec,
  type SkillSetKind,
} from "./skillsState";

const STATUSES = ["draft", "published", "archived"] as const;
const HANDLE = /^[a-z0-9][a-z0-9_-]*$/;
const DEFAULT_PREVIEW = 200;
const DEFAULT_VERSIONS = 50;

type SetRoom = RoomRec & { kind: SkillSetKind };

function isManager(svc: Service, who: Member): boolean {
  const role = svc.world.memberships.find((m) => m.agentId === who.agentId)?.role;
  return role === "owner" || role === "admin";
}

function intParam(value: string | null): number | null {
  if (value === null || value.trim() === "") return null;
  const n = Number(value);
  return Number.isInteger(n) && n > 0 ? n : null;
}

function skillOf(svc: Service, ctx: Ctx): { who: Member; room: RoomRec } | Reply {
  const who = requireMember(svc, ctx);
  if ("status" in who) return who;
  const room = svc.world.rooms.get(ctx.params.skill!);
  if (!isSkillRoom(room) || room.space !== who.space || room.status === "deleted")
    return engineError(404, "not_found", "Skill not found");
  return { who, room };
}

function setOf(svc: Service, ctx: Ctx): { who: Member; set: SetRoom } | Reply {
  const who = requireMember(svc, ctx);
  if ("status" in who) return who;
  const set = svc.world.rooms.get(ctx.params.set!);
  if (!isSetRoom(set) || set.space !== who.space)
    return engineError(404, "not_found", "Skill set not found");
  return { who, set };
}

function agentOf(svc: Service, who: Member, agent: string): Reply | null {
  return svc.world.agent(who.space, agent) ? null : engineError(404, "not_found", "No such agent");
}

/** The references of a request body, or the answer that refuses them. */
function readRefs(value: unknown): SkillRefRec[] | Reply {
  if (!Array.isArray(value)) return engineError(400, "bad_request", "skills must be a list");
  const refs: SkillRefRec[] = [];
  for (const item of value) {
    const roomId = field(item, "room_id");
    if (typeof roomId !== "string" || roomId === "")
      return engineError(400, "bad_request", "Every skill needs a room_id");
    const pin = field(item, "pin");
    refs.push({
      room_id: roomId,
      pin: typeof pin === "number" && Number.isInteger(pin) ? pin : null,
      required: field(item, "required") !== false,
    });
  }
  if (refs.length > MAX_SKILLS_PER_SET)
    return engineError(400, "too_many_skills", `A set holds at most ${MAX_SKILLS_PER_SET} skills`);
  return refs;
}

function readHandle(svc: Service, space: string, value: unknown, self?: string) {
  if (value === null || value === undefined || value === "") return null;
  if (typeof value !== "string") return engineError(400, "bad_request", "handle must be a text");
  const handle = value.trim().replace(/^@/, "").toLowerCase();
  if (handle === "here") return engineError(400, "bad_request", "@here is reserved");
  if (handle.length > 64 || !HANDLE.test(handle))
    return engineError(400, "bad_request", "That handle can't be used");
  const taken = setsOf(svc.world, space).some((s) => s.id !== self && s.kind.handle === handle);
  if (taken) return engineError(400, "handle_taken", `@${handle} is already another set's handle`);
  return handle;
}

export function registerSkills(router: Router, svc: Service): void {
  const world = () => svc.world;
  const space = "/v1/spaces/:space";

  // --- skills ------------------------------------------------------------------

  router.get(`${space}/skills/:skill/prompt`, (ctx) => {
    const found = skillOf(svc, ctx);
    if ("status" in found) return found;
    const { versions, active, pinned } = activeVersion(world(), found.room);
    return json(200, {
      content: active?.text ?? "",
      version_index: active?.index ?? 0,
      total_versions: versions.length,
      is_pinned: pinned,
    });
  });

  router.get(`${space}/skills/:skill/versions`, (ctx) => {
    const found = skillOf(svc, ctx);
    if ("status" in found) return found;
    const previewLength = intParam(ctx.query.get("preview_length")) ?? DEFAULT_PREVIEW;
    const limit = intParam(ctx.query.get("limit")) ?? DEFAULT_VERSIONS;
    const { versions, active } = activeVersion(world(), found.room);
    return json(200, {
      versions: versions.slice(-limit).map((v) => ({
        index: v.index,
        active: v.index === active?.index,
        created_at_ms: v.at,
        preview: [...v.text].slice(0, previewLength).join(""),
      })),
    });
  });

  router.put(`${space}/skills/:skill/active-version`, (ctx) => {
    const found = skillOf(svc, ctx);
    if ("status" in found) return found;
    const version = field(ctx.body, "version");
    const pinned = skillsOf(world()).pinned;
    if (version === null) pinned.delete(found.room.id);
    else if (
      typeof version === "number" &&
      activeVersion(world(), found.room).versions.some((v) => v.index === version)
    )
      pinned.set(found.room.id, version);
    else return engineError(400, "bad_request", "No such version");
    syncActiveVersion(world(), found.room);
    emitForSkill(svc, found.who.space, found.room.id);
    return noContent();
  });

  // --- skill sets ------------------------------------------------------------------

  router.get(`${space}/skill-sets`, (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const status = ctx.query.get("status");
    const sets = setsOf(world(), who.space).filter((s) => !status || s.kind.status === status);
    return json(200, { skill_sets: sets.map((s) => setView(world(), s)) });
  });

  router.post(`${space}/skill-sets`, (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    if (!isManager(svc, who))
      return engineError(403, "forbidden", "Only owners and admins can create skill sets");
    const name = field(ctx.body, "name");
    if (typeof name !== "string" || name.trim() === "")
      return engineError(400, "bad_request", "A skill set needs a name");
    const refs = readRefs(field(ctx.body, "skills") ?? []);
    if ("status" in refs) return refs;
    const handle = readHandle(svc, who.space, field(ctx.body, "handle"));
    if (handle !== null && typeof handle === "object") return handle;
    const status = STATUSES.find((s) => s === field(ctx.body, "status")) ?? "draft";
    const description = field(ctx.body, "description");
    const set = addSkillSet(world(), {
      id: randomToken("set-"),
      space: who.space,
      name: name.trim(),
      owner: who.agentId,
      description: typeof description === "string" ? description : "",
      handle,
      status,
      skills: refs,
    });
    return json(201, setView(world(), set));
  });

  router.get(`${space}/skill-sets/:set`, (ctx) => {
    const found = setOf(svc, ctx);
    if ("status" in found) return found;
    return json(200, setView(world(), found.set));
  });

  router.patch(`${space}/skill-sets/:set`, (ctx) => {
    const found = setOf(svc, ctx);
    if ("status" in found) return found;
    const { who, set } = found;
    if (!isManager(svc, who) && set.kind.owner !== who.agentId)
      return engineError(403, "forbidden", "Only the set's owner, owners and admins can change it");
    const base = field(ctx.body, "base_revision");
    if (typeof base === "number" && base !== set.kind.revision) {
      return json(409, {
        error: {
          code: "conflict",
          message: `This set is at revision ${set.kind.revision}, not ${base}`,
          current_revision: set.kind.revision,
        },
      });
    }
    const next = { ...set.kind };
    let name = set.name;
    const body = ctx.body;
    const newName = field(body, "name");
    if (newName !== undefined) {
      if (typeof newName !== "string" || newName.trim() === "")
        return engineError(400, "bad_request", "A skill set needs a name");
      name = newName.trim();
    }
    const description = field(body, "description");
    if (typeof description === "string") next.description = description;
    if (field(body, "handle") !== undefined) {
      const handle = readHandle(svc, who.space, field(body, "handle"), set.id);
      if (handle !== null && typeof handle === "object") return handle;
      next.handle = handle;
    }
    const status = field(body, "status");
    if (status !== undefined) {
      const known = STATUSES.find((s) => s === status);
      if (!known) return engineError(400, "bad_request", "Unknown status");
      next.status = known;
    }
    if (field(body, "skills") !== undefined) {
      const refs = readRefs(field(body, "skills"));
      if ("status" in refs) return refs;
      next.skills = refs;
    }
    next.revision = set.kind.revision + 1;
    next.updated_at_ms = Date.now();
    set.name = name;
    set.kind = next;
    recordRevision(world(), set, who.agentId);
    emitForSet(svc, who.space, set.id);
    return json(200, setView(world(), set));
  });

  router.delete(`${space}/skill-sets/:set`, (ctx) => {
    const found = setOf(svc, ctx);
    if ("status" in found) return found;
    const { who, set } = found;
    if (!isManager(svc, who) && set.kind.owner !== who.agentId)
      return engineError(403, "forbidden", "Only the set's owner, owners and admins can delete it");
    const followers = world()
      .agentsOf(who.space)
      .filter((a) => attachedTo(world(), who.space, a.agent_id).some((x) => x.set_id === set.id));
    set.status = "deleted";
    for (const agent of followers) emitMandateUpdate(svc, who.space, agent.agent_id);
    return noContent();
  });

  router.get(`${space}/skill-sets/:set/revisions`, (ctx) => {
    const found = setOf(svc, ctx);
    if ("status" in found) return found;
    // Each revision as the set room's log entry that recorded it.
    const revisions = (skillsOf(world()).revisions.get(found.set.id) ?? []).map((r, i) => ({
      global_index: i + 1,
      sender: r.changed_by,
      timestamp_ms: r.timestamp_ms,
      payload: { type: "skill_set_revision", revision: r.revision, skills: r.skills },
    }));
    return json(200, { revisions });
  });

  router.get(`${space}/skill-sets/:set/agents`, (ctx) => {
    const found = setOf(svc, ctx);
    if ("status" in found) return found;
    const { who, set } = found;
    const agents = world()
      .agentsOf(who.space)
      .flatMap((a) => {
        const list = attachedTo(world(), who.space, a.agent_id);
        const at = list.findIndex((x) => x.set_id === set.id);
        if (at === -1) return [];
        const rec = list[at]!;
        return [
          {
            agent_id: a.agent_id,
            position: at,
            attached_by: rec.attached_by,
            attached_at_ms: rec.attached_at_ms,
          },
        ];
      });
    return json(200, { agents });
  });

  router.put(`${space}/skill-sets/:set/agents/:agent`, (ctx) => {
    const found = setOf(svc, ctx);
    if ("status" in found) return found;
    const { who, set } = found;
    const agent = ctx.params.agent!;
    const missing = agentOf(svc, who, agent);
    if (missing) return missing;
    if (!isManager(svc, who))
      return engineError(403, "forbidden", "Only owners and admins can attach skill sets");
    const list = attachedTo(world(), who.space, agent);
    if (list.some((a) => a.set_id === set.id)) return noContent();
    if (set.kind.status !== "published")
      return engineError(
        409,
        "not_published",
        `${set.name} is ${set.kind.status}; only a published skill set can be attached`,
      );
    if (list.length >= MAX_SKILL_SETS_PER_AGENT)
      return engineError(
        409,
        "too_many_sets",
        `An agent follows at most ${MAX_SKILL_SETS_PER_AGENT} skill sets`,
      );
    list.push({ set_id: set.id, attached_by: who.agentId, attached_at_ms: Date.now() });
    emitMandateUpdate(svc, who.space, agent);
    return noContent();
  });

  router.delete(`${space}/skill-sets/:set/agents/:agent`, (ctx) => {
    const found = setOf(svc, ctx);
    if ("status" in found) return found;
    const { who, set } = found;
    const agent = ctx.params.agent!;
    if (!isManager(svc, who))
      return engineError(403, "forbidden", "Only owners and admins can detach skill sets");
    const list = attachedTo(world(), who.space, agent);
    const at = list.findIndex((a) => a.set_id === set.id);
    if (at === -1) return engineError(404, "not_found", "That agent doesn't follow this set");
    list.splice(at, 1);
    emitMandateUpdate(svc, who.space, agent);
    return noContent();
  });

  // --- mandates ---------------------------------------------------------------------

  const summaries = (space: string, agent: string) =>
    attachedTo(world(), space, agent).map((a, i) => summaryOf(world(), a, i));

  router.get(`${space}/agents/:agent/skill-sets`, (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const missing = agentOf(svc, who, ctx.params.agent!);
    if (missing) return missing;
    return json(200, { skill_sets: summaries(who.space, ctx.params.agent!) });
  });

  router.get(`${space}/agent-skill-sets`, (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const agents: Record<string, unknown> = {};
    for (const agent of world().agentsOf(who.space)) {
      const list = summaries(who.space, agent.agent_id);
      if (list.length > 0) agents[agent.agent_id] = list;
    }
    return json(200, { agents });
  });

  router.put(`${space}/agents/:agent/skill-sets/order`, (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const agent = ctx.params.agent!;
    const missing = agentOf(svc, who, agent);
    if (missing) return missing;
    if (!isManager(svc, who))
      return engineError(403, "forbidden", "Only owners and admins can reorder skill sets");
    const list = attachedTo(world(), who.space, agent);
    const order = ctx.body;
    const ids = list.map((a) => a.set_id);
    if (
      !Array.isArray(order) ||
      order.length !== ids.length ||
      new Set(order).size !== order.length ||
      !order.every((id) => typeof id === "string" && ids.includes(id))
    )
      return engineError(400, "bad_request", "The order must name every attached skill set once");
    const reordered = (order as string[]).map((id) => list.find((a) => a.set_id === id)!);
    list.splice(0, list.length, ...reordered);
    emitMandateUpdate(svc, who.space, agent);
    return noContent();
  });

  router.get(`${space}/agents/:agent/mandate`, (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const agent = ctx.params.agent!;
    const missing = agentOf(svc, who, agent);
    if (missing) return missing;
    const ownsASet = attachedTo(world(), who.space, agent).some(
      (a) => (world().rooms.get(a.set_id) as SetRoom).kind.owner === who.agentId,
    );
    if (who.agentId !== agent && !isManager(svc, who) && !ownsASet)
      return engineError(
        403,
        "forbidden",
        "Only the agent, an owner or admin, or the owner of one of its skill sets can read its mandate",
      );
    const mandate = resolveMandate(world(), who.space, agent);
    // The validation token covers all of the resolution (its sets, policy and
    // warnings too), not only the hash of the required skills.
    const { generated_at_ms: _at, ...resolution } = mandate;
    const tag = createHash("sha256").update(JSON.stringify(resolution));
    const etag = `"${tag.digest("hex").slice(0, 32)}"`;
    if (ctx.headers["if-none-match"] === etag) return { status: 304, headers: { ETag: etag } };
    return json(200, mandate, { ETag: etag });
  });
}

/** A new skill room (the creator owns it), with no prompt version yet. */
export function createSkillRoom(svc: Service, who: Member, body: unknown): Reply {
  const name = field(body, "name");
  if (typeof name !== "string" || name.trim() === "")
    return engineError(400, "invalid_request", "A skill needs a name");
  const description = field(body, "description");
  const triggers = field(field(body, "skill"), "trigger_patterns");
  const room = addSkill(svc.world, {
    id: randomToken("skill-"),
    space: who.space,
    name: name.trim(),
    owner: who.agentId,
    description: typeof description === "string" ? description : "",
    status: "draft",
    triggers: Array.isArray(triggers)
      ? triggers.filter((t): t is string => typeof t === "string" && t.trim() !== "")
      : [],
  });
  return json(201, roomView(svc.world, room, who.agentId));
}

/** A skill's own fields changed (its status, its triggers): the agents using it are told. */
export function noteSkillChange(svc: Service, room: RoomRec, body: unknown): void {
  const status = field(body, "skill_status");
  if (status === "draft" || status === "published" || status === "archived")
    room.kind.status = status;
  const triggers = field(body, "trigger_patterns");
  if (Array.isArray(triggers))
    room.kind.trigger_patterns = triggers.filter((t): t is string => typeof t === "string");
  emitForSkill(svc, room.space, room.id);
}

/** A new message in a skill room is a new prompt version: the agents using it are told. */
export function noteSkillMessage(svc: Service, room: RoomRec): void {
  if (room.kind.type !== "skill") return;
  syncActiveVersion(svc.world, room);
  emitForSkill(svc, room.space, room.id);
}
