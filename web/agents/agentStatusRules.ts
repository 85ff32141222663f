// How an agent's status line names rooms, and where its "Recent activity"
// popover opens. Plain functions over plain values.

import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { isDm } from "../core/roomRecords";

export interface RoomLabelFacts {
  /** The agent whose line is shown. */
  agentId: string;
  /** The signed-in member's id in the space. */
  me: string | null;
  rooms: readonly RoomListEntry[];
  agents: readonly Agent[];
}

/** The other participant of a direct message than `agentId`. */
function otherParticipant(roomId: string, agentId: string): string | undefined {
  return roomId
    .split(".")
    .slice(1)
    .find((piece) => piece !== "" && piece !== agentId);
}

/** The label of a room in an agent's status line. */
export function roomLabelOf(facts: RoomLabelFacts): (roomId: string) => string {
  const rooms = new Map(facts.rooms.map((room) => [room.room_id, room]));
  return (roomId) => {
    if (isDm(roomId)) {
      const other = otherParticipant(roomId, facts.agentId);
      if (other === undefined) return "a DM";
      if (other === facts.me) return "your DM";
      const name = facts.agents.find((a) => a.agent_id === other)?.name ?? other;
      return `a DM with ${name}`;
    }
    const room = rooms.get(roomId);
    if (!room?.name) return roomId;
    return isChannel(room) ? `#${room.name}` : room.name;
  };
}

const NON_CHANNEL_TYPES = new Set(["task", "doc", "skill", "skill_set", "log", "steps"]);

function isChannel(room: RoomListEntry): boolean {
  if (room.room_id.startsWith("thread.")) return false;
  const type = room.kind?.type;
  return !(typeof type === "string" && NON_CHANNEL_TYPES.has(type));
}

export const POPOVER_WIDTH = 280;
export const POPOVER_GAP = 6;
export const VIEWPORT_MARGIN = 8;
export const POPOVER_MAX_HEIGHT = 360;

export interface PlacementFacts {
  /** The button's box in page pixels. */
  button: { left: number; top: number; bottom: number };
  /** The popover's measured height in page pixels. */
  height: number;
  viewport: { width: number; height: number };
  zoom: number;
}

/** The popover's left and top in zoomed units: below the button, or above when it would not fit. */
export function placeActivityPopover(facts: PlacementFacts): { left: number; top: number } {
  const zoom = facts.zoom > 0 ? facts.zoom : 1;
  const width = facts.viewport.width / zoom;
  const viewportHeight = facts.viewport.height / zoom;
  const height = facts.height / zoom;
  const buttonLeft = facts.button.left / zoom;
  const buttonTop = facts.button.top / zoom;
  const buttonBottom = facts.button.bottom / zoom;
  const most = Math.max(VIEWPORT_MARGIN, width - POPOVER_WIDTH - VIEWPORT_MARGIN);
  const left = Math.min(Math.max(buttonLeft, VIEWPORT_MARGIN), most);
  let top = buttonBottom + POPOVER_GAP;
  const above = buttonTop - POPOVER_GAP - height;
  if (top + height > viewportHeight - VIEWPORT_MARGIN && above > VIEWPORT_MARGIN) top = above;
  return { left, top };
}

/** The popover's greatest height in pixels: 360, or 70 % of the viewport when less. */
export function popoverMaxHeight(viewportHeight: number): number {
  return Math.min(POPOVER_MAX_HEIGHT, viewportHeight * 0.7);
}
