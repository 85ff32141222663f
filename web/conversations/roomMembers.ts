// The members of a room as its details carry them, and whether the member
// belongs. Records are read defensively; a missing role is "member".

export interface RoomMember {
  agent_id: string;
  role: string;
}

/** The details' `members`, malformed items dropped. */
export function readRoomMembers(details: unknown): RoomMember[] {
  const list =
    details && typeof details === "object" ? (details as { members?: unknown }).members : null;
  if (!Array.isArray(list)) return [];
  return list.flatMap((m) =>
    m && typeof m === "object" && typeof (m as RoomMember).agent_id === "string"
      ? [
          {
            agent_id: (m as RoomMember).agent_id,
            role: typeof (m as RoomMember).role === "string" ? (m as RoomMember).role : "member",
          },
        ]
      : [],
  );
}

/**
 * Whether the member is in the room: the details' `meta.is_member` when it is
 * a boolean, else whether the member is in the details' `members` list, else
 * true (details that say nothing about membership).
 */
export function isRoomMember(details: unknown, me: string | null | undefined): boolean {
  if (!details || typeof details !== "object") return true;
  const meta = (details as { meta?: unknown }).meta;
  const flag =
    meta && typeof meta === "object" ? (meta as { is_member?: unknown }).is_member : undefined;
  if (typeof flag === "boolean") return flag;
  if (!Array.isArray((details as { members?: unknown }).members)) return true;
  return !!me && readRoomMembers(details).some((m) => m.agent_id === me);
}

/** Reacting is for members whose room role is not "readonly". */
export function mayReact(
  members: readonly RoomMember[],
  me: string | null | undefined,
  member: boolean,
): boolean {
  if (!member || !me) return false;
  return members.find((m) => m.agent_id === me)?.role !== "readonly";
}
