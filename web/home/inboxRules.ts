// Which document rooms ask something of the member: a review asked of them,
// or a discussion with unread messages. Pure rules over the room list.

interface DocRoomLike {
  room_id: string;
  kind?: unknown;
  muted?: boolean;
  unread_count?: number;
}

function docKind(room: DocRoomLike): { status?: unknown; reviewers?: unknown } | undefined {
  const kind = room.kind;
  if (typeof kind !== "object" || kind === null) return undefined;
  return (kind as { type?: unknown }).type === "doc" ? (kind as { status?: unknown }) : undefined;
}

/** Document rooms in review whose reviewers include me; none without an id. */
export function docsAwaitingMyReview<R extends DocRoomLike>(
  docRooms: readonly R[],
  myId: string | null | undefined,
): R[] {
  if (!myId) return [];
  return docRooms.filter((room) => {
    const kind = docKind(room);
    return (
      kind?.status === "in_review" && Array.isArray(kind.reviewers) && kind.reviewers.includes(myId)
    );
  });
}

/** Unmuted document rooms with unread messages, leaving out those awaiting my review. */
export function unreadDocDiscussions<R extends DocRoomLike>(
  docRooms: readonly R[],
  awaitingReview: readonly R[],
): R[] {
  const awaiting = new Set(awaitingReview.map((room) => room.room_id));
  return docRooms.filter(
    (room) => !awaiting.has(room.room_id) && room.muted !== true && (room.unread_count ?? 0) > 0,
  );
}
