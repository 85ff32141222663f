// The hand-off of WhatsApp customer rooms on the app backend
// ("/api/wa/rooms/:room/handoff"): one state per room, seeded from the
// room's `kind.handoff`. Taking over records the caller from now and hands
// back after four hours; releasing ends the take-over. Members of the space
// who are not in the room get 403, rooms that are not WhatsApp rooms 404.
// Controls set a room's state, add generated customer rooms, and slow the
// reads of the state down while counting them (the most in flight at once,
// and all of them) for the inbox benchmark.

import { appError, field, json, textField, type Ctx, type Reply, type Router } from "../http";
import { addCustomerRooms } from "../seedCustomers";
import type { Service } from "../service";
import type { RoomRec, World } from "../world";
import { requireSession } from "./session";

export interface HandoffRec {
  active: boolean;
  by: string | null;
  since: number | null;
  returns_at: number | null;
  opted_out: boolean;
}

const TAKE_OVER_MS = 4 * 3600_000;

const states = new WeakMap<World, Map<string, HandoffRec>>();

/** Reads of the state as a benchmark sets them: an answer delay, and the reads in flight. */
interface ReadStats {
  delayMs: number;
  inFlight: number;
  peak: number;
  total: number;
}

const reads = new WeakMap<World, ReadStats>();

function readStats(world: World): ReadStats {
  let stats = reads.get(world);
  if (!stats) {
    stats = { delayMs: 0, inFlight: 0, peak: 0, total: 0 };
    reads.set(world, stats);
  }
  return stats;
}

const isWhatsApp = (room: RoomRec | undefined): room is RoomRec =>
  room !== undefined && room.kind.channel === "whatsapp";

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

function readRec(value: unknown): HandoffRec {
  const fields = (typeof value === "object" && value !== null ? value : {}) as Record<
    string,
    unknown
  >;
  return {
    active: fields.active === true,
    by: typeof fields.by === "string" ? fields.by : null,
    since: num(fields.since),
    returns_at: num(fields.returns_at),
    opted_out: fields.opted_out === true,
  };
}

/** The room's state, made from its seeded `kind.handoff` on first use. */
function stateOf(world: World, room: RoomRec): HandoffRec {
  let rooms = states.get(world);
  if (!rooms) {
    rooms = new Map();
    states.set(world, rooms);
  }
  let rec = rooms.get(room.id);
  if (!rec) {
    rec = readRec(room.kind.handoff);
    rooms.set(room.id, rec);
  }
  return rec;
}

function setState(world: World, room: RoomRec, rec: HandoffRec): void {
  stateOf(world, room);
  states.get(world)!.set(room.id, rec);
}

/** The room and the caller's member id, or the refusal. */
function access(svc: Service, ctx: Ctx): { room: RoomRec; member: string } | Reply {
  const session = requireSession(svc, ctx);
  if ("status" in session) return session;
  const org = session.orgId === null ? undefined : svc.world.org(session.orgId);
  const member = org ? svc.world.membership(session.userId, org.id) : undefined;
  if (!org || !member) return appError(404, "No active organization");
  const room = svc.world.rooms.get(ctx.params.room!);
  if (!isWhatsApp(room) || room.space !== org.space_id) {
    return appError(404, "This room has no hand-off", "not_found");
  }
  if (!svc.world.isMember(room, member.agentId)) {
    return appError(403, "You are not a member of this conversation", "forbidden");
  }
  return { room, member: member.agentId };
}

export function registerHandoff(router: Router, svc: Service): void {
  router.get("/api/wa/rooms/:room/handoff", async (ctx) => {
    const stats = readStats(svc.world);
    stats.total += 1;
    stats.inFlight += 1;
    stats.peak = Math.max(stats.peak, stats.inFlight);
    try {
      if (stats.delayMs > 0) await new Promise((done) => setTimeout(done, stats.delayMs));
      const who = access(svc, ctx);
      if ("status" in who) return who;
      return json(200, stateOf(svc.world, who.room));
    } finally {
      stats.inFlight -= 1;
    }
  });

  router.post("/api/wa/rooms/:room/handoff", (ctx) => {
    const who = access(svc, ctx);
    if ("status" in who) return who;
    const action = textField(ctx.body, "action");
    const now = svc.world.now();
    const before = stateOf(svc.world, who.room);
    let next: HandoffRec;
    if (action === "take") {
      next = {
        ...before,
        active: true,
        by: who.member,
        since: now,
        returns_at: now + TAKE_OVER_MS,
      };
    } else if (action === "release") {
      next = { ...before, active: false, by: null, since: null, returns_at: null };
    } else return appError(400, "action must be take or release", "invalid_action");
    setState(svc.world, who.room, next);
    return json(200, next);
  });
}

export function registerHandoffControl(router: Router, svc: Service): void {
  // {room, state}: the room's hand-off state as given.
  router.post("/__control/wa/handoff", (ctx) => {
    const room = svc.world.rooms.get(textField(ctx.body, "room") ?? "");
    if (!isWhatsApp(room)) return appError(404, "no such WhatsApp room");
    setState(svc.world, room, readRec(field(ctx.body, "state")));
    return json(200, stateOf(svc.world, room));
  });

  // {delayMs}: reads of the state answer after this long; the counts start again.
  router.post("/__control/wa/handoff-reads", (ctx) => {
    const delayMs = field(ctx.body, "delayMs");
    reads.set(svc.world, {
      delayMs: typeof delayMs === "number" && delayMs >= 0 ? delayMs : 0,
      inFlight: 0,
      peak: 0,
      total: 0,
    });
    return json(200, readStats(svc.world));
  });
  // The reads so far: in flight now, the most at once, and all of them.
  router.get("/__control/wa/handoff-reads", () => json(200, readStats(svc.world)));

  // {count, space?}: adds customer rooms of mixed states; answers their ids.
  router.post("/__control/wa/customers", (ctx) => {
    const count = field(ctx.body, "count");
    if (typeof count !== "number" || !Number.isInteger(count) || count < 1 || count > 20_000) {
      return appError(400, "count must be a whole number from 1 to 20000");
    }
    const space = textField(ctx.body, "space") ?? "harbor";
    return json(200, { ids: addCustomerRooms(svc.world, space, count) });
  });
}
