// Room list entries and agents for the command palette's tests.

import type { Agent, RoomListEntry } from "../../core/dashboardRules";

export function roomEntry(
  id: string,
  name: string,
  kind: Record<string, unknown> | null = null,
  at?: number,
): RoomListEntry {
  const entry: RoomListEntry = {
    room_id: id,
    name,
    kind,
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
  };
  if (at !== undefined) entry.last_activity_at = at;
  return entry;
}

export function agentRecord(id: string, name: string, type = "agent"): Agent {
  return {
    agent_id: id,
    name,
    username: null,
    agent_type: type,
    key_id: null,
    created_at: "",
    revoked_at: null,
    avatar: null,
  };
}
