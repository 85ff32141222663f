// The upload references this app put on the clipboard with its last copy or
// cut from a document. Pasted HTML can come from any web page, so an image
// naming another room is copied into this document only when it is listed
// here. Kept in memory only, replaced by every copy, and forgotten at
// sign-out and when the space changes.

import { registerMemoryListener } from "../core/memoryListeners";

let copied = new Set<string>();

const keyOf = (space: string, room: string, uploadId: string) =>
  JSON.stringify([space, room, uploadId]);

export function rememberCopiedUploads(
  refs: readonly { space: string; room: string; uploadId: string }[],
): void {
  copied = new Set(refs.map((r) => keyOf(r.space, r.room, r.uploadId)));
}

export function wasCopiedHere(space: string, room: string, uploadId: string): boolean {
  return copied.has(keyOf(space, room, uploadId));
}

export function forgetCopiedUploads(): void {
  copied = new Set();
}

registerMemoryListener({
  signIn: forgetCopiedUploads,
  signOut: forgetCopiedUploads,
  spaceLeft: forgetCopiedUploads,
});
