// Generated rooms, for a workspace the size of a large team's: channels,
// tasks and documents that every person in the space belongs to, each with
// a few messages spread over the last weeks and now and then some unread.
// Deterministic: the same calls on a fresh service make the same rooms.

import { field, json, textField, type Router } from "./http";
import type { Service } from "./service";
import { generator, textEntry } from "./seed";
import type { RoomRec, World } from "./world";

const TOPICS = [
  "billing",
  "onboarding",
  "search",
  "mobile",
  "infra",
  "payments",
  "growth",
  "support",
  "docs",
  "security",
  "data",
  "design-system",
];

const LINES = [
  "Pushed the first draft, comments welcome.",
  "Can we move the review to Thursday?",
  "The numbers from last week are in the sheet.",
  "Blocked on the API change, waiting for a review.",
  "Shipped to staging, please give it a spin.",
  "Notes from today's call are pinned above.",
];

export interface GeneratedRooms {
  /** The ids of the rooms made, in order. */
  ids: string[];
}

/** Adds `count` rooms to `space`; rooms made by earlier calls stay. */
export function generateRooms(world: World, space: string, count: number): GeneratedRooms {
  const people = world.agentsOf(space).filter((a) => a.agent_type === "user");
  if (people.length === 0) throw new Error(`no people in space ${space}`);
  const owner = people[0]!.agent_id;
  const now = world.now();
  const DAY = 86400_000;
  let first = 0;
  while (world.rooms.has(`gen-${space}-${first}`)) first += 1;
  const rng = generator(first * 7919 + count);
  const ids: string[] = [];
  for (let n = first; n < first + count; n++) {
    const topic = TOPICS[n % TOPICS.length]!;
    const type = n % 10 < 7 ? "channel" : n % 10 < 9 ? "task" : "doc";
    const kind: RoomRec["kind"] =
      type === "task"
        ? {
            type,
            task_status: rng.pick(["todo", "in_progress", "done"] as const),
            priority: rng.pick(["low", "medium", "high"] as const),
            owner,
            assignees: [rng.pick(people).agent_id],
          }
        : type === "doc"
          ? { type, status: "draft", owner }
          : { type, description: `Everything about ${topic}` };
    const createdAt = now - rng.int(7, 90) * DAY;
    const room = world.addRoom({
      id: `gen-${space}-${n}`,
      space,
      name:
        type === "channel" ? `${topic}-${n}` : `${type === "task" ? "Task" : "Doc"} ${n}: ${topic}`,
      kind,
      members: people.map((p) => ({
        agent_id: p.agent_id,
        role: p.agent_id === owner ? "owner" : "member",
      })),
      public: type === "channel",
      createdAt,
    });
    let at = createdAt;
    for (let i = rng.int(1, 3); i > 0; i--) {
      at = Math.min(now - 60_000, at + rng.int(1, 6 * DAY));
      const payload = textEntry(rng.pick(LINES));
      payload.message_id = `${room.id}-${room.nextIndex}`;
      world.append(room, rng.pick(people).agent_id, payload, at);
    }
    const last = room.nextIndex - 1;
    for (const p of people) {
      const unread = rng.next() < 0.15 ? rng.int(1, last) : 0;
      room.offsets.set(p.agent_id, { index: last - unread, at_ms: at });
    }
    ids.push(room.id);
  }
  return { ids };
}

export function registerRoomGeneratorControl(router: Router, svc: Service): void {
  // A large workspace: generated rooms added to a space (dropped again by reset).
  // "/__control/rooms/generate" takes the same body; its space defaults to Northwind's.
  const generate = (body: unknown, fallbackSpace: string | null) => {
    const space = textField(body, "space") ?? fallbackSpace;
    const count = field(body, "count");
    if (!space || !svc.world.orgBySpace(space)) return json(400, { error: "no such space" });
    if (typeof count !== "number" || !Number.isInteger(count) || count < 1 || count > 100_000) {
      return json(400, { error: "count is a whole number from 1 to 100000" });
    }
    return json(200, generateRooms(svc.world, space, count));
  };
  router.post("/__control/rooms", (ctx) => generate(ctx.body, null));
  router.post("/__control/rooms/generate", (ctx) => generate(ctx.body, "northwind"));
}
