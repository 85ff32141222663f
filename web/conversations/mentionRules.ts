// The composer's mention rules: the mention at the caret, the ranking of the
// picker's options and the text after a pick. Pure rules.

export const MAX_MENTION_OPTIONS = 20;

export interface MentionAtCaret {
  /** Position of the at sign. */
  start: number;
  query: string;
}

const HANDLE_CHAR = /[\p{L}\p{N}_-]/u;
const OPENERS = new Set(["(", "[", "{", '"', "'", "“", "‘"]);

/** The mention being typed at the caret, or null. */
export function mentionAtCaret(text: string, caret: number): MentionAtCaret | null {
  let at = caret;
  while (at > 0 && HANDLE_CHAR.test(text[at - 1]!)) at--;
  const sign = at - 1;
  if (sign < 0 || text[sign] !== "@") return null;
  const before = sign === 0 ? "" : text[sign - 1]!;
  if (before !== "" && !/\s/.test(before) && !OPENERS.has(before)) return null;
  return { start: sign, query: text.slice(at, caret) };
}

/** The lower-cased pieces of a name, split at white space, "_", "." and "-". */
export function nameWords(name: string): string[] {
  return name
    .toLowerCase()
    .split(/[\s_.-]+/)
    .filter((w) => w !== "");
}

/** 0 exact, 1 prefix, 2 a word's prefix, 3 contains (or empty query), null no match. */
export function mentionRank(
  handle: string,
  words: readonly string[],
  query: string,
): number | null {
  const q = query.toLowerCase();
  if (q === "") return 3;
  const h = handle.toLowerCase();
  if (h === q) return 0;
  if (h.startsWith(q)) return 1;
  if (words.some((w) => w.startsWith(q))) return 2;
  if (h.includes(q)) return 3;
  return null;
}

export interface MentionCandidate<T> {
  handle: string;
  words: readonly string[];
  /** 0 people and agents, 1 skill sets, 2 "here". */
  group: number;
  label: string;
  value: T;
}

/** Ranked candidates, first 20; "here" goes last on an empty query. */
export function rankMentions<T>(
  candidates: readonly MentionCandidate<T>[],
  query: string,
): MentionCandidate<T>[] {
  const ranked: { c: MentionCandidate<T>; rank: number }[] = [];
  for (const c of candidates) {
    let rank = mentionRank(c.handle, c.words, query);
    if (rank === null) continue;
    if (c.group === 2 && query === "") rank = 4;
    ranked.push({ c, rank });
  }
  ranked.sort(
    (a, b) => a.rank - b.rank || a.c.group - b.c.group || a.c.label.localeCompare(b.c.label),
  );
  return ranked.slice(0, MAX_MENTION_OPTIONS).map((r) => r.c);
}

/** The text and caret after picking `handle` for the mention ending at `caret`. */
export function insertMention(
  text: string,
  mention: MentionAtCaret,
  caret: number,
  handle: string,
): { text: string; caret: number } {
  const after = text.slice(caret);
  const blank = after.startsWith(" ") ? "" : " ";
  const inserted = `@${handle}${blank}`;
  const next = text.slice(0, mention.start) + inserted + after;
  return { text: next, caret: mention.start + inserted.length + (blank === "" ? 1 : 0) };
}
