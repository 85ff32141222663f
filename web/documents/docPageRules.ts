// The rules of the document page: who may do what, what a version arriving
// from the stream does to an open page, when a save is refused, and the
// texts of the status line, the mentions summary and the breadcrumb.

import { effectiveRoomRole } from "../core/roomRecords";
import type { DocKind } from "./docContentApi";
import type { DocBacklink, DocIndexEntry } from "./documentsApi";

export interface DocRoleInput {
  /** My role in the room's member list; null when I am not in it. */
  roomRole: string | null;
  orgRole: string | null;
  doc: string;
  /** The room read failed: nothing is known of my rights. */
  readFailed: boolean;
}

export interface DocRights {
  role: string | null;
  canEdit: boolean;
  canManage: boolean;
  canDelete: boolean;
}

export function docRights({ roomRole, orgRole, doc, readFailed }: DocRoleInput): DocRights {
  // A failed read grants nothing: the page stays read-only until the read succeeds.
  const role = readFailed ? null : effectiveRoomRole(roomRole, orgRole, doc);
  return {
    role,
    canEdit: role !== null && role !== "readonly",
    canManage: role === "owner" || role === "admin",
    canDelete: role === "owner",
  };
}

export interface LiveVersionInput {
  index: number;
  base: number | null;
  /** A save of mine is running and this entry is mine. */
  myRunningSave: boolean;
  dirty: boolean;
  viewing: boolean;
}

export type LiveVersionAction = "ignore" | "reload" | "notice";

export function liveVersionAction(input: LiveVersionInput): LiveVersionAction {
  const { index, base } = input;
  if (base !== null && index <= base) return "ignore";
  if (input.myRunningSave) return "ignore";
  if (!input.dirty && !input.viewing) return "reload";
  return "notice";
}

export type DocUploadState = "idle" | "uploading" | "failed";

export const SAVE_WAIT_UPLOADS = "Wait for the images to finish uploading, then save.";
export const SAVE_FAILED_UPLOAD = "An image failed to upload. Retry or remove it, then save.";
export const SAVE_EMPTY = "Write something before saving.";

export function saveRefusal(uploads: DocUploadState, markdown: string): string | null {
  if (uploads === "uploading") return SAVE_WAIT_UPLOADS;
  if (uploads === "failed") return SAVE_FAILED_UPLOAD;
  if (markdown.trim() === "") return SAVE_EMPTY;
  return null;
}

/** A key that remounts the editor on the loaded version. */
export const docEditorKey = (index: number | null, now: number): string =>
  `v-${index ?? "none"}-${now}`;

export function changedSinceApproval(kind: DocKind): boolean {
  return (
    kind.status === "approved" &&
    kind.current_version !== undefined &&
    kind.current_version !== kind.approved_version
  );
}

export interface StatusLineInput {
  saving: boolean;
  viewingNumber: number | null;
  dirty: boolean;
  hasVersion: boolean;
  changedSinceApproval: boolean;
}

export function docStatusLine(input: StatusLineInput): string {
  const state = input.saving
    ? "Saving…"
    : input.viewingNumber !== null
      ? `Viewing v${input.viewingNumber}`
      : input.dirty
        ? "Unsaved changes"
        : !input.hasVersion
          ? "Not saved yet"
          : "";
  const parts = [input.changedSinceApproval ? "Changed since approval" : "", state];
  return parts.filter((p) => p !== "").join(" • ");
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function backlinkSummary(links: readonly DocBacklink[]): string {
  const count = (kind: DocBacklink["source"]["kind"]) =>
    links.filter((l) => l.source.kind === kind).length;
  return [
    [count("conversation"), "conversation", "conversations"],
    [count("task"), "task", "tasks"],
    [count("doc"), "doc", "docs"],
  ]
    .filter(([n]) => (n as number) > 0)
    .map(([n, one, many]) => plural(n as number, one as string, many as string))
    .join(", ");
}

export const pagesCountText = (n: number): string => plural(n, "page", "pages");

/** Whether a page I can't open sits above the visible ancestors (or the document itself). */
export function breadcrumbHasGap(
  doc: DocIndexEntry,
  ancestors: readonly DocIndexEntry[],
  known: ReadonlySet<string>,
): boolean {
  const top = ancestors[0] ?? doc;
  return top.parent_id !== undefined && !known.has(top.parent_id);
}

/** Where a backlink opens: the document page, or the room at the message. */
export function backlinkTarget(link: DocBacklink): {
  path: string;
  targetMessageIndex?: number;
} {
  const id = encodeURIComponent(link.source.id);
  if (link.source.kind === "doc") return { path: `/dashboard/documents/${id}` };
  return link.message_index !== undefined
    ? { path: `/dashboard/rooms/${id}`, targetMessageIndex: link.message_index }
    : { path: `/dashboard/rooms/${id}` };
}
