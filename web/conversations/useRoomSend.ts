// The room screen's send: trims the text, applies the task rule and the
// implicit target, keeps the timeline at its end, and owns the reply target
// (given back when the send fails, unless another one was chosen meanwhile).

import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { useAuthState } from "../core/AuthProvider";
import type { Entry, FileRef } from "../core/entry";
import type { MentionDirectory } from "../core/mentions";
import { planRoomSend, type TaskOwner } from "./roomSendRules";
import type { SendMessage } from "./useSendMessage";

export interface RoomSendOptions {
  space: string | null | undefined;
  room: string | null | undefined;
  /** The room's `kind` (its `type` and the kind's own fields). */
  kind: Record<string, unknown> | null | undefined;
  mentionDirectory: MentionDirectory;
  /** The implicit target the controller computed (never one in direct messages). */
  implicitTarget: string | null;
  send: SendMessage;
  /** The typing hook's `clear`. */
  clearTyping: () => void;
  stickToBottomRef: MutableRefObject<boolean>;
  /** Scrolls the timeline to its end. */
  scrollToEnd?: () => void;
}

export interface RoomSend {
  /** Resolves false when the post failed. */
  sendRoomMessage: (
    text: string,
    files?: readonly FileRef[],
    implicit?: boolean,
  ) => Promise<boolean>;
  replyTarget: Entry | null;
  setReplyTarget: (entry: Entry | null) => void;
  /** Puts the task owner's handle first; on when the screen opens. */
  autoMention: boolean;
  setAutoMention: (on: boolean) => void;
  /** The task's owner, when the room is a task that has one. */
  taskOwner: TaskOwner | null;
}

/** The owner of a task room, with the handle it is mentioned by. */
export function taskOwnerOf(
  kind: Record<string, unknown> | null | undefined,
  directory: MentionDirectory,
): TaskOwner | null {
  if (kind?.type !== "task") return null;
  const owner = kind.owner;
  if (typeof owner !== "string" || owner === "") return null;
  return { id: owner, handle: directory.byId.get(owner) ?? owner };
}

export function useRoomSend(options: RoomSendOptions): RoomSend {
  const { token } = useAuthState();
  const [replyTarget, setReplyTargetState] = useState<Entry | null>(null);
  const replyRef = useRef<Entry | null>(null);
  const [autoMention, setAutoMention] = useState(true);
  const taskOwner = taskOwnerOf(options.kind, options.mentionDirectory);
  const latest = useRef({ ...options, token, autoMention, taskOwner });
  latest.current = { ...options, token, autoMention, taskOwner };

  const setReplyTarget = useCallback((entry: Entry | null) => {
    replyRef.current = entry;
    setReplyTargetState(entry);
  }, []);

  const sendRoomMessage = useCallback(
    async (text: string, files: readonly FileRef[] = [], implicit = true) => {
      const o = latest.current;
      if (!o.token || !o.space || !o.room) return false;
      const plan = planRoomSend({
        text,
        fileCount: files.length,
        taskOwner: o.taskOwner,
        autoMention: o.autoMention,
        implicitTarget: o.implicitTarget,
        implicit,
      });
      if (!plan) return true;
      o.stickToBottomRef.current = true;
      o.clearTyping();
      const reply = replyRef.current;
      setReplyTarget(null);
      const sent = o.send(plan.text, plan.mentions, files, { replyTo: reply?.global_index });
      requestAnimationFrame(() => {
        o.stickToBottomRef.current = true;
        o.scrollToEnd?.();
      });
      const ok = await sent;
      if (!ok && reply && replyRef.current === null) setReplyTarget(reply);
      return ok;
    },
    [setReplyTarget],
  );

  return { sendRoomMessage, replyTarget, setReplyTarget, autoMention, setAutoMention, taskOwner };
}
