// Sending a message optimistically: the pending entry shows at once and is
// reconciled with the server's copy by the post's answer, by the stream's
// entry with the same message id, or by a recovery read 30 s later when the
// answer carried no index.

import {
  useCallback,
  useRef,
  type Dispatch,
  type MutableRefObject,
  type SetStateAction,
} from "react";
import { useAuthState } from "../core/AuthProvider";
import { buildParts } from "../core/attachmentRules";
import type { Entry, FileRef, Part } from "../core/entry";
import { logger } from "../core/logger";
import { listMessages, postRoomMessage, type MessageBody } from "../core/roomMessages";
import {
  confirmPending,
  indexOfGlobalIndex,
  insertEntrySorted,
  isPendingIndex,
} from "../core/roomSync";
import { readPageEntries } from "./timelineMerge";

export const SEND_RECOVERY_MS = 30000;
export const RECOVERY_PAGE = 20;
export const NEWEST_BEFORE_INDEX = Number.MAX_SAFE_INTEGER;

const TAG = "send";

export type RecoveryTimers = Map<string, ReturnType<typeof setTimeout>>;

export interface SendMessageOptions {
  space: string | null | undefined;
  room: string | null | undefined;
  agentId: string | null | undefined;
  setMessages: Dispatch<SetStateAction<Entry[]>>;
  messagesRef: MutableRefObject<Entry[]>;
  pendingMessageTimeouts: MutableRefObject<RecoveryTimers>;
  activeRoomRef: MutableRefObject<string | null | undefined>;
  /** The pending index for a send time in ms; the send time itself by default. */
  optimisticIndex?: (sendTimeMs: number) => number;
}

export interface SendOptions {
  /** The `global_index` of the entry replied to. */
  replyTo?: number | null;
}

export type SendMessage = (
  text: string,
  mentions: readonly string[],
  files?: readonly FileRef[],
  options?: SendOptions,
) => Promise<boolean>;

const messageIdOf = (entry: Entry): unknown => entry.payload?.message_id;

export function useSendMessage(options: SendMessageOptions): SendMessage {
  const { token } = useAuthState();
  const latest = useRef({ ...options, token });
  latest.current = { ...options, token };

  return useCallback(async (text, mentions, files = [], sendOptions = {}) => {
    const {
      token: t,
      space,
      room,
      agentId,
      setMessages,
      messagesRef,
      pendingMessageTimeouts,
      activeRoomRef,
      optimisticIndex,
    } = latest.current;
    if (!t || !space || !room) return false;
    const parts = buildParts(text, files) as Part[];
    if (parts.length === 0) return false;

    const now = Date.now();
    const messageId = crypto.randomUUID();
    const replyTo = sendOptions.replyTo;
    const replying = typeof replyTo === "number" && Number.isFinite(replyTo);
    const pending: Entry = {
      global_index: optimisticIndex ? optimisticIndex(now) : now,
      sender: agentId ?? "",
      timestamp_ms: now,
      payload: {
        type: "message",
        message_id: messageId,
        parts,
        mentions: [...mentions],
        ...(replying ? { reply_to: replyTo } : {}),
      },
    };
    setMessages((list) =>
      list.some((e) => messageIdOf(e) === messageId && !isPendingIndex(e.global_index))
        ? list
        : insertEntrySorted(list, pending),
    );

    const body: MessageBody = { message_id: messageId, parts, mentions: [...mentions] };
    if (replying) body.reply_to = replyTo;
    let answer: unknown;
    try {
      answer = await postRoomMessage(space, room, body);
    } catch (error) {
      logger.error(TAG, "Failed to send message:", error);
      setMessages((list) => {
        const next = list.filter(
          (e) => !(messageIdOf(e) === messageId && isPendingIndex(e.global_index)),
        );
        return next.length === list.length ? list : next;
      });
      return false;
    }

    const index = (answer as { global_index?: unknown } | null)?.global_index;
    if (typeof index === "number" && Number.isFinite(index) && !isPendingIndex(index)) {
      if (activeRoomRef.current === room)
        setMessages((list) => confirmPending(list, messageId, index));
      return true;
    }

    // No usable index: the newest page is read later to find the message.
    const timers = pendingMessageTimeouts.current;
    const timer = setTimeout(() => {
      timers.delete(messageId);
      if (activeRoomRef.current !== room) return;
      const waiting = messagesRef.current.some(
        (e) => messageIdOf(e) === messageId && isPendingIndex(e.global_index),
      );
      if (!waiting) return;
      listMessages(space, room, { limit: RECOVERY_PAGE, before_index: NEWEST_BEFORE_INDEX }).then(
        (page) => {
          if (activeRoomRef.current !== room) return;
          const found = readPageEntries(page.entries).find((e) => messageIdOf(e) === messageId);
          if (!found) return;
          setMessages((list) => {
            const rest = list.filter((e) => messageIdOf(e) !== messageId);
            return indexOfGlobalIndex(rest, found.global_index) !== -1
              ? rest
              : insertEntrySorted(rest, found);
          });
        },
        (error: unknown) => logger.warn(TAG, "Recovery fetch failed:", error),
      );
    }, SEND_RECOVERY_MS);
    timers.set(messageId, timer);
    return true;
  }, []) as SendMessage;
}
