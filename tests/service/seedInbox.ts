// Alice's unread thread replies in Northwind, for the inbox: one in the
// general channel on an old message (far beyond what a room screen keeps in
// memory) and one in her direct message with Bruno, both with replies she
// has not read.

import type { EntryRec, RoomRec, World } from "./world";

const MINUTE = 60_000;

function message(text: string, mentions: string[] = []): EntryRec["payload"] {
  return { type: "message", parts: [{ kind: "text", text }], mentions, embeds: [], metadata: {} };
}

function thread(world: World, parent: RoomRec, anchorPos: number, replies: [string, string][]) {
  const anchor = parent.entries[anchorPos]!;
  const room = world.addRoom({
    id: `thread.${parent.id}.${anchor.global_index}`,
    space: parent.space,
    name: `Thread in ${parent.name}`,
    kind: { type: "thread" },
    members: [],
    parent: parent.id,
    anchor: anchor.global_index,
    createdAt: anchor.timestamp_ms,
  });
  const now = world.now();
  replies.forEach(([sender, text], i) => {
    const payload = message(text, i === 0 ? ["nw-alice"] : []);
    payload.message_id = `seed-${room.id}-${i}`;
    world.append(room, sender, payload, now - (replies.length - i) * 7 * MINUTE);
  });
  return room;
}

export function seedInbox(world: World): void {
  const general = world.rooms.get("general");
  const dm = world.rooms.get("dm.nw-alice.nw-bruno");
  if (general) {
    thread(world, general, 12, [
      ["nw-bruno", "@Alice can you confirm the launch date?"],
      ["nw-chen", "Friday works for the release notes."],
    ]);
  }
  if (dm) {
    thread(world, dm, 1, [["nw-bruno", "Following up on this one."]]);
  }
}
