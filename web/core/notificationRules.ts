// The rules behind mention notifications and the window title count: when a
// live entry notifies, what its notification says, and how the title shows
// the unread total. Pure: the stores and services around them do the I/O.

/** What the dashboard store knows about a live entry when it asks whether to notify. */
export interface NotifyFacts {
  sender: string;
  myAgentId: string | null;
  mentions: readonly string[] | null | undefined;
  system: boolean;
  /** The member has the entry's room open in front of them. */
  watching: boolean;
  muted: boolean;
  blocked: boolean;
  roomsLoaded: boolean;
  /** The entry was seen before (a replay after a reconnect). */
  replayed: boolean;
}

/** A notification for an entry that mentions me (or "here"), unless anything rules it out. */
export function shouldNotify(facts: NotifyFacts): boolean {
  const { myAgentId } = facts;
  if (facts.system || !myAgentId || facts.sender === myAgentId) return false;
  if (facts.watching || facts.muted || facts.blocked || !facts.roomsLoaded || facts.replayed)
    return false;
  const mentions = facts.mentions ?? [];
  return mentions.includes(myAgentId) || mentions.includes("here");
}

/** "<sender> in <room name>" (the sender alone without a room), then " (+<more> more)". */
export function notificationBody(
  sender: string,
  roomName: string | undefined,
  more: number,
): string {
  const body = roomName ? `${sender} in ${roomName}` : sender;
  return more > 0 ? `${body} (+${more} more)` : body;
}

const COUNT_PREFIX = /^\(\d+\+?\)\s*/;

/** The window title with the count in parentheses before it ("99+" above 99); 0 removes it. */
export function titleWithCount(title: string, count: number): string {
  const bare = title.replace(COUNT_PREFIX, "");
  if (count <= 0) return bare;
  return `(${count > 99 ? "99+" : count}) ${bare}`;
}
