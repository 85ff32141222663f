// Northwind's rooms in the states the room screen must handle: a closed
// channel Alice is not in, an archived channel, a public channel Alice has
// not joined and a channel of eight members (one of them has left the
// space since).

import { members, message } from "./seedHome";
import type { World } from "./world";

const DAY = 86400_000;
const NW = "northwind";

export function seedRoomStates(world: World): void {
  const now = world.now();
  const post = (roomId: string, lines: [string, string, number][]) => {
    const room = world.rooms.get(roomId)!;
    lines.forEach(([sender, text, age], i) =>
      world.append(
        room,
        sender,
        { ...message(text), message_id: `seed-${roomId}-${i}` },
        now - age,
      ),
    );
  };

  const retro = world.addRoom({
    id: "q3-retro",
    space: NW,
    name: "q3-retro",
    kind: { type: "channel", description: "What went well and what didn't, last quarter" },
    members: members(["nw-bruno", "nw-chen"], "nw-bruno"),
    public: true,
    createdAt: now - 60 * DAY,
  });
  post("q3-retro", [
    ["nw-bruno", "Thanks all, the notes are in the wiki. Closing this one.", 20 * DAY],
  ]);
  retro.status = "closed";

  const launch = world.addRoom({
    id: "launch-2024",
    space: NW,
    name: "launch-2024",
    kind: { type: "channel", description: "Last year's launch" },
    members: members(["nw-alice", "nw-bruno"], "nw-alice"),
    public: true,
    createdAt: now - 300 * DAY,
  });
  post("launch-2024", [["nw-alice", "Launch went out. Archiving soon.", 200 * DAY]]);
  launch.status = "archived";

  world.addRoom({
    id: "hiring",
    space: NW,
    name: "hiring",
    kind: { type: "channel", description: "Open roles and interview loops" },
    members: members(["nw-bruno", "nw-chen"], "nw-bruno"),
    public: true,
    createdAt: now - 30 * DAY,
  });
  post("hiring", [
    ["nw-bruno", "Two frontend loops this week.", 2 * DAY],
    ["nw-chen", "I can take Thursday's.", 2 * DAY - 3600_000],
  ]);

  world.addRoom({
    id: "offsite-planning",
    space: NW,
    name: "offsite-planning",
    kind: { type: "channel", description: "Where, when and who brings the snacks" },
    members: [
      ...members(
        ["nw-alice", "nw-bruno", "nw-chen", "nw-priya", "nw-atlas", "nw-scout", "nw-quill"],
        "nw-alice",
      ),
      // Left the company; still listed in the rooms they were in.
      { agent_id: "nw-sam", role: "member" },
    ],
    public: true,
    createdAt: now - 14 * DAY,
  });
  post("offsite-planning", [
    ["nw-alice", "Lisbon or Porto? Vote by Friday.", 3 * DAY],
    ["nw-priya", "Porto!", 3 * DAY - 600_000],
  ]);
}
