// Content shared to the app from another app of the Android wrapper: the
// reader of the wrapper's form, and the hand-off that waits for the chosen
// room's composer to take it once.

import { logger } from "../core/logger";

const TAG = "share";

export interface PendingShare {
  text: string;
  files: File[];
  /** Files the wrapper or the reader left out. */
  skipped: number;
}

function decodeBase64(data: string): Uint8Array | null {
  try {
    const binary = atob(data);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  } catch {
    return null;
  }
}

/** Reads the wrapper's JSON form of a share; nothing for an empty or unreadable one. */
export function parseShare(raw: unknown): PendingShare | null {
  if (typeof raw !== "string" || raw === "") return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    logger.warn(TAG, "Unreadable share from the app shell");
    return null;
  }
  const form = (typeof value === "object" && value !== null ? value : {}) as Record<
    string,
    unknown
  >;
  const text = typeof form.text === "string" ? form.text : "";
  let skipped = typeof form.skipped === "number" && form.skipped > 0 ? Math.floor(form.skipped) : 0;
  const files: File[] = [];
  if (Array.isArray(form.files)) {
    for (const entry of form.files as Record<string, unknown>[]) {
      const data = entry && typeof entry === "object" ? entry.data : undefined;
      if (typeof data !== "string") {
        skipped += 1;
        continue;
      }
      const bytes = decodeBase64(data);
      if (bytes === null) {
        logger.warn(TAG, "Skipped a shared file that was not base64");
        skipped += 1;
        continue;
      }
      const name = typeof entry.name === "string" && entry.name !== "" ? entry.name : "shared";
      const type = typeof entry.type === "string" ? entry.type : "";
      files.push(new File([bytes as BlobPart], name, { type }));
    }
  }
  if (text.trim() === "" && files.length === 0 && skipped === 0) return null;
  return { text, files, skipped };
}

let pending: { room: string; share: PendingShare } | null = null;
const listeners = new Set<() => void>();

/** Hands a share to a room, replacing any earlier one, and tells the listeners. */
export function handShareToRoom(room: string, share: PendingShare): void {
  pending = { room, share };
  for (const listener of [...listeners]) listener();
}

export function subscribePendingShare(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The share waiting for `room`, taken once. */
export function takePendingShare(room: string): PendingShare | null {
  if (room === "" || pending?.room !== room) return null;
  const { share } = pending;
  pending = null;
  return share;
}
