// The rooms that code-hosting events may be routed to: every room but the
// ones that hold a skill or a skill set.

import type { RoomListEntry } from "../core/dashboardRules";

const NOT_ROUTABLE = new Set(["skill", "skill_set"]);

export function routableRooms<R extends Pick<RoomListEntry, "kind">>(rooms: readonly R[]): R[] {
  return rooms.filter((room) => {
    const type = room.kind?.type;
    return !(typeof type === "string" && NOT_ROUTABLE.has(type));
  });
}
