// The records every screen shares for a room's log: entries, their parts and
// reactions, and members' avatars. The stream and the page loaders hand
// entries on as the engine sent them; these types say what the engine sends.

/** A file reference inside a message. */
export interface FileRef {
  upload_id: string;
  name: string;
  mime_type: string;
  size: number;
}

export type Part =
  | { kind: "text"; text: string }
  | { kind: "file"; file: FileRef }
  | { kind: "data"; data: unknown };

export type SystemKind =
  "member_joined" | "member_left" | "member_excluded" | "member_restored" | "room_closed";

export interface EntryPayload {
  type: "message" | "system" | (string & {});
  message_id?: string;
  parts?: Part[];
  mentions?: string[];
  reply_to?: number | null;
  embeds?: unknown[];
  metadata?: Record<string, unknown> | null;
  /** System payloads only. */
  kind?: SystemKind | (string & {});
  agent_id?: string;
  reason?: string | null;
}

export interface Reaction {
  emoji: string;
  count: number;
  [field: string]: unknown;
}

/** One item of a room's log; `global_index` is the room's increasing order key. */
export interface Entry {
  global_index: number;
  sender: string;
  timestamp_ms: number;
  payload: EntryPayload;
  reactions?: Reaction[];
  sender_kind?: string;
  sender_name?: string;
}

export const AVATAR_MIMES = ["image/png", "image/jpeg", "image/webp"] as const;

export interface Avatar {
  hash: string;
  mime: (typeof AVATAR_MIMES)[number];
  updated_at_ms: number;
}

/** An avatar record, or null when any of its fields fails its test. */
export function readAvatar(value: unknown): Avatar | null {
  if (!value || typeof value !== "object") return null;
  const { hash, mime, updated_at_ms } = value as Record<string, unknown>;
  if (typeof hash !== "string" || !/^[0-9a-f]{64}$/.test(hash)) return null;
  if (!AVATAR_MIMES.includes(mime as Avatar["mime"])) return null;
  if (typeof updated_at_ms !== "number" || !Number.isFinite(updated_at_ms)) return null;
  return { hash, mime: mime as Avatar["mime"], updated_at_ms };
}
