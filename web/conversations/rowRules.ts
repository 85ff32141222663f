// What a timeline row derives from its entry and its neighbours: the space
// above it, the quote of a reply, the typing sentence, moderation rights and
// the key under which a blocked sender's message is revealed.

import { isValidUsername } from "../core/account";
import { fileParts, type EntryWithParts } from "../core/attachmentRules";
import type { Entry } from "../core/entry";
import { isPendingIndex } from "../core/roomSync";
import { isGroupedWith } from "./messagePartsRules";
import { entryText, toPlainText } from "./plainText";

export type RowGap = "turn" | "same" | "notice";

/** Phone layout only: the top space of a row by its gap kind. */
export const ROW_GAP_CLASSES: Record<RowGap, string> = {
  turn: "pt-3",
  same: "pt-0.5",
  notice: "pt-1",
};

export const QUOTE_CHARS = 120;
export const TYPING_AVATARS = 3;

const isSystem = (entry: Pick<Entry, "sender" | "payload">): boolean =>
  entry.sender === "system" || entry.payload?.type === "system";

export function sameLocalDay(a: number, b: number): boolean {
  const x = new Date(a);
  const y = new Date(b);
  return (
    x.getFullYear() === y.getFullYear() &&
    x.getMonth() === y.getMonth() &&
    x.getDate() === y.getDate()
  );
}

/** The gap kind between an entry and the one before it. */
export function gapKind(
  entry: Pick<Entry, "sender" | "payload" | "timestamp_ms">,
  previous: Pick<Entry, "sender" | "payload" | "timestamp_ms"> | null | undefined,
  unreadDividerHere = false,
): RowGap {
  if (!previous || unreadDividerHere) return "turn";
  if (!sameLocalDay(entry.timestamp_ms, previous.timestamp_ms)) return "turn";
  const here = isSystem(entry);
  const before = isSystem(previous);
  if (here || before) return here && before ? "notice" : "turn";
  return isGroupedWith(entry, previous) ? "same" : "turn";
}

/** A reply's quote line: plain text cut at 120 code points, else the files, else "Message". */
export function quoteText(entry: Pick<Entry, "payload">): string {
  const plain = toPlainText(entryText(entry as EntryWithParts))
    .replace(/\s+/g, " ")
    .trim();
  if (plain !== "") {
    const points = Array.from(plain);
    if (points.length <= QUOTE_CHARS) return plain;
    return `${points.slice(0, QUOTE_CHARS).join("").trimEnd()}…`;
  }
  const files = fileParts(entry as EntryWithParts);
  if (files.length === 1) return files[0]!.name;
  if (files.length > 1) return `${files.length} files`;
  return "Message";
}

/** "<A> is typing", "<A> and <B> are typing", "<A> and <n> others are replying". */
export function typingSentence(typers: readonly { name: string; agent: boolean }[]): string {
  if (typers.length === 0) return "";
  const verb = typers.every((t) => t.agent) ? "replying" : "typing";
  const first = typers[0]!.name;
  if (typers.length === 1) return `${first} is ${verb}`;
  if (typers.length === 2) return `${first} and ${typers[1]!.name} are ${verb}`;
  return `${first} and ${typers.length - 1} others are ${verb}`;
}

export interface ModerationRights {
  report: boolean;
  block: boolean;
}

/** Who may report or block the sender of an entry. */
export function moderationRights(
  entry: Pick<Entry, "sender" | "global_index">,
  me: string | null | undefined,
  whatsAppCustomer: boolean,
): ModerationRights {
  const report =
    entry.sender !== "system" && entry.sender !== me && !isPendingIndex(entry.global_index);
  const block = report && !whatsAppCustomer && isValidUsername(entry.sender);
  return { report, block };
}

/** The key a blocked sender's message is revealed under. */
export function revealKey(entry: Pick<Entry, "sender" | "global_index" | "payload">): string {
  return entry.payload?.message_id ?? `${entry.sender}:${entry.global_index}`;
}

/** "1 reply", "<n> replies". */
export function replyCountText(n: number): string {
  return n === 1 ? "1 reply" : `${n} replies`;
}

/** "1 new message", "<n> new messages". */
export function newMessagesText(n: number): string {
  return n === 1 ? "1 new message" : `${n} new messages`;
}

/** The day divider's text: weekday, month and day, in long form. */
export function dayDividerText(ms: number): string {
  return new Date(ms).toLocaleDateString("en-US", {
    weekday: "long",
    month: "long",
    day: "numeric",
  });
}
