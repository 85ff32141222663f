// The composer's per-room memory: draft texts, pending attachments and the
// running uploads, which survive leaving and re-entering a room until logout
// or a space switch.

export interface ComposerItem {
  id: string;
  /** A local "blob:" preview of an image, revoked when the item is dropped. */
  previewUrl?: string;
  [field: string]: unknown;
}

const drafts = new Map<string, string>();
const pending = new Map<string, readonly ComposerItem[]>();
const listeners = new Set<() => void>();
const EMPTY: readonly ComposerItem[] = Object.freeze([]);

/** Composer item key to the abort controller of its running upload. */
export const uploadControllers = new Map<string, AbortController>();

export function getComposerDraft(key: string | null | undefined): string {
  return key ? (drafts.get(key) ?? "") : "";
}

export function setComposerDraft(key: string, text: string): void {
  if (text === "") drafts.delete(key);
  else drafts.set(key, text);
}

export function getPendingAttachments(key: string): readonly ComposerItem[] {
  return pending.get(key) ?? EMPTY;
}

function tell(): void {
  for (const listener of [...listeners]) listener();
}

export function setPendingAttachments(key: string, list: readonly ComposerItem[]): void {
  if (list.length === 0) pending.delete(key);
  else pending.set(key, list);
  tell();
}

export function subscribePendingAttachments(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function clearComposerState(): void {
  drafts.clear();
  for (const controller of uploadControllers.values()) controller.abort();
  uploadControllers.clear();
  for (const list of pending.values()) {
    for (const item of list) {
      if (item.previewUrl?.startsWith("blob:")) URL.revokeObjectURL(item.previewUrl);
    }
  }
  pending.clear();
  tell();
}
