// One item of a room's log as the engine sends it. Entries come from pages
// and from the stream; the code reading them guards every field it uses.

import type { MessagePart } from "./attachmentRules";

export interface EntryPayload {
  /** "message" or "system". */
  type?: string;
  message_id?: string;
  parts?: MessagePart[];
  mentions?: string[];
  reply_to?: number;
  /** System entries: "member_joined", "member_left", "member_excluded", ... */
  kind?: string;
  agent_id?: string;
  reason?: string;
  [field: string]: unknown;
}

export interface Entry {
  global_index: number;
  sender: string;
  timestamp_ms?: number;
  payload?: EntryPayload;
  reactions?: unknown;
  sender_kind?: string;
  sender_name?: string;
  [field: string]: unknown;
}
