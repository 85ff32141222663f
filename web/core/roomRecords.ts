// Plain functions over rooms and room list entries that every screen uses:
// kinds, paths, roles, previews, and the badge of one room.

/** What these functions read of a room (an engine `Room` or a room list entry). */
export interface RoomLike {
  room_id?: string;
  id?: string;
  name?: string;
  kind?: Record<string, unknown> | null;
}

export type RoomGroup = "dm" | "task" | "skill" | "skill_set" | "doc" | "log" | "steps" | "group";

const KIND_GROUPS: ReadonlySet<string> = new Set([
  "task",
  "skill",
  "skill_set",
  "doc",
  "log",
  "steps",
]);

const idOf = (room: RoomLike): string => room.room_id ?? room.id ?? "";
const typeOf = (room: RoomLike): unknown => room.kind?.type;
const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const isDm = (room: string): boolean => room.startsWith("dm.");

/** The other member of a direct message. */
export function dmPeer(room: string, me: string | null): string | undefined {
  return room.split(".").find((piece) => piece !== "dm" && piece !== me);
}

export function roomKindOf(room: RoomLike): RoomGroup {
  if (isDm(idOf(room))) return "dm";
  const type = typeOf(room);
  return typeof type === "string" && KIND_GROUPS.has(type) ? (type as RoomGroup) : "group";
}

export function docKindOf(room: RoomLike): Record<string, unknown> | undefined {
  return typeOf(room) === "doc" ? (room.kind ?? undefined) : undefined;
}

export function skillSetKindOf(room: RoomLike): Record<string, unknown> | undefined {
  const kind = room.kind;
  if (!kind) return undefined;
  if (isObject(kind.skill_set)) return kind.skill_set;
  return kind.type === "skill_set" ? kind : undefined;
}

export function marketplaceSourceOf(room: RoomLike): Record<string, unknown> | undefined {
  const source = skillSetKindOf(room)?.source;
  return isObject(source) && source.kind === "marketplace" && typeof source.id === "string"
    ? source
    : undefined;
}

export function roomStatusOf(room: RoomLike): unknown {
  const kind = room.kind;
  if (!kind) return undefined;
  if (kind.status !== undefined) return kind.status;
  return isObject(kind.skill) ? kind.skill.status : undefined;
}

export function roomPath(room: RoomLike): string {
  const id = encodeURIComponent(idOf(room));
  switch (roomKindOf(room)) {
    case "skill":
      return `/dashboard/skills/${id}`;
    case "skill_set":
      return `/dashboard/skill-sets/${id}`;
    case "doc":
      return `/dashboard/documents/${id}`;
    case "log":
      return "/dashboard/logs";
    default:
      return `/dashboard/rooms/${id}`;
  }
}

export const isWhatsAppRoom = (room: RoomLike): boolean => room.kind?.channel === "whatsapp";

export const isReadOnlyWhatsApp = (
  room: RoomLike,
  myRoomRole: string | null | undefined,
): boolean => isWhatsAppRoom(room) && myRoomRole !== "owner";

export function effectiveRoomRole(
  roomRole: string | null | undefined,
  orgRole: string | null | undefined,
  room: string,
): string | null {
  if (!roomRole) return null;
  const ownable = !isDm(room) && !room.startsWith("thread.dm.");
  return ownable && (orgRole === "owner" || orgRole === "admin") ? "owner" : roomRole;
}

export const composerPlaceholder = (room: string, name: string): string =>
  isDm(room) ? `Message ${name}` : `Message #${name}`;

const activityOf = (room: { last_activity_at?: number | null }): number =>
  room.last_activity_at ?? 0;

/** A copy sorted by last activity, newest first. */
export function sortByActivity<R extends { last_activity_at?: number | null }>(
  rooms: readonly R[],
): R[] {
  return [...rooms].sort((a, b) => activityOf(b) - activityOf(a));
}

export function roomBadgeCount(entry: {
  muted: boolean;
  unread_count: number;
  thread_unread_count: number;
}): number {
  return entry.muted ? 0 : entry.unread_count + entry.thread_unread_count;
}

/** A one-line preview of a room's last message for the room list. */
export function lastMessagePreview(
  last: { from: string; text: string },
  me: string | null,
  dm: boolean,
  nameOf: (agentId: string) => string,
): string {
  const text = last.text.replace(/\*\*|__|~~|`+/g, "").replace(/^(#{1,6}|>)\s*/, "");
  if (me !== null && last.from === me) return `You: ${text}`;
  return dm ? text : `${nameOf(last.from)}: ${text}`;
}
