// The files waiting to go with the next message of a room: they upload at
// once, live in the composer store under the space and room (so they
// survive leaving the room), and are taken as file references on send.

import { useCallback, useSyncExternalStore } from "react";
import {
  checkAttachment,
  isImageType,
  MAX_ATTACHMENTS,
  normaliseFileType,
} from "../core/attachmentRules";
import {
  getPendingAttachments,
  setPendingAttachments,
  subscribePendingAttachments,
  uploadControllers,
  type ComposerItem,
} from "../core/composerStore";
import type { FileRef } from "../core/entry";
import { logger } from "../core/logger";
import { uploadAttachment } from "../core/uploads";

export type AttachmentStatus = "uploading" | "ready" | "error";

export interface AttachmentDraft extends ComposerItem {
  key: string;
  file: File;
  previewUrl: string;
  status: AttachmentStatus;
  ref?: FileRef;
  error?: string;
}

export interface AttachmentDrafts {
  items: readonly AttachmentDraft[];
  add: (files: readonly File[]) => string | null;
  remove: (key: string) => void;
  retry: (key: string) => void;
  take: () => { refs: FileRef[]; items: AttachmentDraft[] };
  /** Puts sent items back as ready ones (a failed send). */
  restore: (items: readonly AttachmentDraft[]) => void;
  uploading: boolean;
  failed: boolean;
}

const EMPTY: readonly AttachmentDraft[] = Object.freeze([]);

export const attachmentsKey = (space: string, room: string) => `${space}\u0000${room}`;

function read(key: string | null): readonly AttachmentDraft[] {
  return key ? (getPendingAttachments(key) as readonly AttachmentDraft[]) : EMPTY;
}

function update(
  key: string,
  change: (list: readonly AttachmentDraft[]) => readonly AttachmentDraft[],
) {
  setPendingAttachments(key, change(read(key)));
}

function start(space: string, room: string, storeKey: string, item: AttachmentDraft): void {
  const controller = new AbortController();
  uploadControllers.set(item.key, controller);
  uploadAttachment(space, room, item.file, controller.signal).then(
    (ref) => {
      if (controller.signal.aborted) return;
      uploadControllers.delete(item.key);
      update(storeKey, (list) =>
        list.map((i) =>
          i.key === item.key ? { ...i, status: "ready", ref, error: undefined } : i,
        ),
      );
    },
    (error: unknown) => {
      if (controller.signal.aborted) return;
      uploadControllers.delete(item.key);
      logger.warn("upload", "Attachment upload failed:", error);
      const message = error instanceof Error && error.message ? error.message : "Upload failed";
      update(storeKey, (list) =>
        list.map((i) => (i.key === item.key ? { ...i, status: "error", error: message } : i)),
      );
    },
  );
}

export function useAttachmentDrafts(
  space: string | null | undefined,
  room: string | null | undefined,
): AttachmentDrafts {
  const key = space && room ? attachmentsKey(space, room) : null;
  const items = useSyncExternalStore(
    subscribePendingAttachments,
    () => read(key),
    () => read(key),
  );

  const add = useCallback(
    (files: readonly File[]): string | null => {
      if (!space || !room || !key) return "Files can only be attached in a channel";
      let result: string | null = null;
      const added: AttachmentDraft[] = [];
      let used = read(key).length;
      for (const original of files) {
        if (used >= MAX_ATTACHMENTS) {
          result = `Up to ${MAX_ATTACHMENTS} files per message`;
          break;
        }
        const file = normaliseFileType(original);
        const refusal = checkAttachment(file);
        if (refusal) {
          result = refusal;
          continue;
        }
        used += 1;
        const itemKey = crypto.randomUUID();
        added.push({
          id: itemKey,
          key: itemKey,
          file,
          previewUrl: isImageType(file.type) ? URL.createObjectURL(file) : "",
          status: "uploading",
        });
      }
      if (added.length > 0) {
        update(key, (list) => [...list, ...added]);
        for (const item of added) start(space, room, key, item);
      }
      return result;
    },
    [space, room, key],
  );

  const remove = useCallback(
    (itemKey: string) => {
      if (!key) return;
      uploadControllers.get(itemKey)?.abort();
      uploadControllers.delete(itemKey);
      const item = read(key).find((i) => i.key === itemKey);
      if (item?.previewUrl) URL.revokeObjectURL(item.previewUrl);
      update(key, (list) => list.filter((i) => i.key !== itemKey));
    },
    [key],
  );

  const retry = useCallback(
    (itemKey: string) => {
      if (!key || !space || !room) return;
      const item = read(key).find((i) => i.key === itemKey);
      if (!item || item.status !== "error") return;
      const next: AttachmentDraft = { ...item, status: "uploading", error: undefined };
      update(key, (list) => list.map((i) => (i.key === itemKey ? next : i)));
      start(space, room, key, next);
    },
    [key, space, room],
  );

  const take = useCallback(() => {
    if (!key) return { refs: [], items: [] };
    const list = read(key);
    for (const item of list) {
      if (item.status !== "ready") {
        uploadControllers.get(item.key)?.abort();
        uploadControllers.delete(item.key);
      }
    }
    const ready = list.filter((i) => i.status === "ready" && i.ref);
    setPendingAttachments(key, []);
    return { refs: ready.map((i) => i.ref!), items: ready };
  }, [key]);

  const restore = useCallback(
    (back: readonly AttachmentDraft[]) => {
      if (!key || back.length === 0) return;
      update(key, (list) => [...back, ...list].slice(0, MAX_ATTACHMENTS));
    },
    [key],
  );

  return {
    items,
    add,
    remove,
    retry,
    take,
    restore,
    uploading: items.some((i) => i.status === "uploading"),
    failed: items.some((i) => i.status === "error"),
  };
}
