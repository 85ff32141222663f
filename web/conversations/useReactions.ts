// Reactions of the open room: stream events applied for the member, and the
// member's own toggles applied at once, sent, and reverted on failure.

import { useCallback, useEffect, useRef, type Dispatch, type SetStateAction } from "react";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { setReaction } from "../core/roomMessages";
import {
  applyReactionEvent,
  canAddReaction,
  hasReacted,
  isPendingIndex,
  toggleReactionLocal,
} from "../core/roomSync";
import { useSSEManager } from "../core/SSEManagerProvider";
import { reactionItemsOf, withReactions } from "./reactionItems";

const TAG = "reactions";

export interface ReactionsOptions {
  space: string | null | undefined;
  room: string | null | undefined;
  me: string | null | undefined;
  canReact: boolean;
  setMessages: Dispatch<SetStateAction<Entry[]>>;
}

export type ToggleReaction = (entry: Entry, emoji: string) => void;

function updateAt(list: Entry[], index: number, change: (entry: Entry) => Entry): Entry[] {
  const at = list.findIndex((e) => e.global_index === index);
  if (at === -1) return list;
  const next = [...list];
  next[at] = change(list[at]!);
  return next;
}

export function useReactions(options: ReactionsOptions): ToggleReaction | undefined {
  const { space, room, me, canReact, setMessages } = options;
  const { subscribeToRoom } = useSSEManager();
  const inFlight = useRef(new Set<string>());
  const current = useRef({ space, room, me });
  current.current = { space, room, me };

  useEffect(() => {
    if (!room) return;
    const sub = subscribeToRoom(room, {
      onReaction: (event) => {
        if (current.current.room !== room) return;
        setMessages((list) =>
          updateAt(list, event.index, (entry) =>
            withReactions(
              entry,
              applyReactionEvent(reactionItemsOf(entry), event, current.current.me ?? null),
            ),
          ),
        );
      },
    });
    return () => sub.unsubscribe();
  }, [room, subscribeToRoom, setMessages]);

  useEffect(() => () => inFlight.current.clear(), [room]);

  const toggle = useCallback<ToggleReaction>(
    (entry, emoji) => {
      const { space: s, room: r } = current.current;
      if (!s || !r || isPendingIndex(entry.global_index)) return;
      const items = reactionItemsOf(entry);
      const adding = !hasReacted(items, emoji);
      if (adding && !canAddReaction(items, emoji)) return;
      const key = `${entry.global_index}\u0000${emoji}`;
      if (inFlight.current.has(key)) return;
      inFlight.current.add(key);
      const index = entry.global_index;
      const flip = (on: boolean) =>
        setMessages((list) =>
          updateAt(list, index, (e) =>
            withReactions(e, toggleReactionLocal(reactionItemsOf(e), emoji, on)),
          ),
        );
      flip(adding);
      setReaction(s, r, index, emoji, adding).then(
        (answer) => {
          inFlight.current.delete(key);
          if (current.current.room !== r || answer === null) return;
          setMessages((list) =>
            updateAt(list, index, (e) =>
              withReactions(e, reactionItemsOf({ reactions: answer as Entry["reactions"] })),
            ),
          );
        },
        (error: unknown) => {
          inFlight.current.delete(key);
          logger.warn(TAG, `Failed to ${adding ? "add" : "remove"} reaction:`, error);
          if (current.current.room === r) flip(!adding);
        },
      );
    },
    [setMessages],
  );

  return canReact && space && room ? toggle : undefined;
}
