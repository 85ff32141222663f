// Where the unread part of a room begins, settled once per visit from the
// room list's unread count at entry.

import { useRef } from "react";
import type { Entry } from "../core/entry";
import { firstUnreadOf } from "./timelineRules";

export interface UnreadMarkerOptions {
  room: string | null | undefined;
  loading: boolean;
  messages: readonly Entry[];
  /** The room list's `unread_count` when the room was entered. */
  unreadCountAtEntry: number;
  aroundTarget: boolean;
  me: string | null | undefined;
}

interface Marker {
  room: string | null | undefined;
  count: number;
  seenAtEntry: readonly Entry[];
  aroundTarget: boolean;
  firstUnread: number | null;
  settled: boolean;
}

export function useUnreadMarker(options: UnreadMarkerOptions): {
  firstUnread: number | null;
  count: number;
} {
  const { room, loading, messages } = options;
  const ref = useRef<Marker | null>(null);
  if (!ref.current || ref.current.room !== room) {
    ref.current = {
      room,
      count: Math.max(0, options.unreadCountAtEntry),
      seenAtEntry: messages,
      aroundTarget: options.aroundTarget,
      firstUnread: null,
      settled: false,
    };
  }
  const m = ref.current;
  if (!m.settled && !loading && messages !== m.seenAtEntry && messages.length > 0) {
    m.settled = true;
    m.firstUnread = firstUnreadOf(messages, m.count, options.me, m.aroundTarget);
  }
  return { firstUnread: m.firstUnread, count: m.count };
}
