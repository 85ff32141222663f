// Messages of a room: pages, posting, read offsets, typing and reactions.

import { engineError, field, json, noContent, type Router } from "../http";
import type { Service } from "../service";
import type { Part, PostAnswerRule } from "../world";
import { memberAndRoom } from "./rooms";
import { noteSkillMessage } from "./skills";
import { entryView, reactionsView } from "./views";

const MAX_PAGE = 500;
const TYPING_LAPSE_MS = 6000;
const MAX_EMOJI = 20;

function intParam(value: string | null): number | null {
  if (value === null || value.trim() === "") return null;
  const n = Number(value);
  return Number.isFinite(n) ? Math.trunc(n) : null;
}

export function readParts(value: unknown): Part[] | null {
  if (!Array.isArray(value) || value.length === 0) return null;
  const parts: Part[] = [];
  for (const item of value) {
    if (!item || typeof item !== "object") return null;
    const p = item as Record<string, unknown>;
    if (p.kind === "text" && typeof p.text === "string") parts.push({ kind: "text", text: p.text });
    else if (p.kind === "file" && p.file && typeof p.file === "object")
      parts.push({ kind: "file", file: p.file as Part["file"] });
    else if (p.kind === "data") parts.push({ kind: "data", data: p.data });
    else return null;
  }
  return parts;
}

/** The scripted way the next post to the room is answered, used up by this post. */
function takePostAnswer(svc: Service, roomId: string): PostAnswerRule["mode"] | null {
  const rule = svc.world.postAnswers.get(roomId);
  if (!rule || rule.left <= 0) return null;
  rule.left -= 1;
  if (rule.left <= 0) svc.world.postAnswers.delete(roomId);
  return rule.mode;
}

/** The mentions a client sent (handles or ids), stored as the engine does: handles become agent ids. */
function mentionedIds(svc: Service, space: string, mentions: unknown): string[] {
  if (!Array.isArray(mentions)) return [];
  const agents = svc.world.agentsOf(space);
  return mentions
    .filter((m): m is string => typeof m === "string")
    .map((m) => agents.find((a) => a.username === m)?.agent_id ?? m);
}

export function registerMessages(router: Router, svc: Service): void {
  const base = "/v1/spaces/:space/rooms/:room";

  router.get(`${base}/messages`, (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { room, who } = found;
    const limit = Math.min(Math.max(intParam(ctx.query.get("limit")) ?? 50, 1), MAX_PAGE);
    const from = intParam(ctx.query.get("from_index"));
    const before = intParam(ctx.query.get("before_index"));
    const floor = room.historyFloorMs;
    const all =
      floor === undefined ? room.entries : room.entries.filter((e) => e.timestamp_ms >= floor);
    let page;
    let hasMore: boolean;
    let nextIndex: number | null;
    if (from !== null) {
      const after = all.filter((e) => e.global_index >= from);
      page = after.slice(0, limit);
      hasMore = after.length > limit;
      nextIndex = page.length > 0 ? page[page.length - 1]!.global_index + 1 : null;
    } else {
      const upTo = before === null ? all : all.filter((e) => e.global_index < before);
      page = upTo.slice(Math.max(0, upTo.length - limit));
      hasMore = upTo.length > limit;
      nextIndex = page.length > 0 ? page[0]!.global_index : null;
    }
    return json(200, {
      entries: page.map((e) => entryView(e, svc.world, room, who.agentId)),
      has_more: hasMore,
      next_index: nextIndex,
      first_available_index: all.length > 0 ? all[0]!.global_index : room.nextIndex,
      history_floor_ms: floor ?? null,
    });
  });

  router.post(`${base}/messages`, (ctx) => {
    const found = memberAndRoom(svc, ctx, "member");
    if ("status" in found) return found;
    const { room, who } = found;
    const messageId = field(ctx.body, "message_id");
    const parts = readParts(field(ctx.body, "parts"));
    if (!parts) return engineError(400, "bad_request", "A message needs at least one part");
    const mentions = field(ctx.body, "mentions");
    const replyTo = field(ctx.body, "reply_to");
    if (typeof messageId === "string") {
      const earlier = room.entries.find((e) => e.payload.message_id === messageId);
      if (earlier) {
        return json(200, {
          global_index: earlier.global_index,
          entry: entryView(earlier, svc.world, room, who.agentId),
        });
      }
    }
    const entry = svc.world.append(room, who.agentId, {
      type: "message",
      message_id: typeof messageId === "string" ? messageId : `srv-${room.nextIndex}`,
      parts,
      mentions: mentionedIds(svc, room.space, mentions),
      ...(typeof replyTo === "number" ? { reply_to: replyTo } : {}),
      embeds: [],
      metadata: {},
    });
    room.typing.delete(who.agentId);
    room.offsets.set(who.agentId, { index: entry.global_index, at_ms: entry.timestamp_ms });
    const scripted = takePostAnswer(svc, room.id);
    if (scripted !== "no-index-quiet") svc.emitEntry(room, entry);
    noteSkillMessage(svc, room);
    if (scripted !== null) return json(200, { message_id: entry.payload.message_id });
    return json(200, {
      global_index: entry.global_index,
      timestamp_ms: entry.timestamp_ms,
      message_id: entry.payload.message_id,
      entry: entryView(entry, svc.world, room, who.agentId),
    });
  });

  router.post(`${base}/offset`, (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { room, who } = found;
    const index = field(ctx.body, "index");
    if (typeof index !== "number" || !Number.isFinite(index)) {
      return engineError(400, "bad_request", "index must be a number");
    }
    const current = room.offsets.get(who.agentId)?.index ?? -1;
    if (index > current) {
      const at = Date.now();
      room.offsets.set(who.agentId, { index, at_ms: at });
      svc.hub.emit(room.space, "offset_update", {
        room_id: room.id,
        agent_id: who.agentId,
        index,
        at_ms: at,
      });
    }
    return noContent();
  });

  router.get(`${base}/offsets`, (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const offsets = [...found.room.offsets].map(([agent_id, o]) => ({
      agent_id,
      index: o.index,
      at_ms: o.at_ms,
    }));
    return json(200, { offsets });
  });

  router.get(`${base}/typing`, (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const now = Date.now();
    const typing = [...found.room.typing].filter(([, until]) => until > now).map(([id]) => id);
    return json(200, { typing });
  });

  router.post(`${base}/typing`, (ctx) => {
    const found = memberAndRoom(svc, ctx, "member");
    if ("status" in found) return found;
    const { room, who } = found;
    const typing = field(ctx.body, "typing");
    if (typeof typing !== "boolean")
      return engineError(400, "bad_request", "typing must be true or false");
    if (typing) room.typing.set(who.agentId, Date.now() + TYPING_LAPSE_MS);
    else room.typing.delete(who.agentId);
    svc.hub.emit(room.space, "typing", { room_id: room.id, agent_id: who.agentId, typing });
    return noContent();
  });

  for (const method of ["put", "delete"] as const) {
    router[method](`${base}/messages/:index/reactions/:emoji`, (ctx) => {
      const found = memberAndRoom(svc, ctx);
      if ("status" in found) return found;
      const { room, who } = found;
      const index = Number(ctx.params.index);
      const entry = room.entries.find((e) => e.global_index === index);
      if (!entry || entry.payload.type !== "message")
        return engineError(404, "not_found", "No such message");
      const emoji = ctx.params.emoji!;
      let reaction = entry.reactions.find((r) => r.emoji === emoji);
      const on = method === "put";
      if (on) {
        if (!reaction) {
          if (entry.reactions.length >= MAX_EMOJI) {
            return engineError(
              400,
              "too_many_reactions",
              "A message takes at most 20 different reactions",
            );
          }
          reaction = { emoji, agents: [] };
          entry.reactions.push(reaction);
        }
        if (!reaction.agents.includes(who.agentId)) reaction.agents.push(who.agentId);
      } else if (reaction) {
        reaction.agents = reaction.agents.filter((a) => a !== who.agentId);
        if (reaction.agents.length === 0)
          entry.reactions = entry.reactions.filter((r) => r !== reaction);
      }
      svc.hub.emit(room.space, "reaction_update", {
        room_id: room.id,
        index,
        emoji,
        agent_id: who.agentId,
        action: on ? "add" : "remove",
        count: reaction?.agents.length ?? 0,
      });
      return json(200, { reactions: reactionsView(entry, who.agentId) });
    });
  }
}
