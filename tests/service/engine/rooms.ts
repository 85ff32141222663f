// Rooms: the member's room list, room details and changes, membership,
// notification settings and direct messages.

import {
  engineError,
  field,
  json,
  noContent,
  textField,
  type Ctx,
  type Reply,
  type Router,
} from "../http";
import type { Service } from "../service";
import { randomToken, type RoomRec, type RoomRole } from "../world";
import { requireMember, type Member } from "./auth";
import { createSkillRoom, noteSkillChange } from "./skills";
import { roomView } from "./views";

const ROLES: readonly RoomRole[] = ["owner", "admin", "member", "readonly"];

export function canRead(svc: Service, room: RoomRec, agentId: string): boolean {
  if (svc.world.isMember(room, agentId)) return true;
  if (room.parent) {
    const parent = svc.world.rooms.get(room.parent);
    return parent ? canRead(svc, parent, agentId) : false;
  }
  return room.public;
}

/** The member and the room of a request, or the answer that refuses it. */
export function memberAndRoom(
  svc: Service,
  ctx: Ctx,
  need: "read" | "member" | "manage" = "read",
): { who: Member; room: RoomRec } | Reply {
  const who = requireMember(svc, ctx);
  if ("status" in who) return who;
  const room = svc.world.rooms.get(ctx.params.room!);
  if (!room || room.space !== who.space || room.status === "deleted") {
    return engineError(404, "not_found", "Room not found");
  }
  if (!canRead(svc, room, who.agentId))
    return engineError(403, "forbidden", "You can't read this room");
  const manager = need === "manage" && orgManages(svc, room, who.agentId);
  if (need !== "read" && !svc.world.isMember(room, who.agentId) && !room.parent && !manager) {
    return engineError(403, "not_member", "You are not a member of this room");
  }
  if (need === "manage") {
    const role = room.members.find((m) => m.agent_id === who.agentId)?.role;
    if (role !== "owner" && role !== "admin" && !manager) {
      return engineError(403, "forbidden", "Only the room's owners and admins can do that");
    }
  }
  return { who, room };
}

/** Organisation owners and admins manage every room but direct messages. */
function orgManages(svc: Service, room: RoomRec, agentId: string): boolean {
  if (room.id.startsWith("dm.") || room.id.startsWith("thread.dm.")) return false;
  const role = svc.world.memberships.find((m) => m.agentId === agentId)?.role;
  return role === "owner" || role === "admin";
}

function systemEntry(svc: Service, room: RoomRec, kind: string, agentId: string, reason?: string) {
  const entry = svc.world.append(room, "system", {
    type: "system",
    kind,
    agent_id: agentId,
    ...(reason ? { reason } : {}),
  });
  svc.emitEntry(room, entry);
}

export function registerRooms(router: Router, svc: Service): void {
  const world = () => svc.world;

  router.get("/v1/spaces/:space/rooms", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const withSteps = ctx.query.get("include_steps") === "true";
    const templates = ctx.query.get("is_template");
    const withPublic = ctx.query.get("include_public") === "true";
    const kind = ctx.query.get("kind");
    const rooms = world()
      .roomsOf(who.space)
      .filter((r) => !r.parent && r.status !== "deleted" && r.status !== "archived")
      .filter((r) => world().isMember(r, who.agentId) || (withPublic && r.public))
      .filter((r) => (kind ? r.kind.type === kind : true))
      .filter((r) => {
        const isTemplate = r.kind.is_template === true;
        if (templates === "all") return true;
        if (templates === "true") return isTemplate;
        return !isTemplate;
      })
      .map((r) => roomView(world(), r, who.agentId, withSteps));
    return json(200, rooms);
  });

  // Creating a channel, a task or a document: the creator owns it.
  router.post("/v1/spaces/:space/rooms", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const name = (textField(ctx.body, "name") ?? "").trim();
    if (name === "") return engineError(400, "invalid_request", "A room needs a name");
    const roomType = textField(ctx.body, "room_type") ?? "group";
    if (roomType === "skill") return createSkillRoom(svc, who, ctx.body);
    const description = textField(ctx.body, "description");
    const assignee = textField(ctx.body, "assignee");
    const described = description ? { description } : {};
    const kind: RoomRec["kind"] =
      roomType === "task"
        ? {
            type: "task",
            task_status: "todo",
            priority: "medium",
            owner: who.agentId,
            assignees: assignee ? [assignee] : [],
            ...described,
          }
        : roomType === "doc"
          ? { type: "doc", status: "draft", owner: who.agentId, ...described }
          : { type: "channel", ...described };
    const isPublic = field(ctx.body, "is_public");
    const room = world().addRoom({
      id: randomToken(roomType === "doc" ? "doc-" : "room-"),
      space: who.space,
      name,
      kind,
      members: [{ agent_id: who.agentId, role: "owner" }],
      public: roomType === "group" || (roomType === "doc" && isPublic === true),
    });
    // A document's first version is the content it was created with.
    const content = roomType === "doc" ? textField(ctx.body, "content") : null;
    if (content) {
      world().append(room, who.agentId, {
        type: "message",
        parts: [{ kind: "text", text: content }],
      });
      Object.assign(room.kind, { version_count: 1, current_version: room.nextIndex - 1 });
    }
    return json(201, roomView(world(), room, who.agentId));
  });

  router.post("/v1/spaces/:space/rooms/:room/invite/batch", (ctx) => {
    const found = memberAndRoom(svc, ctx, "member");
    if ("status" in found) return found;
    const { room, who } = found;
    const invites = field(ctx.body, "invites");
    if (!Array.isArray(invites))
      return engineError(400, "invalid_request", "invites must be a list");
    const invited: string[] = [];
    for (const invite of invites as Record<string, unknown>[]) {
      const agentId = typeof invite?.agent_id === "string" ? invite.agent_id : "";
      const role = ROLES.find((r) => r === invite?.role) ?? "member";
      const agent = world().agents.find((a) => a.agent_id === agentId && a.space === who.space);
      if (!agent || world().isMember(room, agentId)) continue;
      room.members.push({ agent_id: agentId, role });
      invited.push(agentId);
    }
    return json(200, { invited });
  });

  router.get("/v1/spaces/:space/rooms/:room", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    return json(200, roomView(world(), found.room, found.who.agentId));
  });

  router.patch("/v1/spaces/:space/rooms/:room", (ctx) => {
    const found = memberAndRoom(svc, ctx, "member");
    if ("status" in found) return found;
    const { room } = found;
    const name = textField(ctx.body, "name");
    if (name !== null) {
      if (name.trim() === "") return engineError(400, "bad_request", "The name can't be empty");
      room.name = name.trim();
    }
    const kind = field(ctx.body, "kind");
    if (kind && typeof kind === "object" && !Array.isArray(kind)) {
      room.kind = { ...room.kind, ...(kind as Record<string, unknown>), type: room.kind.type };
    }
    for (const key of [
      "description",
      "task_status",
      "priority",
      "assignees",
      "due_at_ms",
      "owner",
    ]) {
      const value = field(ctx.body, key);
      if (value !== undefined) room.kind[key] = value;
    }
    // Choosing a task's assignee makes them its owner and a member.
    const assignee = textField(ctx.body, "assignee");
    if (assignee !== null) {
      if (!world().agent(room.space, assignee))
        return engineError(400, "bad_request", "Unknown assignee");
      room.kind.owner = assignee;
      if (!world().isMember(room, assignee))
        room.members.push({ agent_id: assignee, role: "member" });
    }
    if (room.kind.type === "skill") noteSkillChange(svc, room, ctx.body);
    svc.emitWork(room);
    return json(200, roomView(world(), room, found.who.agentId));
  });

  router.delete("/v1/spaces/:space/rooms/:room", (ctx) => {
    const found = memberAndRoom(svc, ctx, "manage");
    if ("status" in found) return found;
    found.room.status = "deleted";
    svc.emitWork(found.room);
    return noContent();
  });

  for (const [verb, status] of [
    ["close", "closed"],
    ["archive", "archived"],
  ] as const) {
    router.post(`/v1/spaces/:space/rooms/:room/${verb}`, (ctx) => {
      const found = memberAndRoom(svc, ctx, "manage");
      if ("status" in found) return found;
      if (verb === "archive" && found.room.status !== "closed")
        return engineError(409, "not_closed", "Close the room before archiving it");
      found.room.status = status;
      if (verb === "close") systemEntry(svc, found.room, "room_closed", found.who.agentId);
      svc.emitWork(found.room);
      return noContent();
    });
  }

  router.post("/v1/spaces/:space/rooms/:room/join", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { room, who } = found;
    if (world().isMember(room, who.agentId)) {
      return engineError(409, "already_exists", "You are already a member of this room");
    }
    if (room.status === "closed" || room.status === "archived")
      return engineError(409, "room_closed", `This room is ${room.status}`);
    room.members.push({ agent_id: who.agentId, role: "member" });
    systemEntry(svc, room, "member_joined", who.agentId);
    return json(200, { joined: true, room_id: room.id });
  });

  router.put("/v1/spaces/:space/rooms/:room/members/:agent/role", (ctx) => {
    const found = memberAndRoom(svc, ctx, "manage");
    if ("status" in found) return found;
    const role = textField(ctx.body, "role") as RoomRole | null;
    if (!role || !ROLES.includes(role)) return engineError(400, "bad_request", "Unknown role");
    const member = found.room.members.find((m) => m.agent_id === ctx.params.agent);
    if (!member) return engineError(404, "not_found", "Not a member of this room");
    member.role = role;
    return noContent();
  });

  router.delete("/v1/spaces/:space/rooms/:room/members/:agent", (ctx) => {
    const found = memberAndRoom(svc, ctx, "manage");
    if ("status" in found) return found;
    const { room } = found;
    const before = room.members.length;
    room.members = room.members.filter((m) => m.agent_id !== ctx.params.agent);
    if (room.members.length === before)
      return engineError(404, "not_found", "Not a member of this room");
    systemEntry(svc, room, "member_excluded", ctx.params.agent!);
    return noContent();
  });

  router.get("/v1/spaces/:space/rooms/:room/notifications", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    return json(200, { muted: found.room.muted.has(found.who.agentId) });
  });

  router.put("/v1/spaces/:space/rooms/:room/notifications", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const muted = field(ctx.body, "muted");
    if (typeof muted !== "boolean")
      return engineError(400, "bad_request", "muted must be true or false");
    if (muted) found.room.muted.add(found.who.agentId);
    else found.room.muted.delete(found.who.agentId);
    return json(200, { muted });
  });

  router.post("/v1/spaces/:space/dms", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const other = textField(ctx.body, "with");
    if (!other || !world().agent(who.space, other))
      return engineError(404, "not_found", "No such member");
    if (other === who.agentId) return engineError(400, "bad_request", "Pick someone else");
    const room = svc.ensureDm(who.space, who.agentId, other);
    return json(200, { ...roomView(world(), room, who.agentId), meta: { id: room.id } });
  });
}
