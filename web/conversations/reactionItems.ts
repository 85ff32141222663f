// An entry's reactions as the reaction rules read them, and back.

import type { Entry, Reaction } from "../core/entry";
import type { ReactionItem } from "../core/roomSync";

/** The entry's reactions with the member's own marked (malformed items dropped). */
export function reactionItemsOf(entry: Pick<Entry, "reactions">): ReactionItem[] {
  const list = Array.isArray(entry.reactions) ? entry.reactions : [];
  return list.flatMap((r) =>
    r && typeof r.emoji === "string" && typeof r.count === "number" && r.count > 0
      ? [{ emoji: r.emoji, count: r.count, reacted: r.reacted === true }]
      : [],
  );
}

/** The entry with these reactions; an empty list is stored as none. */
export function withReactions(entry: Entry, items: readonly ReactionItem[]): Entry {
  const next: Entry = { ...entry };
  if (items.length === 0) delete next.reactions;
  else next.reactions = items.map((i): Reaction => ({ ...i }));
  return next;
}
