// What the room screen sends for a composed message: the trimmed text with
// the task owner's handle put first when the task rule asks for it, and the
// mentions (the names written, else the implicit target).

import { extractMentions } from "../core/mentions";
import { withImplicitTarget } from "./implicitTarget";

export interface TaskOwner {
  /** The owner's mention handle (the username, else the id). */
  handle: string;
  id: string;
}

/**
 * The text with "@<handle> " in front unless it already names the owner by
 * handle or by id (as a whole name, so "@alice2" does not name "alice").
 */
export function withOwnerMention(text: string, owner: TaskOwner): string {
  const names = extractMentions(text);
  if (names.includes(owner.handle) || names.includes(owner.id)) return text;
  return text === "" ? `@${owner.handle}` : `@${owner.handle} ${text}`;
}

export interface RoomSendInput {
  text: string;
  fileCount: number;
  /** The task's owner when the room is a task that has one. */
  taskOwner: TaskOwner | null;
  autoMention: boolean;
  /** The implicit target, or null; used only when `implicit` is set. */
  implicitTarget: string | null;
  implicit: boolean;
}

export interface RoomSendPlan {
  text: string;
  mentions: string[];
}

/** The text and mentions to send, or null when there is nothing to send. */
export function planRoomSend(input: RoomSendInput): RoomSendPlan | null {
  let text = input.text.trim();
  if (text === "" && input.fileCount === 0) return null;
  if (input.taskOwner && input.autoMention) text = withOwnerMention(text, input.taskOwner);
  const mentions = withImplicitTarget(
    extractMentions(text),
    input.implicit ? input.implicitTarget : null,
  );
  return { text, mentions };
}
