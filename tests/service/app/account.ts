// The account: "/api/me" and its deletion, blocked senders, message reports
// and push tokens. Account and report errors carry their code as `error`.

import { appError, field, json, noContent, textField, type Router } from "../http";
import type { Service } from "../service";
import { randomToken } from "../world";
import { requireSession, sessionAnswer } from "./session";

const REPORT_REASONS = ["spam", "abuse", "sexual", "other"];
const REPORTS_PER_MINUTE = 10;

export function registerAccount(router: Router, svc: Service): void {
  const reportTimes = new Map<number, number[]>();

  router.get("/api/me", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    return json(200, sessionAnswer(svc.world, session));
  });

  router.delete("/api/me", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const world = svc.world;
    const user = world.user(session.userId)!;
    const confirm = (textField(ctx.body, "confirm") ?? "").trim().toLowerCase();
    if (confirm !== user.email.toLowerCase()) {
      return appError(400, "confirm_mismatch");
    }
    const blocking = world
      .orgsOf(user.id)
      .filter((o) => {
        const members = world.memberships.filter((m) => m.orgId === o.id);
        const owners = members.filter((m) => m.role === "owner");
        return o.role === "owner" && owners.length === 1 && members.length > 1;
      })
      .map((o) => ({ space_id: o.space_id, name: o.name }));
    if (blocking.length > 0) {
      return appError(409, "sole_owner", undefined, { spaces: blocking });
    }
    world.memberships = world.memberships.filter((m) => m.userId !== user.id);
    world.users = world.users.filter((u) => u.id !== user.id);
    for (const [token, s] of world.sessions) if (s.userId === user.id) world.sessions.delete(token);
    return json(200, { success: true });
  });

  router.get("/api/me/blocks", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const blocks = svc.world.blocks.get(session.userId) ?? new Map();
    const blocked = [...blocks]
      .map(([agent_id, blocked_at]) => ({ agent_id, blocked_at }))
      .reverse();
    return json(200, { blocked });
  });

  for (const method of ["put", "delete"] as const) {
    router[method]("/api/me/blocks/:agent", (ctx) => {
      const session = requireSession(svc, ctx);
      if ("status" in session) return session;
      const world = svc.world;
      let blocks = world.blocks.get(session.userId);
      if (!blocks) world.blocks.set(session.userId, (blocks = new Map()));
      const agent = ctx.params.agent!;
      if (method === "put") {
        const own = world.memberships.some(
          (m) => m.userId === session.userId && m.agentId === agent,
        );
        if (own) return appError(400, "You can't block yourself");
        if (!blocks.has(agent)) blocks.set(agent, new Date().toISOString());
      } else {
        blocks.delete(agent);
      }
      return noContent();
    });
  }

  router.post("/api/reports", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const world = svc.world;
    const now = Date.now();
    const recent = (reportTimes.get(session.userId) ?? []).filter((t) => now - t < 60_000);
    if (recent.length >= REPORTS_PER_MINUTE) return appError(429, "rate_limited");
    const space = textField(ctx.body, "space_id");
    const room = textField(ctx.body, "room_id");
    const index = field(ctx.body, "index");
    const reason = textField(ctx.body, "reason");
    const note = field(ctx.body, "note");
    if (
      !space ||
      !room ||
      typeof index !== "number" ||
      !reason ||
      !REPORT_REASONS.includes(reason)
    ) {
      return appError(400, "bad_request");
    }
    if (note !== undefined && (typeof note !== "string" || [...note].length > 1000)) {
      return appError(400, "note_too_long");
    }
    const active = session.orgId === null ? undefined : world.org(session.orgId);
    if (!active || active.space_id !== space) {
      return appError(409, "space_not_active");
    }
    const target = world.rooms.get(room);
    if (
      !target ||
      target.space !== space ||
      !target.entries.some((e) => e.global_index === index)
    ) {
      return appError(404, "not_found");
    }
    recent.push(now);
    reportTimes.set(session.userId, recent);
    const id = randomToken("rp_");
    world.reports.push({ id, userId: session.userId, body: ctx.body });
    return json(200, { id });
  });

  router.post("/api/me/push-token", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const token = textField(ctx.body, "token");
    if (!token) return appError(400, "token is required");
    svc.world.pushTokens.set(token, session.userId);
    return json(200, { success: true });
  });

  router.delete("/api/me/push-token", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    svc.world.pushTokens.delete(ctx.query.get("token") ?? "");
    return json(200, { success: true });
  });
}
