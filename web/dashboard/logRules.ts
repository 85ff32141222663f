// The rules of the log viewer: reading a log room's entries as lines, the
// small query language, the filter, merging pages and live lines, histogram
// buckets, the in-app path of a line's link and the stored "Requests" flag.

import { isNumber, isObject, isText } from "../core/jsonValues";

export const LOG_LEVELS = ["error", "warn", "info", "debug"] as const;
export type LogLevel = (typeof LOG_LEVELS)[number];

export const LOG_LEVEL_NAMES: Record<LogLevel, string> = {
  error: "Error",
  warn: "Warning",
  info: "Info",
  debug: "Request",
};

export const LOG_PAGE_SIZE = 500;
export const MAX_LOG_LINES = 20_000;
export const HISTOGRAM_BUCKETS = 30;
export const SHOW_REQUESTS_KEY = "ovela.logs.showRequests";

export interface EntityRef {
  type: string;
  id: string;
  name?: string;
}

export interface LogLine {
  index: number;
  timestampMs: number;
  text: string;
  source: string;
  event: string;
  level: LogLevel;
  subject: EntityRef | null;
  actor: EntityRef | null;
  related: EntityRef[];
  link: string | null;
  fields: Record<string, unknown>;
}

export interface LogFilter {
  /** Empty: every level. */
  levels: LogLevel[];
  showRequests: boolean;
  /** An entity key, or null. */
  subject: string | null;
  query: string;
}

export interface ParsedLogQuery {
  levels: string[];
  sources: string[];
  events: string[];
  subjects: string[];
  words: string[];
}

/** The server's count of a range: `buckets` of `bucket_ms` each. */
export interface ServerHistogram {
  from_ms: number;
  to_ms: number;
  bucket_ms: number;
  buckets: number[];
  counted_from_ms: number | null;
}

export const entityKey = (ref: EntityRef): string => `${ref.type}:${ref.id}`;

export function readEntityRef(value: unknown): EntityRef | null {
  if (!isObject(value) || !isText(value.type) || !isText(value.id)) return null;
  return isText(value.name)
    ? { type: value.type, id: value.id, name: value.name }
    : { type: value.type, id: value.id };
}

const DATA_KEYS = ["source", "event", "level", "subject", "actor", "related", "link", "fields"];

function readLevel(value: unknown): LogLevel {
  return value === "debug" || value === "warn" || value === "error" ? value : "info";
}

/** One entry of a log room as a line; null for an entry that is no log line. */
export function readLogLine(entry: unknown): LogLine | null {
  if (!isObject(entry) || !isNumber(entry.global_index)) return null;
  const payload = entry.payload;
  if (!isObject(payload) || payload.type !== "message") return null;
  const parts = Array.isArray(payload.parts) ? payload.parts.filter(isObject) : [];
  const textPart = parts.find((p) => p.kind === "text" && typeof p.text === "string");
  const dataPart = parts.find((p) => p.kind === "data" && isObject(p.data));
  const data = (dataPart?.data ?? {}) as Record<string, unknown>;
  const hasData = DATA_KEYS.some((key) => key in data);
  const written = typeof textPart?.text === "string" ? textPart.text.trim() : "";
  if (written === "" && !hasData) return null;
  const event = typeof data.event === "string" ? data.event : "";
  return {
    index: entry.global_index,
    timestampMs: isNumber(entry.timestamp_ms) ? entry.timestamp_ms : 0,
    text: written !== "" ? written : event,
    source: typeof data.source === "string" ? data.source : "unknown",
    event,
    level: readLevel(data.level),
    subject: readEntityRef(data.subject),
    actor: readEntityRef(data.actor),
    related: Array.isArray(data.related)
      ? data.related.map(readEntityRef).filter((r): r is EntityRef => r !== null)
      : [],
    link: typeof data.link === "string" ? data.link : null,
    fields: isObject(data.fields) ? data.fields : {},
  };
}

/** The lines of a list of entries, dropping those that are none. */
export function readLogLines(entries: readonly unknown[]): LogLine[] {
  const lines: LogLine[] = [];
  for (const entry of entries) {
    const line = readLogLine(entry);
    if (line) lines.push(line);
  }
  return lines;
}

/** The held lines (newest first) and new ones by index (a new one wins), newest first, at most 20,000. */
export function mergeLogLines(current: readonly LogLine[], added: readonly LogLine[]): LogLine[] {
  // Live lines are usually all newer than everything held: put them in front.
  const newest = current[0]?.index ?? -Infinity;
  if (added.every((line) => line.index > newest)) {
    const fresh = new Map<number, LogLine>();
    for (const line of added) fresh.set(line.index, line);
    const front = [...fresh.values()].sort((a, b) => b.index - a.index);
    return front.concat(current.slice(0, Math.max(0, MAX_LOG_LINES - front.length)));
  }
  const byIndex = new Map<number, LogLine>();
  for (const line of current) byIndex.set(line.index, line);
  for (const line of added) byIndex.set(line.index, line);
  return [...byIndex.values()].sort((a, b) => b.index - a.index).slice(0, MAX_LOG_LINES);
}

const QUERY_PREFIXES = new Map<string, Exclude<keyof ParsedLogQuery, "words">>([
  ["level", "levels"],
  ["source", "sources"],
  ["event", "events"],
  ["subject", "subjects"],
]);

export function parseLogQuery(text: string): ParsedLogQuery {
  const parsed: ParsedLogQuery = { levels: [], sources: [], events: [], subjects: [], words: [] };
  for (const raw of text.trim().split(/\s+/)) {
    if (raw === "" || raw.toLowerCase() === "and") continue;
    const token = raw.toLowerCase();
    const colon = token.indexOf(":");
    if (colon > 0) {
      const list = QUERY_PREFIXES.get(token.slice(0, colon));
      if (list) {
        const value = token.slice(colon + 1);
        if (value !== "") parsed[list].push(value);
        continue;
      }
    }
    parsed.words.push(token);
  }
  return parsed;
}

function lineRefs(line: LogLine): EntityRef[] {
  const refs = [...line.related];
  if (line.actor) refs.unshift(line.actor);
  if (line.subject) refs.unshift(line.subject);
  return refs;
}

/** Whether the subject, the actor or a related reference has this key, or this bare id. */
function mentions(line: LogLine, key: string): boolean {
  const wanted = key.toLowerCase();
  return lineRefs(line).some(
    (ref) => entityKey(ref).toLowerCase() === wanted || ref.id.toLowerCase() === wanted,
  );
}

export function matchesLogFilter(line: LogLine, filter: LogFilter, query: ParsedLogQuery): boolean {
  if (
    line.level === "debug" &&
    !filter.showRequests &&
    !filter.levels.includes("debug") &&
    !query.levels.includes("debug")
  )
    return false;
  if (filter.levels.length > 0 && !filter.levels.includes(line.level)) return false;
  if (query.levels.length > 0 && !query.levels.includes(line.level)) return false;
  if (filter.subject !== null && !mentions(line, filter.subject)) return false;
  if (!query.subjects.every((key) => mentions(line, key))) return false;
  if (query.sources.length > 0 && !query.sources.includes(line.source.toLowerCase())) return false;
  if (query.events.length > 0 && !query.events.includes(line.event.toLowerCase())) return false;
  if (query.words.length === 0) return true;
  const haystack = [line.text, line.event, line.source, ...lineRefs(line).map(entityKey)]
    .join(" ")
    .toLowerCase();
  return query.words.every((word) => haystack.includes(word));
}

/** Counts lines per bucket of [from, to); lines outside are not counted. */
export function countByBucket(
  lines: readonly Pick<LogLine, "timestampMs">[],
  from: number,
  to: number,
  buckets: number,
): number[] {
  const counts = new Array<number>(Math.max(0, buckets)).fill(0);
  const span = to - from;
  if (span <= 0 || buckets <= 0) return counts;
  for (const { timestampMs: t } of lines) {
    if (t < from || t > to) continue;
    counts[Math.min(buckets - 1, Math.floor(((t - from) / span) * buckets))]! += 1;
  }
  return counts;
}

/** How many whole buckets lie before `time`: 0 when it is not after `from`. */
export function bucketIndex(from: number, bucketMs: number, buckets: number, time: number): number {
  if (!(bucketMs > 0) || !(time > from)) return 0;
  return Math.min(buckets, Math.floor((time - from) / bucketMs));
}

export interface HistogramBars {
  counts: number[];
  /** The start of the drawn range. */
  from: number;
  total: number;
  /** Leading buckets not counted (older than the server counts, or not loaded yet). */
  uncounted: number;
  countedFrom: number;
  server: boolean;
}

/**
 * The bars to draw: the server's count when its answer says from when it
 * counted, else the shown lines counted over the range from now back,
 * counted from the oldest loaded line while older lines exist.
 */
export function histogramBars(
  server: ServerHistogram | null,
  local: {
    now: number;
    rangeMs: number;
    shown: readonly Pick<LogLine, "timestampMs">[];
    lines: readonly Pick<LogLine, "timestampMs">[];
    hasMore: boolean;
  },
): HistogramBars {
  if (server && server.counted_from_ms !== null) {
    const { from_ms, bucket_ms, buckets, counted_from_ms } = server;
    return {
      counts: buckets,
      from: from_ms,
      total: buckets.reduce((sum, n) => sum + n, 0),
      uncounted: bucketIndex(from_ms, bucket_ms, buckets.length, counted_from_ms),
      countedFrom: Math.max(from_ms, counted_from_ms),
      server: true,
    };
  }
  const { now, rangeMs, shown, lines, hasMore } = local;
  const from = now - rangeMs;
  const oldest = lines.at(-1);
  const countedFrom = hasMore && oldest ? Math.min(now, Math.max(from, oldest.timestampMs)) : from;
  return {
    counts: countByBucket(shown, from, now, HISTOGRAM_BUCKETS),
    from,
    total: shown.length,
    uncounted: bucketIndex(from, rangeMs / HISTOGRAM_BUCKETS, HISTOGRAM_BUCKETS, countedFrom),
    countedFrom,
    server: false,
  };
}

/** The levels to ask the server to count; null when only a local count can follow the filter. */
export function serverHistogramLevels(filter: LogFilter): LogLevel[] | null {
  if (filter.query.trim() !== "" || filter.subject !== null) return null;
  const levels = filter.levels.length > 0 ? filter.levels : [...LOG_LEVELS];
  const withDebug = filter.showRequests || filter.levels.includes("debug");
  return levels.filter((level) => level !== "debug" || withDebug);
}

const LINK_FORM = /^ovela:\/\/([a-z]+)\/([a-z_]+)\/([^/?#]+)$/;

/** The in-app path a line's link opens, or null. */
export function logLinkPath(link: string | null | undefined): string | null {
  const match = link ? LINK_FORM.exec(link) : null;
  if (!match) return null;
  const [, kind, what, id] = match;
  if (kind === "managed" && what === "runs") return "/dashboard/agents";
  if (kind === "rooms" && what === "room") return `/dashboard/rooms/${encodeURIComponent(id!)}`;
  return null;
}

/** The label of a link's button: by the link's second segment. */
export function logLinkLabel(link: string): string {
  const what = LINK_FORM.exec(link)?.[2];
  return what === "runs" ? "Open run" : what === "room" ? "Open room" : "Open";
}

/** The stored "Requests" flag: on unless the stored value is exactly "false". */
export function readShowRequests(storage: Pick<Storage, "getItem"> | undefined): boolean {
  try {
    return storage?.getItem(SHOW_REQUESTS_KEY) !== "false";
  } catch {
    return true;
  }
}

export function writeShowRequests(storage: Pick<Storage, "setItem"> | undefined, on: boolean) {
  try {
    storage?.setItem(SHOW_REQUESTS_KEY, on ? "true" : "false");
  } catch {
    // Storage refused: the flag holds for this page only.
  }
}

/** The JSON that "Copy JSON" puts on the clipboard. */
export function logLineJson(line: LogLine): string {
  return JSON.stringify(
    {
      time: new Date(line.timestampMs).toISOString(),
      level: line.level,
      source: line.source,
      event: line.event,
      text: line.text,
      subject: line.subject,
      actor: line.actor,
      related: line.related,
      link: line.link,
      fields: line.fields,
    },
    null,
    2,
  );
}

/** A text that gets a block of its own: more than 80 characters or several lines. */
export const isLongText = (text: string): boolean => text.length > 80 || text.includes("\n");

/** The server's histogram answer, or null when it is not one. */
export function readServerHistogram(value: unknown): ServerHistogram | null {
  if (!isObject(value)) return null;
  const { from_ms, to_ms, bucket_ms, buckets, counted_from_ms } = value;
  if (!isNumber(from_ms) || !isNumber(to_ms) || !isNumber(bucket_ms)) return null;
  if (!Array.isArray(buckets) || !buckets.every(isNumber)) return null;
  return {
    from_ms,
    to_ms,
    bucket_ms,
    buckets,
    counted_from_ms: isNumber(counted_from_ms) ? counted_from_ms : null,
  };
}
