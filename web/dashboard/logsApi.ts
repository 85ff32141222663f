// The engine calls of the log viewer: finding the space's log room, pages of
// its entries, its level histogram and its own live stream.

import { ApiError } from "../core/apiError";
import { EngineClient } from "../core/engineClient";
import { engineJson, pathSegment as seg } from "../core/engineJson";
import { isObject, isNumber, isText } from "../core/jsonValues";
import { listMessages } from "../core/roomMessages";
import {
  LOG_PAGE_SIZE,
  readLogLines,
  readServerHistogram,
  type LogLevel,
  type LogLine,
  type ServerHistogram,
} from "./logRules";

export interface LogRoom {
  id: string;
  name: string;
}

export interface LogPage {
  lines: LogLine[];
  /** The lowest and highest entry index of the page (log lines or not); null when empty. */
  oldestIndex: number | null;
  newestIndex: number | null;
  hasMore: boolean;
}

const NO_ROOM_STATUSES = [400, 403, 404];
const roomPath = (space: string, room: string) => `/v1/spaces/${seg(space)}/rooms/${seg(room)}`;

/** The space's log room: the first listed room of kind type "log"; null when there is none. */
export async function findLogRoom(space: string): Promise<LogRoom | null> {
  let answer: unknown;
  try {
    answer = await engineJson(`/v1/spaces/${seg(space)}/rooms?kind=log`, { silent: true });
  } catch (error) {
    if (error instanceof ApiError && NO_ROOM_STATUSES.includes(error.status)) return null;
    throw error;
  }
  for (const room of Array.isArray(answer) ? answer : []) {
    if (!isObject(room) || !isObject(room.kind) || room.kind.type !== "log") continue;
    const id = isText(room.id) ? room.id : isText(room.room_id) ? room.room_id : null;
    if (id) return { id, name: isText(room.name) ? room.name : id };
  }
  return null;
}

/** The 500 entries before `beforeIndex` (the newest with the largest safe integer). */
export async function fetchLogPage(
  space: string,
  room: string,
  beforeIndex: number,
): Promise<LogPage> {
  const page = await listMessages(
    space,
    room,
    { limit: LOG_PAGE_SIZE, before_index: beforeIndex },
    { silent: true },
  );
  const entries = Array.isArray(page.entries) ? page.entries : [];
  const indexes = entries
    .map((entry) => (isObject(entry) ? entry.global_index : undefined))
    .filter(isNumber);
  return {
    lines: readLogLines(entries),
    oldestIndex: indexes.length > 0 ? Math.min(...indexes) : null,
    newestIndex: indexes.length > 0 ? Math.max(...indexes) : null,
    hasMore: page.has_more === true && entries.length > 0,
  };
}

export interface HistogramRequest {
  fromMs: number;
  toMs: number;
  buckets: number;
  levels: readonly LogLevel[];
}

/** The server's count of the range; null when it cannot count this room (404). */
export async function fetchLogHistogram(
  space: string,
  room: string,
  request: HistogramRequest,
): Promise<ServerHistogram | null> {
  const query = new URLSearchParams({
    from_ms: String(Math.floor(request.fromMs)),
    to_ms: String(Math.ceil(request.toMs)),
    buckets: String(request.buckets),
  });
  if (request.levels.length > 0) query.set("level", request.levels.join(","));
  try {
    const answer = await engineJson(`${roomPath(space, room)}/histogram?${query}`, {
      silent: true,
    });
    const histogram = readServerHistogram(answer);
    if (!histogram) throw new ApiError(0, "The histogram answer is not readable");
    return histogram;
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return null;
    throw error;
  }
}

/**
 * Opens the room's live stream from `fromIndex` on, through the engine
 * client (so an expired token is renewed once); answers the body to read.
 */
export async function openLogStream(
  space: string,
  room: string,
  fromIndex: number | null,
  signal: AbortSignal,
): Promise<ReadableStream<Uint8Array>> {
  const query = fromIndex === null ? "" : `?from_index=${encodeURIComponent(String(fromIndex))}`;
  const res = await EngineClient.request(`${roomPath(space, room)}/stream${query}`, {
    headers: { Accept: "text/event-stream" },
    silent: true,
    signal,
  });
  if (!res.ok) {
    void res.body?.cancel().catch(() => {});
    throw new ApiError(res.status, `Log stream failed: ${res.status}`);
  }
  if (!res.body) throw new ApiError(0, "Streaming not supported");
  return res.body;
}
