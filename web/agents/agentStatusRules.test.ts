import { describe, expect, it } from "vitest";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { placeActivityPopover, popoverMaxHeight, roomLabelOf } from "./agentStatusRules";

const room = (room_id: string, name: string, type?: string): RoomListEntry => ({
  room_id,
  name,
  kind: type ? { type } : null,
  muted: false,
  is_member: true,
  unread_count: 0,
  thread_unread_count: 0,
});

const agent = (agent_id: string, name: string): Agent => ({
  agent_id,
  name,
  username: null,
  agent_type: "user",
  key_id: null,
  created_at: "",
  revoked_at: null,
  avatar: null,
});

describe("useRoomLabel's labels", () => {
  const label = roomLabelOf({
    agentId: "scout",
    me: "alice",
    rooms: [room("general", "general"), room("task-1", "Fix uploads", "task"), room("empty", "")],
    agents: [agent("bruno", "Bruno")],
  });
  it.each([
    ["dm.alice.scout", "your DM"],
    ["dm.scout.bruno", "a DM with Bruno"],
    ["dm.scout.zoe", "a DM with zoe"],
    ["dm.scout", "a DM"],
    ["general", "#general"],
    ["task-1", "Fix uploads"],
    ["empty", "empty"],
    ["unknown-room", "unknown-room"],
  ])("%s reads %s", (roomId, text) => {
    expect(label(roomId)).toBe(text);
  });
});

describe("the activity popover's place", () => {
  const viewport = { width: 1280, height: 800 };
  it.each([
    [
      "below a button in the open",
      { left: 100, top: 100, bottom: 120 },
      200,
      viewport,
      1,
      { left: 100, top: 126 },
    ],
    [
      "above a button near the bottom",
      { left: 100, top: 700, bottom: 720 },
      200,
      viewport,
      1,
      { left: 100, top: 494 },
    ],
    [
      "below when there is no room above either",
      { left: 100, top: 150, bottom: 170 },
      700,
      viewport,
      1,
      { left: 100, top: 176 },
    ],
    [
      "8 inside the right edge",
      { left: 1200, top: 100, bottom: 120 },
      200,
      viewport,
      1,
      { left: 992, top: 126 },
    ],
    [
      "8 inside the left edge",
      { left: 2, top: 100, bottom: 120 },
      200,
      viewport,
      1,
      { left: 8, top: 126 },
    ],
    [
      "at 8 in a viewport narrower than the popover",
      { left: 50, top: 10, bottom: 30 },
      100,
      { width: 200, height: 800 },
      1,
      { left: 8, top: 36 },
    ],
    // Zoomed 1.25: page pixels become 0.8 units; the viewport is 1024 x 640 units.
    [
      "zoomed near the right edge",
      { left: 1250, top: 125, bottom: 150 },
      250,
      viewport,
      1.25,
      { left: 736, top: 126 },
    ],
    [
      "zoomed near the bottom",
      { left: 125, top: 750, bottom: 775 },
      250,
      viewport,
      1.25,
      { left: 100, top: 394 },
    ],
  ])("%s", (_name, button, height, view, zoom, place) => {
    expect(placeActivityPopover({ button, height, viewport: view, zoom })).toEqual(place);
  });

  it.each([
    [800, 360],
    [400, 280],
  ])("in a viewport %i high it is at most %i high", (height, most) => {
    expect(popoverMaxHeight(height)).toBe(most);
  });
});
