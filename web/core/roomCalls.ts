// The room calls of a space on the engine: the room list, one room and its
// changes, direct messages, joining, threads, notification settings,
// presence, schedules and the member list.

import { ApiError, errorMessageOf, readJsonCopy } from "./apiError";
import { engineRequest, type EngineRequestOptions } from "./engineClient";
import { engineJson, jsonInit, pathSegment as seg } from "./engineJson";
import {
  getRoomCached as cachedRoomLoad,
  getRoomNotifications as cachedNotificationsLoad,
  invalidateRoomDetails,
  invalidateRoomThreads,
  listRoomThreadsCached as cachedThreadsLoad,
  setRoomNotificationsCache,
} from "./ttlCache";

const spacePath = (s: string) => `/v1/spaces/${seg(s)}`;
const roomPathOf = (s: string, r: string) => `${spacePath(s)}/rooms/${seg(r)}`;

/** Runs a call that changes a room, then drops its cached details whatever the outcome. */
async function changing<T>(r: string, call: Promise<T>): Promise<T> {
  try {
    return await call;
  } finally {
    invalidateRoomDetails(r);
  }
}

const withQuery = (path: string, query: URLSearchParams): string => {
  const text = query.toString();
  return text === "" ? path : `${path}?${text}`;
};

export async function listRooms(
  s: string,
  isTemplate: string | undefined,
  opts?: EngineRequestOptions,
): Promise<unknown[]> {
  const query = new URLSearchParams({ include_steps: "true" });
  if (isTemplate !== undefined) query.set("is_template", isTemplate);
  query.set("include_public", "true");
  const answer = await engineJson<unknown>(withQuery(`${spacePath(s)}/rooms`, query), opts);
  return Array.isArray(answer) ? answer : [];
}

export function getRoom(s: string, r: string, opts?: EngineRequestOptions): Promise<unknown> {
  return engineJson(roomPathOf(s, r), opts);
}

/** The room record of a room answer: its `meta` when the key is present, else the answer. */
export function roomMeta(answer: unknown): unknown {
  if (answer && typeof answer === "object" && "meta" in answer)
    return (answer as { meta: unknown }).meta;
  return answer;
}

export function getRoomCached(s: string, r: string, opts?: EngineRequestOptions): Promise<unknown> {
  return cachedRoomLoad(s, r, () => getRoom(s, r, opts));
}

export function patchRoom(
  s: string,
  r: string,
  fields: Record<string, unknown>,
  opts?: EngineRequestOptions,
): Promise<unknown> {
  return changing(r, engineJson(roomPathOf(s, r), jsonInit("PATCH", fields, opts)));
}

export async function deleteRoom(s: string, r: string, opts?: EngineRequestOptions): Promise<void> {
  await changing(r, engineJson(roomPathOf(s, r), { ...opts, method: "DELETE" }));
}

export async function closeRoom(s: string, r: string, opts?: EngineRequestOptions): Promise<void> {
  await changing(r, engineJson(`${roomPathOf(s, r)}/close`, jsonInit("POST", undefined, opts)));
}

export async function archiveRoom(
  s: string,
  r: string,
  opts?: EngineRequestOptions,
): Promise<void> {
  await changing(r, engineJson(`${roomPathOf(s, r)}/archive`, jsonInit("POST", undefined, opts)));
}

export async function setMemberRole(
  s: string,
  r: string,
  agent: string,
  role: string,
  opts?: EngineRequestOptions,
): Promise<void> {
  const path = `${roomPathOf(s, r)}/members/${seg(agent)}/role`;
  await changing(r, engineJson(path, jsonInit("PUT", { role }, opts)));
}

export async function removeMember(
  s: string,
  r: string,
  agent: string,
  opts?: EngineRequestOptions,
): Promise<void> {
  const path = `${roomPathOf(s, r)}/members/${seg(agent)}?retain_messages=true`;
  await changing(r, engineJson(path, { ...opts, method: "DELETE" }));
}

/** Opens (or finds) the direct message with another member; the answer is the room. */
export function createDmRoom(
  s: string,
  other: string,
  opts?: EngineRequestOptions,
): Promise<unknown> {
  return engineJson(`${spacePath(s)}/dms`, jsonInit("POST", { with: other }, opts));
}

/** The id of a created room: `meta.id`, else `id`. */
export function createdRoomId(answer: unknown): string | null {
  if (!answer || typeof answer !== "object") return null;
  const record = answer as { id?: unknown; meta?: { id?: unknown } };
  const id = record.meta && typeof record.meta === "object" ? record.meta.id : undefined;
  if (typeof id === "string" && id !== "") return id;
  return typeof record.id === "string" && record.id !== "" ? record.id : null;
}

function errorCodeOf(body: unknown): unknown {
  if (!body || typeof body !== "object") return undefined;
  const error = (body as { error?: unknown }).error;
  return error && typeof error === "object" ? (error as { code?: unknown }).code : undefined;
}

/** Joins a room: "joined", or "already" when the engine says the member is already in it. */
export async function joinRoomCall(
  s: string,
  r: string,
  opts: EngineRequestOptions = {},
): Promise<"joined" | "already"> {
  const silentOn = [...(opts.silentOn ?? []), 409];
  return changing(
    r,
    (async () => {
      const res = await engineRequest(
        `${roomPathOf(s, r)}/join`,
        jsonInit("POST", undefined, { ...opts, silentOn }),
      );
      if (res.ok) return "joined" as const;
      const body = await readJsonCopy(res);
      if (res.status === 409 && errorCodeOf(body) === "already_exists") return "already" as const;
      throw new ApiError(res.status, errorMessageOf(body, res.status));
    })(),
  );
}

export interface ThreadQuery {
  anchor_from?: number;
  anchor_to?: number;
  limit?: number;
}

export async function listRoomThreads(
  s: string,
  r: string,
  query: ThreadQuery = {},
  opts?: EngineRequestOptions,
): Promise<unknown[]> {
  return (await listRoomThreadPage(s, r, query, opts)).threads;
}

/** One page of a room's thread list: its records as they came, and whether more exist. */
export interface RoomThreadPage {
  threads: unknown[];
  hasMore: boolean;
}

export async function listRoomThreadPage(
  s: string,
  r: string,
  query: ThreadQuery = {},
  opts?: EngineRequestOptions,
): Promise<RoomThreadPage> {
  const params = new URLSearchParams();
  for (const key of ["anchor_from", "anchor_to", "limit"] as const) {
    if (query[key] !== undefined) params.set(key, String(query[key]));
  }
  const answer = await engineJson<{ threads?: unknown; has_more?: unknown }>(
    withQuery(`${roomPathOf(s, r)}/threads`, params),
    opts,
  );
  return {
    threads: Array.isArray(answer?.threads) ? answer.threads : [],
    hasMore: answer?.has_more === true,
  };
}

/** The first page of a room's thread list (no query) through the one-minute cache. */
export function listRoomThreadsCached(
  s: string,
  r: string,
  opts?: EngineRequestOptions,
): Promise<RoomThreadPage> {
  return cachedThreadsLoad(s, r, () => listRoomThreadPage(s, r, {}, opts));
}

/** Makes the thread on one message; its room id (`id`, else `meta.id`), or null without one. */
export async function createRoomThread(
  s: string,
  r: string,
  index: number,
  opts: EngineRequestOptions = {},
): Promise<string | null> {
  try {
    const answer = await engineJson<{ id?: unknown; meta?: { id?: unknown } }>(
      `${roomPathOf(s, r)}/messages/${seg(index)}/thread`,
      jsonInit("POST", {}, opts),
    );
    const id = typeof answer?.id === "string" ? answer.id : answer?.meta?.id;
    return typeof id === "string" && id !== "" ? id : null;
  } finally {
    invalidateRoomThreads(r);
  }
}

export interface SpaceThreadQuery {
  scope?: string;
  limit?: number;
  cursor?: string;
}

export function listSpaceThreads(
  s: string,
  query: SpaceThreadQuery = {},
  opts?: EngineRequestOptions,
): Promise<unknown> {
  const params = new URLSearchParams();
  for (const key of ["scope", "limit", "cursor"] as const) {
    if (query[key] !== undefined) params.set(key, String(query[key]));
  }
  return engineJson(withQuery(`${spacePath(s)}/threads`, params), opts);
}

export interface RoomNotificationSettings {
  muted?: boolean;
  [field: string]: unknown;
}

export function getRoomNotifications(
  s: string,
  r: string,
  opts?: EngineRequestOptions,
): Promise<RoomNotificationSettings | undefined> {
  return cachedNotificationsLoad(s, r, () =>
    engineJson<RoomNotificationSettings>(`${roomPathOf(s, r)}/notifications`, opts),
  );
}

export async function setRoomMuted(
  s: string,
  r: string,
  muted: boolean,
  opts?: EngineRequestOptions,
): Promise<RoomNotificationSettings | undefined> {
  const settings = await engineJson<RoomNotificationSettings>(
    `${roomPathOf(s, r)}/notifications`,
    jsonInit("PUT", { muted }, opts),
  );
  setRoomNotificationsCache(s, r, settings);
  return settings;
}

/** The ids of the members online now. */
export async function fetchPresence(s: string, opts?: EngineRequestOptions): Promise<string[]> {
  const answer = await engineJson<{ online?: unknown }>(`${spacePath(s)}/presence`, opts);
  return Array.isArray(answer?.online) ? answer.online.filter((id) => typeof id === "string") : [];
}

export async function fetchSchedules(s: string, opts?: EngineRequestOptions): Promise<unknown[]> {
  const answer = await engineJson<{ schedules?: unknown }>(`${spacePath(s)}/schedules`, opts);
  return Array.isArray(answer?.schedules) ? answer.schedules : [];
}

export async function fetchAgents(s: string, opts?: EngineRequestOptions): Promise<unknown> {
  return engineJson(`${spacePath(s)}/agents`, opts);
}
