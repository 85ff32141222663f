// The records of the space event stream and their readers. Each reader takes
// the one JSON object of a data line and answers the typed record, or null
// when a required field fails its test (the event is then dropped).

import { readAgentUpdate, type AgentUpdate } from "./avatarRecords";
import type { Entry } from "./entry";
import { isNumber, isObject, isText, type JsonObject as Obj } from "./jsonValues";
import type { Step } from "./stepRecords";
import { parseTime } from "./timeFields";

export const STREAM_EVENTS = [
  "entry",
  "typing",
  "presence",
  "agent_status",
  "mandate_update",
  "thread_update",
  "offset_update",
  "reaction_update",
  "steps_update",
  "work_update",
  "agent_update",
] as const;

export type StreamEventName = (typeof STREAM_EVENTS)[number];

export interface EntryEvent {
  room_id: string;
  parent_room_id?: string;
  entry: Entry;
}

export interface TypingEvent {
  room_id: string;
  agent_id: string;
  typing: boolean;
}

export interface PresenceEvent {
  agent_id: string;
  online: boolean;
}

/** What an agent is doing: "working" (optionally in a room) or "idle". */
export interface AgentStatusLine {
  state: "working" | "idle";
  room_id: string | null;
  text: string;
  at_ms: number;
}

export interface AgentStatusEvent {
  agent_id: string;
  line: AgentStatusLine | null;
}

export interface MandateUpdate {
  agent_id: string;
  revision: number;
  hash: string;
}

export interface ThreadUpdate {
  /** The parent room. */
  room_id: string;
  anchor_index: number;
  thread_room_id: string;
  message_count: number;
  last_activity_at: unknown;
}

export interface OffsetUpdate {
  room_id: string;
  agent_id: string;
  index: number;
  at_ms: number | null;
}

export interface ReactionUpdate {
  room_id: string;
  index: number;
  emoji: string;
  agent_id: string;
  action: "add" | "remove";
  count: number;
}

export interface StepsUpdate {
  space_id: string;
  room_id: string;
  step_id: string;
  step: Step;
}

export interface WorkUpdate {
  space_id: string;
  room_id: string;
  name?: string;
  status: "active" | "archived" | "deleted";
  /** Milliseconds, when the event carried a readable time. */
  last_activity_at?: number;
  kind: Record<string, unknown> | null;
}

/** One read event, tagged with its name. */
export type StreamEvent =
  | { event: "entry"; record: EntryEvent }
  | { event: "typing"; record: TypingEvent }
  | { event: "presence"; record: PresenceEvent }
  | { event: "agent_status"; record: AgentStatusEvent }
  | { event: "mandate_update"; record: MandateUpdate }
  | { event: "thread_update"; record: ThreadUpdate }
  | { event: "offset_update"; record: OffsetUpdate }
  | { event: "reaction_update"; record: ReactionUpdate }
  | { event: "steps_update"; record: StepsUpdate }
  | { event: "work_update"; record: WorkUpdate }
  | { event: "agent_update"; record: AgentUpdate };

/** What a reader needs besides the data: the current space and the time of arrival. */
export interface ReadContext {
  space: string | null;
  now: number;
}

export function isStreamEventName(name: string): name is StreamEventName {
  return (STREAM_EVENTS as readonly string[]).includes(name);
}

/** A status line: `state` "working" or "idle" and a string `text`, else null. */
export function readAgentStatusLine(value: unknown, now: number): AgentStatusLine | null {
  if (!isObject(value)) return null;
  const { state, text, room_id, at_ms } = value;
  if ((state !== "working" && state !== "idle") || typeof text !== "string") return null;
  return {
    state,
    room_id: isText(room_id) ? room_id : null,
    text,
    at_ms: isNumber(at_ms) ? at_ms : now,
  };
}

function readEntry(d: Obj): EntryEvent | null {
  if (!isText(d.room_id) || !isObject(d.entry)) return null;
  if (d.entry.global_index === null || d.entry.global_index === undefined) return null;
  const out: EntryEvent = { room_id: d.room_id, entry: d.entry as unknown as Entry };
  if (typeof d.parent_room_id === "string") out.parent_room_id = d.parent_room_id;
  return out;
}

function readTyping(d: Obj): TypingEvent | null {
  if (!isText(d.room_id)) return null;
  return { room_id: d.room_id, agent_id: d.agent_id as string, typing: d.typing as boolean };
}

function readPresence(d: Obj): PresenceEvent | null {
  if (typeof d.agent_id !== "string" || typeof d.online !== "boolean") return null;
  return { agent_id: d.agent_id, online: d.online };
}

function readAgentStatus(d: Obj, ctx: ReadContext): AgentStatusEvent | null {
  if (!isText(d.agent_id)) return null;
  return { agent_id: d.agent_id, line: readAgentStatusLine(d, ctx.now) };
}

/** The "mandate_update" of an agent: its mandate's revision and hash changed. */
export function readMandateUpdate(d: unknown): MandateUpdate | null {
  if (!isObject(d)) return null;
  if (!isText(d.agent_id)) return null;
  return {
    agent_id: d.agent_id,
    revision: isNumber(d.revision) ? d.revision : 0,
    hash: typeof d.hash === "string" ? d.hash : "",
  };
}

function readThread(d: Obj): ThreadUpdate | null {
  const meta = isObject(d.meta) ? d.meta : {};
  const room = isText(d.parent_room_id) ? d.parent_room_id : d.room_id;
  const anchor = isNumber(d.anchor_index) ? d.anchor_index : meta.anchor_index;
  const thread = [d.id, d.thread_room_id, meta.id, meta.thread_room_id].find(isText);
  if (!isText(room) || !isNumber(anchor) || thread === undefined) return null;
  return {
    room_id: room,
    anchor_index: anchor,
    thread_room_id: thread,
    message_count: isNumber(d.message_count) ? d.message_count : 0,
    last_activity_at: d.last_activity_at,
  };
}

function readOffset(d: Obj): OffsetUpdate | null {
  if (typeof d.room_id !== "string" || typeof d.agent_id !== "string" || !isNumber(d.index))
    return null;
  return {
    room_id: d.room_id,
    agent_id: d.agent_id,
    index: d.index,
    at_ms: isNumber(d.at_ms) ? d.at_ms : null,
  };
}

function readReaction(d: Obj): ReactionUpdate | null {
  const { room_id, index, emoji, agent_id, action, count } = d;
  if (!isText(room_id) || !Number.isInteger(index) || !isText(emoji)) return null;
  if (typeof agent_id !== "string" || (action !== "add" && action !== "remove")) return null;
  if (!isNumber(count)) return null;
  return { room_id, index: index as number, emoji, agent_id, action, count };
}

function readSteps(d: Obj, ctx: ReadContext): StepsUpdate | null {
  if (!isText(d.room_id) || !isText(d.step_id) || !isObject(d.step)) return null;
  const space = isText(d.space_id) ? d.space_id : ctx.space;
  if (!isText(space)) return null;
  return {
    space_id: space,
    room_id: d.room_id,
    step_id: d.step_id,
    step: d.step as unknown as Step,
  };
}

function readWork(d: Obj, ctx: ReadContext): WorkUpdate | null {
  const { room_id, status } = d;
  if (!isText(room_id)) return null;
  if (status !== "active" && status !== "archived" && status !== "deleted") return null;
  const kind = isObject(d.kind) ? d.kind : null;
  if (status === "active" && !kind) return null;
  const out: WorkUpdate = {
    space_id: typeof d.space_id === "string" ? d.space_id : (ctx.space ?? ""),
    room_id,
    status,
    kind,
  };
  if (typeof d.name === "string") out.name = d.name;
  const at = parseTime(d.last_activity_at);
  if (at !== undefined) out.last_activity_at = at;
  return out;
}

const READERS: { [K in StreamEventName]: (d: Obj, ctx: ReadContext) => unknown } = {
  entry: readEntry,
  typing: readTyping,
  presence: readPresence,
  agent_status: readAgentStatus,
  mandate_update: readMandateUpdate,
  thread_update: readThread,
  offset_update: readOffset,
  reaction_update: readReaction,
  steps_update: readSteps,
  work_update: readWork,
  agent_update: (d, ctx) => readAgentUpdate(d, ctx.space),
};

/** The event of a data line's parsed object, or null when it is dropped. */
export function readStreamEvent(
  name: StreamEventName,
  data: unknown,
  ctx: ReadContext,
): StreamEvent | null {
  if (!isObject(data)) return null;
  const record = READERS[name](data, ctx);
  return record === null ? null : ({ event: name, record } as StreamEvent);
}

/**
 * The line framing of the stream: "event: <name>" names the events that
 * follow, each "data: <json>" line is one event, an empty line clears the
 * name, anything else is ignored. Lines end at "\n"; the unfinished piece
 * of a chunk waits for the next one.
 */
export class StreamLineReader {
  private buffer = "";
  private name: string | null = null;

  /** Feeds decoded text; answers the data lines completed by it, with their event names. */
  push(text: string): { event: string | null; data: string }[] {
    this.buffer += text;
    const lines = this.buffer.split("\n");
    this.buffer = lines.pop() ?? "";
    const out: { event: string | null; data: string }[] = [];
    for (const line of lines) {
      if (line.startsWith("event: ")) this.name = line.slice(7).trim();
      else if (line.startsWith("data: ")) out.push({ event: this.name, data: line.slice(6) });
      else if (line === "") this.name = null;
    }
    return out;
  }
}
