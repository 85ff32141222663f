// The engine's answer shapes: rooms as a member sees them, entries, agents
// and thread records.

import type { AgentRec, EntryRec, RoomRec, World } from "../world";

export function entryView(entry: EntryRec, world: World, room: RoomRec, viewer: string) {
  const agent = world.agent(room.space, entry.sender);
  // WhatsApp customers write from outside the space, under the room's customer id.
  const customer =
    entry.sender === room.kind.customer && typeof room.kind.customer_name === "string"
      ? room.kind.customer_name
      : undefined;
  return {
    global_index: entry.global_index,
    sender: entry.sender,
    timestamp_ms: entry.timestamp_ms,
    payload: entry.payload,
    reactions: reactionsView(entry, viewer),
    sender_kind:
      entry.sender === "system" ? "system" : customer ? "external" : (agent?.agent_type ?? "user"),
    sender_name: entry.sender === "system" ? "System" : (agent?.name ?? customer ?? entry.sender),
  };
}

export function reactionsView(entry: EntryRec, viewer: string) {
  return entry.reactions.map((r) => ({
    emoji: r.emoji,
    count: r.agents.length,
    agents: [...r.agents],
    reacted: r.agents.includes(viewer),
  }));
}

export function agentView(agent: AgentRec) {
  return {
    agent_id: agent.agent_id,
    name: agent.name,
    username: agent.username,
    agent_type: agent.agent_type,
    key_id: agent.key_id,
    created_at: agent.created_at,
    revoked_at: agent.revoked_at,
    skills_policy: agent.skills_policy,
    enforce_mandate: agent.enforce_mandate,
    avatar: agent.avatar,
  };
}

function entryText(entry: EntryRec): string {
  return (entry.payload.parts ?? [])
    .map((p) => p.text ?? "")
    .filter((t) => t !== "")
    .join(" ");
}

function lastMessage(room: RoomRec) {
  for (let i = room.entries.length - 1; i >= 0; i--) {
    const e = room.entries[i]!;
    if (e.payload.type !== "message") continue;
    const parts = e.payload.parts ?? [];
    let text = entryText(e).replace(/\s+/g, " ").trim();
    if (text === "") text = parts.some((p) => p.kind === "file") ? "[file]" : "[data]";
    return {
      index: e.global_index,
      from: e.sender,
      text: [...text].slice(0, 140).join(""),
      at: e.timestamp_ms,
    };
  }
  return null;
}

function lastActivity(room: RoomRec): number {
  const last = room.entries[room.entries.length - 1];
  return last ? last.timestamp_ms : room.created_at_ms;
}

/** Messages of other members after the viewer's read offset. */
export function unreadOf(room: RoomRec, viewer: string): number {
  const offset = room.offsets.get(viewer)?.index ?? -1;
  return room.entries.filter(
    (e) => e.global_index > offset && e.sender !== viewer && e.payload.type === "message",
  ).length;
}

/** A member takes part in a thread when they wrote its anchor or a reply, or were mentioned. */
export function participates(world: World, thread: RoomRec, viewer: string): boolean {
  const parent = thread.parent ? world.rooms.get(thread.parent) : undefined;
  const anchor = parent?.entries.find((e) => e.global_index === thread.anchor);
  if (anchor?.sender === viewer) return true;
  return thread.entries.some(
    (e) => e.sender === viewer || (e.payload.mentions ?? []).includes(viewer),
  );
}

export function threadView(world: World, thread: RoomRec, viewer: string) {
  const replies = thread.entries.filter((e) => e.payload.type === "message");
  const participating = participates(world, thread, viewer);
  return {
    id: thread.id,
    parent_room_id: thread.parent,
    anchor_index: thread.anchor,
    name: thread.name,
    message_count: replies.length,
    last_activity_at: lastActivity(thread),
    participating,
    unread_count: participating ? unreadOf(thread, viewer) : 0,
    meta: { id: thread.id, parent_room_id: thread.parent, anchor_index: thread.anchor },
  };
}

export function roomView(world: World, room: RoomRec, viewer: string, withSteps = true) {
  const threads = world.threadsOf(room);
  let threadUnread = 0;
  let threadActivity: number | null = null;
  for (const t of threads) {
    const view = threadView(world, t, viewer);
    threadUnread += view.unread_count;
    if (threadActivity === null || view.last_activity_at > threadActivity) {
      threadActivity = view.last_activity_at;
    }
  }
  const kind = { ...room.kind };
  if (!withSteps && kind.type === "steps") delete kind.steps;
  const member = world.isMember(room, viewer);
  return {
    id: room.id,
    name: room.name,
    kind,
    status: room.status,
    muted: room.muted.has(viewer),
    is_member: member,
    unread_count: member ? unreadOf(room, viewer) : 0,
    thread_unread_count: threadUnread,
    last_activity_at: lastActivity(room),
    thread_activity_at: threadActivity,
    last_message: lastMessage(room),
    members: room.members.map((m) => ({ ...m })),
    // The details again under `meta`, as the engine wraps them: readers that
    // unwrap the answer find the room's name, kind and status there too.
    meta: {
      ...room.meta,
      id: room.id,
      name: room.name,
      kind,
      status: room.status,
      created_at_ms: room.created_at_ms,
      is_member: member,
      ...(room.kind.type === "doc" ? { is_public: room.public } : {}),
    },
  };
}
