// Incoming webhook routes on the app backend ("/api/hooks-admin/routes") and
// the routes' own addresses ("/hooks/<id>"), which speak the "ovela" sender
// protocol: a bearer secret, a unique event_id per event, the text and an
// optional room among the allowed ones. Northwind starts with "CI main"
// (on, two extra rooms, one mention, a delivery of each outcome) and "Sentry
// alerts" (no secret, off). Enabling a route without a secret answers 409.

import { randomBytes } from "node:crypto";
import {
  appError,
  field,
  json,
  noContent,
  textField,
  type Ctx,
  type Reply,
  type Router,
} from "../http";
import type { Service } from "../service";
import type { World } from "../world";
import { requireSession } from "./session";

type Format = "ovela" | "sentry" | "stripe" | "github";
type Outcome = "posted" | "duplicate" | "rejected" | "failed";

interface RouteRec {
  id: string;
  name: string;
  format: Format;
  default_room: string;
  allowed_rooms: string[];
  mentions: string[];
  rate_per_hour: number;
  secret: string | null;
  enabled: boolean;
  last_delivery_at?: string;
  deliveries: {
    id: string;
    outcome: Outcome;
    event_id: string | null;
    reason: string | null;
    room: string | null;
    created_at: string;
  }[];
  seen: Set<string>;
}

interface HooksState {
  space: string;
  routes: RouteRec[];
  next: number;
}

const FORMATS: readonly Format[] = ["ovela", "sentry", "stripe", "github"];
const makesSecret = (format: Format) => format === "ovela" || format === "github";
const newSecret = () => `whsec_${randomBytes(18).toString("base64url")}`;

const states = new WeakMap<World, Map<string, HooksState>>();
const byId = new WeakMap<World, Map<string, HooksState>>();

function seed(world: World, space: string): HooksState {
  const state: HooksState = { space, routes: [], next: 3 };
  if (space !== "northwind") return state;
  const ago = (ms: number) => new Date(world.now() - ms).toISOString();
  state.routes.push(
    {
      id: "hk-ci-main",
      name: "CI main",
      format: "ovela",
      default_room: "engineering",
      allowed_rooms: ["engineering", "release-train", "general"],
      mentions: ["nw-scout"],
      rate_per_hour: 120,
      secret: newSecret(),
      enabled: true,
      last_delivery_at: ago(12 * 60_000),
      deliveries: [
        {
          id: "dl-4",
          outcome: "posted",
          event_id: "ci-run-481",
          reason: null,
          room: "engineering",
          created_at: ago(12 * 60_000),
        },
        {
          id: "dl-3",
          outcome: "duplicate",
          event_id: "ci-run-480",
          reason: "event_id already seen",
          room: null,
          created_at: ago(40 * 60_000),
        },
        {
          id: "dl-2",
          outcome: "rejected",
          event_id: null,
          reason: "bad secret",
          room: null,
          created_at: ago(3 * 3600_000),
        },
        {
          id: "dl-1",
          outcome: "failed",
          event_id: "ci-run-479",
          reason: "room is archived",
          room: "release-train",
          created_at: ago(26 * 3600_000),
        },
      ],
      seen: new Set(["ci-run-481", "ci-run-480", "ci-run-479"]),
    },
    {
      id: "hk-sentry",
      name: "Sentry alerts",
      format: "sentry",
      default_room: "engineering",
      allowed_rooms: ["engineering"],
      mentions: [],
      rate_per_hour: 60,
      secret: null,
      enabled: false,
      deliveries: [],
      seen: new Set(),
    },
  );
  return state;
}

function stateOf(svc: Service, space: string): HooksState {
  let spaces = states.get(svc.world);
  let ids = byId.get(svc.world);
  if (!spaces || !ids) {
    spaces = new Map();
    ids = new Map();
    states.set(svc.world, spaces);
    byId.set(svc.world, ids);
  }
  let state = spaces.get(space);
  if (!state) {
    state = seed(svc.world, space);
    spaces.set(space, state);
  }
  for (const route of state.routes) ids.set(route.id, state);
  return state;
}

function view(svc: Service, route: RouteRec) {
  return {
    id: route.id,
    name: route.name,
    format: route.format,
    url: `${svc.origins.app}/hooks/${route.id}`,
    default_room: route.default_room,
    allowed_rooms: route.allowed_rooms,
    mentions: route.mentions,
    rate_per_hour: route.rate_per_hour,
    has_secret: route.secret !== null,
    enabled: route.enabled,
    ...(route.last_delivery_at ? { last_delivery_at: route.last_delivery_at } : {}),
  };
}

/** The caller's hooks, when an owner or admin of the space asks. */
function adminOf(svc: Service, ctx: Ctx): HooksState | Reply {
  const session = requireSession(svc, ctx);
  if ("status" in session) return session;
  const org = session.orgId === null ? undefined : svc.world.org(session.orgId);
  const member = org ? svc.world.membership(session.userId, org.id) : undefined;
  if (!org || !member) return appError(404, "No active organization");
  if (member.role !== "owner" && member.role !== "admin") {
    return appError(403, "Only owners and admins can manage webhooks");
  }
  return stateOf(svc, org.space_id);
}

const isTextList = (v: unknown): v is string[] =>
  Array.isArray(v) && v.every((x) => typeof x === "string");

/** Applies the given fields to a route; the text of what is wrong, else null. */
function applyFields(
  svc: Service,
  state: HooksState,
  route: RouteRec,
  body: unknown,
): string | null {
  const rooms = new Set(svc.world.roomsOf(state.space).map((r) => r.id));
  const name = field(body, "name");
  if (name !== undefined) {
    if (typeof name !== "string" || name.trim() === "" || name.length > 100) return "Invalid name";
    route.name = name.trim();
  }
  const room = field(body, "default_room");
  if (room !== undefined) {
    if (typeof room !== "string" || !rooms.has(room)) return "Unknown room";
    route.default_room = room;
  }
  const allowed = field(body, "allowed_rooms");
  if (allowed !== undefined) {
    if (!isTextList(allowed) || !allowed.every((r) => rooms.has(r))) return "Unknown room";
    route.allowed_rooms = [...new Set(allowed)];
  }
  if (route.allowed_rooms[0] !== route.default_room) {
    route.allowed_rooms = [
      route.default_room,
      ...route.allowed_rooms.filter((r) => r !== route.default_room),
    ];
  }
  if (route.format !== "ovela") route.allowed_rooms = [route.default_room];
  const mentions = field(body, "mentions");
  if (mentions !== undefined) {
    if (!isTextList(mentions) || mentions.length > 5) return "At most 5 mentions";
    route.mentions = [...new Set(mentions)];
  }
  const rate = field(body, "rate_per_hour");
  if (rate !== undefined) {
    if (typeof rate !== "number" || !Number.isInteger(rate) || rate < 1 || rate > 3600) {
      return "rate_per_hour must be a whole number from 1 to 3600";
    }
    route.rate_per_hour = rate;
  }
  return null;
}

export function registerHooks(router: Router, svc: Service): void {
  const base = "/api/hooks-admin/routes";

  const routeOf = (ctx: Ctx): { state: HooksState; route: RouteRec } | Reply => {
    const state = adminOf(svc, ctx);
    if ("status" in state) return state;
    const route = state.routes.find((r) => r.id === ctx.params.id);
    if (!route) return appError(404, "No such webhook");
    return { state, route };
  };

  router.get(base, (ctx) => {
    const state = adminOf(svc, ctx);
    if ("status" in state) return state;
    return json(200, { routes: state.routes.map((r) => view(svc, r)) });
  });

  router.post(base, (ctx) => {
    const state = adminOf(svc, ctx);
    if ("status" in state) return state;
    const format = field(ctx.body, "format");
    if (!FORMATS.includes(format as Format)) return appError(400, "Unknown format");
    if (textField(ctx.body, "default_room") === null)
      return appError(400, "default_room is required");
    const route: RouteRec = {
      id: `hk-${state.next++}-${randomBytes(3).toString("hex")}`,
      name: "",
      format: format as Format,
      default_room: "",
      allowed_rooms: [],
      mentions: [],
      rate_per_hour: 60,
      secret: makesSecret(format as Format) ? newSecret() : null,
      enabled: makesSecret(format as Format),
      deliveries: [],
      seen: new Set(),
    };
    if (field(ctx.body, "name") === undefined) return appError(400, "name is required");
    const problem = applyFields(svc, state, route, ctx.body);
    if (problem) return appError(400, problem);
    state.routes.push(route);
    byId.get(svc.world)?.set(route.id, state);
    return json(201, {
      route: view(svc, route),
      ...(route.secret ? { secret: route.secret } : {}),
    });
  });

  router.patch(`${base}/:id`, (ctx) => {
    const found = routeOf(ctx);
    if ("status" in found) return found;
    const { state, route } = found;
    const enabled = field(ctx.body, "enabled");
    if (enabled !== undefined) {
      if (typeof enabled !== "boolean") return appError(400, "Invalid enabled");
      if (enabled && route.secret === null) {
        return appError(409, "Paste the signing secret before turning the webhook on");
      }
    }
    const next = {
      ...route,
      allowed_rooms: [...route.allowed_rooms],
      mentions: [...route.mentions],
    };
    const problem = applyFields(svc, state, next, ctx.body);
    if (problem) return appError(400, problem);
    Object.assign(route, next);
    if (typeof enabled === "boolean") route.enabled = enabled;
    return json(200, { route: view(svc, route) });
  });

  router.delete(`${base}/:id`, (ctx) => {
    const found = routeOf(ctx);
    if ("status" in found) return found;
    found.state.routes = found.state.routes.filter((r) => r !== found.route);
    byId.get(svc.world)?.delete(found.route.id);
    return noContent();
  });

  router.post(`${base}/:id/rotate-secret`, (ctx) => {
    const found = routeOf(ctx);
    if ("status" in found) return found;
    const { route } = found;
    const pasted = field(ctx.body, "secret");
    if (makesSecret(route.format)) {
      if (pasted !== undefined) return appError(400, "This format makes its own secret");
      route.secret = newSecret();
      return json(200, { route: view(svc, route), secret: route.secret });
    }
    if (typeof pasted !== "string" || pasted.trim() === "") {
      return appError(400, "Paste the signing secret");
    }
    route.secret = pasted.trim();
    return json(200, { route: view(svc, route) });
  });

  router.get(`${base}/:id/deliveries`, (ctx) => {
    const found = routeOf(ctx);
    if ("status" in found) return found;
    return json(200, { deliveries: found.route.deliveries });
  });

  // A route's own address: what outside senders post to.
  router.post("/hooks/:id", (ctx) => {
    const state = byId.get(svc.world)?.get(ctx.params.id!);
    const route = state?.routes.find((r) => r.id === ctx.params.id);
    if (!state || !route) return appError(404, "Not found");
    const now = new Date(svc.world.now()).toISOString();
    const note = (
      outcome: Outcome,
      eventId: string | null,
      reason: string | null,
      room: string | null,
    ) => {
      route.deliveries.unshift({
        id: `dl-${randomBytes(4).toString("hex")}`,
        outcome,
        event_id: eventId,
        reason,
        room,
        created_at: now,
      });
      route.last_delivery_at = now;
    };
    const eventId = textField(ctx.body, "event_id");
    if (route.format !== "ovela") return appError(400, "Only the ovela format is spoken here");
    if (route.secret === null || ctx.headers["authorization"] !== `Bearer ${route.secret}`) {
      note("rejected", eventId, "bad secret", null);
      return appError(401, "Bad secret");
    }
    if (!route.enabled) {
      note("rejected", eventId, "webhook is paused", null);
      return appError(403, "This webhook is paused");
    }
    const text = textField(ctx.body, "text");
    if (eventId === null || text === null || text.trim() === "") {
      note("rejected", eventId, "event_id and text are required", null);
      return appError(400, "event_id and text are required");
    }
    if (route.seen.has(eventId)) {
      note("duplicate", eventId, "event_id already seen", null);
      return json(200, { outcome: "duplicate" });
    }
    const asked = textField(ctx.body, "room");
    const roomId =
      asked !== null && route.allowed_rooms.includes(asked) ? asked : route.default_room;
    const room = svc.world.roomsOf(state.space).find((r) => r.id === roomId);
    if (!room) {
      note("failed", eventId, "room is gone", roomId);
      return appError(502, "The room is gone");
    }
    route.seen.add(eventId);
    const entry = svc.world.append(room, `hook-${route.id}`, {
      type: "message",
      message_id: `hook-${route.id}-${eventId}`,
      parts: [{ kind: "text", text }],
      mentions: route.mentions,
      embeds: [],
      metadata: { webhook: route.name },
    });
    svc.emitEntry(room, entry);
    note("posted", eventId, null, roomId);
    return json(200, { outcome: "posted" });
  });
}
