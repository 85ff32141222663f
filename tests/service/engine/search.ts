// Message search over the rooms a member can read: every term must appear
// in the message's text (case-insensitive); newest hits first.

import { engineError, field, json, type Router } from "../http";
import type { Service } from "../service";
import { requireMember } from "./auth";
import { canRead } from "./rooms";
import { entryView } from "./views";

const MAX_TERMS = 10;
const MAX_LIMIT = 50;

const textOf = (parts: readonly { kind: string; text?: string }[] | undefined): string =>
  (parts ?? [])
    .filter((p) => p.kind === "text")
    .map((p) => p.text ?? "")
    .join("\n");

export function registerSearch(router: Router, svc: Service): void {
  router.post("/v1/spaces/:space/search", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const rawTerms = field(ctx.body, "terms");
    if (!Array.isArray(rawTerms) || !rawTerms.every((t) => typeof t === "string")) {
      return engineError(400, "bad_request", "terms must be a list of strings");
    }
    const terms = (rawTerms as string[])
      .map((t) => t.trim().toLowerCase())
      .filter((t) => t !== "")
      .slice(0, MAX_TERMS);
    const rawLimit = field(ctx.body, "limit");
    const limit =
      typeof rawLimit === "number" && Number.isFinite(rawLimit)
        ? Math.min(Math.max(Math.trunc(rawLimit), 1), MAX_LIMIT)
        : 10;
    if (terms.length === 0) return json(200, { results: [] });

    const hits = [];
    for (const room of svc.world.roomsOf(who.space)) {
      if (room.status === "deleted" || !canRead(svc, room, who.agentId)) continue;
      for (const entry of room.entries) {
        if (entry.payload.type !== "message") continue;
        const text = textOf(entry.payload.parts);
        const lower = text.toLowerCase();
        if (!terms.every((t) => lower.includes(t))) continue;
        const view = entryView(entry, svc.world, room, who.agentId);
        hits.push({
          room_id: room.id,
          global_index: entry.global_index,
          timestamp_ms: entry.timestamp_ms,
          sender: view.sender,
          sender_kind: view.sender_kind,
          sender_name: view.sender_name,
          text,
        });
      }
    }
    hits.sort((a, b) => b.timestamp_ms - a.timestamp_ms);
    return json(200, { results: hits.slice(0, limit) });
  });
}
