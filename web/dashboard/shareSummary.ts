// The words of the "Share to" sheet for a share. Pure rules.

import type { PendingShare } from "./shareTarget";

/** "text", "1 image" or "<n> images", joined by " and "; empty when nothing is left to share. */
export function shareParts(share: Pick<PendingShare, "text" | "files">): string {
  const parts: string[] = [];
  if (share.text.trim() !== "") parts.push("text");
  const n = share.files.length;
  if (n > 0) parts.push(n === 1 ? "1 image" : `${n} images`);
  return parts.join(" and ");
}

/** The summary line: the parts, and the trimmed text after a colon when there is text. */
export function shareSummary(share: Pick<PendingShare, "text" | "files">): string | null {
  const parts = shareParts(share);
  if (parts === "") return null;
  const text = share.text.trim();
  return text === "" ? parts : `${parts}: ${text}`;
}

/** The note on files left out, or null when none were. */
export function skippedNote(share: PendingShare): string | null {
  if (share.skipped <= 0) return null;
  const note =
    share.skipped === 1 ? "1 file too large to share" : `${share.skipped} files too large to share`;
  return shareParts(share) === "" ? `${note}. Files can be up to 10 MB.` : note;
}

/** Rows whose name holds the trimmed, lower-cased query. */
export function filterShareRows<R extends { name: string }>(
  rows: readonly R[],
  query: string,
): R[] {
  const q = query.trim().toLowerCase();
  return q === "" ? [...rows] : rows.filter((row) => row.name.toLowerCase().includes(q));
}
