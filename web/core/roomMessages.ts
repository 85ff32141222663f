// A room's messages, read offsets, typing and reactions on the engine.

import { engineJson, jsonInit, pathSegment as seg } from "./engineJson";
import type { EngineRequestOptions } from "./engineClient";

export interface MessagePageRequest {
  limit: number;
  from_index?: number;
  before_index?: number;
}

/** The page object; its fields are read by the room sync and the timeline loader. */
export interface MessagePage {
  entries?: unknown[];
  has_more?: boolean;
  next_index?: number | null;
  first_available_index?: number | null;
  history_floor_ms?: number | null;
  [field: string]: unknown;
}

export interface MessageBody {
  message_id: string;
  parts: unknown[];
  mentions: string[];
  reply_to?: number;
}

export interface ReadOffset {
  agent_id: string;
  index: number;
  at_ms: number;
}

const room = (s: string, r: string) => `/v1/spaces/${seg(s)}/rooms/${seg(r)}`;

export async function listMessages(
  s: string,
  r: string,
  page: MessagePageRequest,
  opts?: EngineRequestOptions,
): Promise<MessagePage> {
  const query = new URLSearchParams({ limit: String(page.limit) });
  if (page.from_index !== undefined) query.set("from_index", String(page.from_index));
  else if (page.before_index !== undefined) query.set("before_index", String(page.before_index));
  return (await engineJson<MessagePage>(`${room(s, r)}/messages?${query}`, opts)) ?? {};
}

export function postRoomMessage(s: string, r: string, body: MessageBody): Promise<unknown> {
  return engineJson(`${room(s, r)}/messages`, jsonInit("POST", body));
}

export async function commitReadOffset(s: string, r: string, index: number): Promise<void> {
  await engineJson(`${room(s, r)}/offset`, jsonInit("POST", { index }, { silent: true }));
}

export async function getReadOffsets(
  s: string,
  r: string,
  opts?: EngineRequestOptions,
): Promise<{ offsets: ReadOffset[] }> {
  const answer = await engineJson<{ offsets?: ReadOffset[] }>(`${room(s, r)}/offsets`, opts);
  return { offsets: Array.isArray(answer?.offsets) ? answer.offsets : [] };
}

export async function getTyping(
  s: string,
  r: string,
  opts?: EngineRequestOptions,
): Promise<{ typing: string[] }> {
  const answer = await engineJson<{ typing?: string[] }>(`${room(s, r)}/typing`, opts);
  return { typing: Array.isArray(answer?.typing) ? answer.typing : [] };
}

export async function setTyping(s: string, r: string, typing: boolean): Promise<void> {
  await engineJson(`${room(s, r)}/typing`, jsonInit("POST", { typing }, { silent: true }));
}

/** Adds (on) or removes a reaction; the answer's `reactions` when it is a list, else null. */
export async function setReaction(
  s: string,
  r: string,
  index: number,
  emoji: string,
  on: boolean,
): Promise<unknown[] | null> {
  const answer = await engineJson<{ reactions?: unknown }>(
    `${room(s, r)}/messages/${seg(index)}/reactions/${seg(emoji)}`,
    { method: on ? "PUT" : "DELETE" },
  );
  return Array.isArray(answer?.reactions) ? answer.reactions : null;
}
