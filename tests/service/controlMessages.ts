// Control routes for a room's messages: posts by any member or agent (stored
// and streamed like real posts), scripted post answers, a room's history
// floor, and bulk-filled rooms for later suites and benchmarks.

import { readParts } from "./engine/messages";
import { field, json, textField, type Router } from "./http";
import type { Service } from "./service";
import type { EntryRec, RoomRec } from "./world";

const ANSWER_MODES = ["no-index", "no-index-quiet"] as const;

const FILL_TEXTS = [
  "Shipped the **retry** fix; see `uploads.ts`.",
  "```ts\nexport const retries = 3;\n```",
  "@atlas can you re-run the flaky suite?",
  "- [x] review\n- [ ] release notes\n- [ ] tag",
  "> quoting the plan: ship on Friday\n\nAgreed.",
  "Numbers so far:\n\n| run | ms |\n|---|---|\n| 1 | 420 |\n| 2 | 398 |",
  "@scout summarise the thread for @quill please",
  "Plain text, nothing special.",
];
const FILL_REACTIONS = ["👍", "🎉", "👀"];

function roomOf(svc: Service, body: unknown): RoomRec | null {
  const id = textField(body, "room");
  return id ? (svc.world.rooms.get(id) ?? null) : null;
}

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

export function registerMessageControl(router: Router, svc: Service): void {
  // A post as any member or agent of the room's space, or a system entry.
  router.post("/__control/messages", (ctx) => {
    const room = roomOf(svc, ctx.body);
    if (!room) return json(404, { error: "no such room" });
    const system = field(ctx.body, "system");
    let entry: EntryRec;
    if (system && typeof system === "object") {
      const kind = textField(system, "kind");
      const agentId = textField(system, "agent_id");
      if (!kind || !agentId) return json(400, { error: "a system entry needs kind and agent_id" });
      const reason = textField(system, "reason");
      entry = svc.world.append(room, "system", {
        type: "system",
        kind,
        agent_id: agentId,
        ...(reason ? { reason } : {}),
      });
    } else {
      const sender = textField(ctx.body, "sender");
      if (!sender || (sender !== "system" && !svc.world.agent(room.space, sender)))
        return json(400, { error: "sender must be an agent of the room's space" });
      const text = field(ctx.body, "text");
      const parts =
        field(ctx.body, "parts") !== undefined
          ? readParts(field(ctx.body, "parts"))
          : typeof text === "string"
            ? [{ kind: "text" as const, text }]
            : null;
      if (!parts) return json(400, { error: "a message needs text or parts" });
      const replyTo = field(ctx.body, "reply_to");
      const metadata = field(ctx.body, "metadata");
      const embeds = field(ctx.body, "embeds");
      entry = svc.world.append(room, sender, {
        type: "message",
        message_id: textField(ctx.body, "message_id") ?? `ctl-${room.id}-${room.nextIndex}`,
        parts,
        mentions: strings(field(ctx.body, "mentions")),
        ...(typeof replyTo === "number" ? { reply_to: replyTo } : {}),
        embeds: Array.isArray(embeds) ? embeds : [],
        metadata:
          metadata && typeof metadata === "object" ? (metadata as Record<string, unknown>) : {},
      });
    }
    svc.emitEntry(room, entry);
    return json(200, { global_index: entry.global_index, timestamp_ms: entry.timestamp_ms });
  });

  // The next `times` posts to the room are answered without an index.
  router.post("/__control/messages/answers", (ctx) => {
    const room = roomOf(svc, ctx.body);
    if (!room) return json(404, { error: "no such room" });
    const mode = ANSWER_MODES.find((m) => m === field(ctx.body, "mode"));
    if (!mode) return json(400, { error: "mode is no-index or no-index-quiet" });
    const times = field(ctx.body, "times");
    svc.world.postAnswers.set(room.id, {
      mode,
      left: typeof times === "number" && times > 0 ? Math.floor(times) : 1,
    });
    return json(200, {});
  });

  // A history floor (older entries are no longer served) and dropped old entries.
  router.post("/__control/rooms/history", (ctx) => {
    const room = roomOf(svc, ctx.body);
    if (!room) return json(404, { error: "no such room" });
    const floorMs = field(ctx.body, "floorMs");
    const dropBefore = field(ctx.body, "dropBefore");
    if (typeof floorMs === "number") room.historyFloorMs = floorMs;
    else if (floorMs === null) delete room.historyFloorMs;
    if (typeof dropBefore === "number")
      room.entries = room.entries.filter((e) => e.global_index >= dropBefore);
    return json(200, { first_available_index: room.entries[0]?.global_index ?? room.nextIndex });
  });

  // N more entries from the room's members: Markdown, code, mentions, replies, reactions.
  router.post("/__control/rooms/fill", (ctx) => {
    const room = roomOf(svc, ctx.body);
    if (!room) return json(404, { error: "no such room" });
    const count = field(ctx.body, "count");
    if (typeof count !== "number" || count < 1 || count > 100_000)
      return json(400, { error: "count is 1 to 100000" });
    const speakers = room.members.map((m) => m.agent_id);
    if (speakers.length === 0) return json(400, { error: "the room has no members" });
    const agents = svc.world.agentsOf(room.space);
    const now = svc.world.now();
    const start = Math.max((room.entries.at(-1)?.timestamp_ms ?? 0) + 1, now - count);
    const from = room.nextIndex;
    for (let i = 0; i < count; i++) {
      const text = FILL_TEXTS[i % FILL_TEXTS.length]!;
      const mentions = [...text.matchAll(/@([\w-]+)/g)]
        .map((m) => agents.find((a) => a.username === m[1])?.agent_id)
        .filter((id): id is string => !!id);
      const entry = svc.world.append(
        room,
        speakers[i % speakers.length]!,
        {
          type: "message",
          message_id: `fill-${room.id}-${room.nextIndex}`,
          parts: [{ kind: "text", text }],
          mentions,
          ...(i % 5 === 4 ? { reply_to: room.nextIndex - 3 } : {}),
          embeds: [],
          metadata: {},
        },
        start + i,
      );
      if (i % 4 === 1) {
        const reactor = speakers[(i + 1) % speakers.length]!;
        entry.reactions.push({
          emoji: FILL_REACTIONS[i % FILL_REACTIONS.length]!,
          agents: [reactor],
        });
      }
    }
    return json(200, { from, to: room.nextIndex - 1 });
  });
}
