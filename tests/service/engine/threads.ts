// Threads: a room of its own ("thread.<parent>.<anchor>") on one message of a
// parent room; the room's thread list, the space-wide list by scope, and
// creating a thread.

import { engineError, json, type Router } from "../http";
import type { Service } from "../service";
import { requireMember } from "./auth";
import { canRead, memberAndRoom } from "./rooms";
import { threadPageSize } from "./threadPages";
import { threadView } from "./views";

const SCOPES = ["participating", "all", "unread"] as const;

function int(value: string | null): number | null {
  if (value === null || value === "") return null;
  const n = Number(value);
  return Number.isInteger(n) ? n : null;
}

export function registerThreads(router: Router, svc: Service): void {
  router.get("/v1/spaces/:space/rooms/:room/threads", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const from = int(ctx.query.get("anchor_from"));
    const to = int(ctx.query.get("anchor_to"));
    const limit = Math.max(1, Math.min(int(ctx.query.get("limit")) ?? threadPageSize(svc), 200));
    const threads = svc.world
      .threadsOf(found.room)
      .filter((t) => (from === null || t.anchor! >= from) && (to === null || t.anchor! <= to))
      .sort((a, b) => b.anchor! - a.anchor!);
    const page = threads.slice(0, limit);
    return json(200, {
      threads: page.map((t) => threadView(svc.world, t, found.who.agentId)),
      has_more: threads.length > limit,
    });
  });

  router.get("/v1/spaces/:space/threads", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const scope = ctx.query.get("scope") ?? "participating";
    if (!(SCOPES as readonly string[]).includes(scope)) {
      return engineError(400, "bad_request", `Unknown scope "${scope}"`);
    }
    const limit = Math.max(1, Math.min(int(ctx.query.get("limit")) ?? 25, 100));
    const start = int(ctx.query.get("cursor")) ?? 0;
    const views = svc.world
      .roomsOf(who.space)
      .filter((r) => r.parent && canRead(svc, r, who.agentId))
      .map((t) => threadView(svc.world, t, who.agentId))
      .filter((t) => scope === "all" || t.participating)
      .filter((t) => scope !== "unread" || t.unread_count > 0)
      .sort((a, b) => b.last_activity_at - a.last_activity_at);
    const page = views.slice(start, start + limit);
    const more = start + limit < views.length;
    return json(200, {
      threads: page,
      has_more: more,
      next_cursor: more ? String(start + limit) : null,
    });
  });

  router.post("/v1/spaces/:space/rooms/:room/messages/:index/thread", (ctx) => {
    const found = memberAndRoom(svc, ctx, "member");
    if ("status" in found) return found;
    const { room, who } = found;
    if (room.parent) return engineError(400, "bad_request", "Threads can't hold threads");
    const index = Number(ctx.params.index);
    const anchor = room.entries.find((e) => e.global_index === index);
    if (!anchor || anchor.payload.type !== "message")
      return engineError(404, "not_found", "No such message");
    const thread = svc.ensureThread(room, index);
    return json(200, { ...threadView(svc.world, thread, who.agentId), id: thread.id });
  });
}
