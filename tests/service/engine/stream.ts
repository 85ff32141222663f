// The space event stream: one streamed text answer per page and token, with
// "event:" and "data:" lines and a blank line after each event, written to the
// socket as soon as each event happens. A room's own stream (the log viewer's)
// is held here too, marked with its room. Tests steer open streams through
// the control interface (push, split frames, silence, end).

import type { ServerResponse } from "node:http";
import type { Router } from "../http";
import type { Service } from "../service";
import { requireMember } from "./auth";

export interface OpenStream {
  id: number;
  space: string;
  agentId: string;
  /** The room of a room stream; null for the space stream. */
  room: string | null;
  openedAt: number;
  res: ServerResponse;
  silent: boolean;
  heartbeat: NodeJS.Timeout | null;
}

export interface StreamTarget {
  space?: string;
  stream?: number;
  agentId?: string;
  /** A room stream of this room; without it only space streams match. */
  room?: string;
}

/** The data of each stream event, as the engine sends it. */
export interface StreamEventData {
  entry: { room_id: string; parent_room_id?: string; entry: Record<string, unknown> };
  typing: { room_id: string; agent_id: string; typing: boolean };
  presence: { agent_id: string; online: boolean };
  /** The line's fields beside the agent; without them the agent's line is cleared. */
  agent_status: {
    agent_id: string;
    state?: "working" | "idle";
    room_id?: string | null;
    text?: string;
    at_ms?: number;
  };
  mandate_update: { agent_id: string; revision: number; hash: string };
  thread_update: {
    room_id: string;
    parent_room_id?: string;
    anchor_index: number;
    id: string;
    thread_room_id?: string;
    message_count: number;
    last_activity_at: number | string | null;
  };
  offset_update: { room_id: string; agent_id: string; index: number; at_ms: number };
  reaction_update: {
    room_id: string;
    index: number;
    emoji: string;
    agent_id: string;
    action: "add" | "remove";
    count: number;
  };
  steps_update: {
    space_id: string;
    room_id: string;
    step_id: string;
    step: { id: string; description: string; status: unknown; [field: string]: unknown };
  };
  work_update: {
    space_id: string;
    room_id: string;
    name: string;
    status: "active" | "archived" | "deleted";
    last_activity_at: number;
    kind: Record<string, unknown> | null;
  };
  agent_update: {
    space_id: string;
    agent_id: string;
    name?: string;
    username?: string | null;
    avatar?: { hash: string; mime: string; updated_at_ms: number } | null;
  };
}

export type StreamEventName = keyof StreamEventData;

export function frame(event: string, data: unknown): string {
  return `event: ${event}\ndata: ${JSON.stringify(data)}\n\n`;
}

export class StreamHub {
  private readonly open = new Map<number, OpenStream>();
  private nextId = 1;
  /** Stream requests still to be accepted and ended at once, by room ("" for the space stream). */
  private readonly acceptAndEnd = new Map<string, number>();

  constructor(
    private readonly heartbeatMs: number,
    private readonly onPresence: (space: string, agentId: string, online: boolean) => void,
  ) {}

  list(): (Omit<OpenStream, "res" | "heartbeat" | "room"> & { room?: string })[] {
    return [...this.open.values()].map(({ id, space, agentId, room, openedAt, silent }) => ({
      id,
      space,
      agentId,
      ...(room === null ? {} : { room }),
      openedAt,
      silent,
    }));
  }

  isStreaming(space: string, agentId: string): boolean {
    for (const s of this.open.values())
      if (s.room === null && s.space === space && s.agentId === agentId) return true;
    return false;
  }

  /**
   * Holds the answer open as a stream of the space (or, with `room`, of that
   * room); answers the stream, or null when it was accepted and ended at once.
   */
  attach(
    res: ServerResponse,
    space: string,
    agentId: string,
    cors: Record<string, string>,
    room: string | null = null,
  ): OpenStream | null {
    const endsLeft = this.acceptAndEnd.get(room ?? "") ?? 0;
    if (endsLeft > 0) {
      this.acceptAndEnd.set(room ?? "", endsLeft - 1);
      res.writeHead(200, { ...cors, "Content-Type": "text/event-stream" });
      res.end();
      return null;
    }
    const wasOnline = room !== null || this.isStreaming(space, agentId);
    const stream: OpenStream = {
      id: this.nextId++,
      space,
      agentId,
      room,
      openedAt: Date.now(),
      res,
      silent: false,
      heartbeat: null,
    };
    res.socket?.setNoDelay(true);
    res.writeHead(200, {
      ...cors,
      "Content-Type": "text/event-stream",
      "Cache-Control": "no-cache, no-transform",
      Connection: "keep-alive",
      "X-Accel-Buffering": "no",
    });
    res.flushHeaders();
    if (this.heartbeatMs > 0) {
      stream.heartbeat = setInterval(
        () => this.write(stream, ": keep-alive\n\n"),
        this.heartbeatMs,
      );
    }
    this.open.set(stream.id, stream);
    res.on("close", () => this.detach(stream));
    if (!wasOnline) this.onPresence(space, agentId, true);
    return stream;
  }

  private detach(stream: OpenStream): void {
    if (!this.open.delete(stream.id)) return;
    if (stream.heartbeat) clearInterval(stream.heartbeat);
    if (stream.room === null && !this.isStreaming(stream.space, stream.agentId)) {
      this.onPresence(stream.space, stream.agentId, false);
    }
  }

  write(stream: OpenStream, text: string | Uint8Array): void {
    if (stream.silent || stream.res.writableEnded || stream.res.destroyed) return;
    stream.res.write(text);
  }

  private targets(target: StreamTarget): OpenStream[] {
    return [...this.open.values()].filter(
      (s) =>
        (target.room === undefined ? s.room === null : s.room === target.room) &&
        (target.stream === undefined || s.id === target.stream) &&
        (target.space === undefined || s.space === target.space) &&
        (target.agentId === undefined || s.agentId === target.agentId),
    );
  }

  /** Sends one event to every open stream of the space (optionally to some members only). */
  emit<E extends StreamEventName>(
    space: string,
    event: E,
    data: StreamEventData[E],
    to?: (agentId: string) => boolean,
  ): void {
    const text = frame(event, data);
    for (const s of this.targets({ space })) if (!to || to(s.agentId)) this.write(s, text);
  }

  /** Sends one event to every open stream of a room that `to` lets read it. */
  emitRoom(room: string, event: string, data: unknown, to?: (agentId: string) => boolean): void {
    const text = frame(event, data);
    for (const s of this.targets({ room })) if (!to || to(s.agentId)) this.write(s, text);
  }

  push(target: StreamTarget, event: string, data: unknown): number {
    const streams = this.targets(target);
    for (const s of streams) this.write(s, frame(event, data));
    return streams.length;
  }

  /** Writes raw pieces one after another, so one event can arrive split across reads. */
  async chunks(target: StreamTarget, pieces: string[], gapMs: number): Promise<number> {
    const streams = this.targets(target);
    for (const [i, piece] of pieces.entries()) {
      if (i > 0 && gapMs > 0) await new Promise((done) => setTimeout(done, gapMs));
      for (const s of streams) this.write(s, piece);
    }
    return streams.length;
  }

  /**
   * Writes the UTF-8 bytes of `text` in pieces cut at the given byte
   * positions (which may fall inside a character).
   */
  async bytes(target: StreamTarget, text: string, at: number[], gapMs: number): Promise<number> {
    const bytes = Buffer.from(text, "utf8");
    const cuts = [...new Set(at.filter((n) => n > 0 && n < bytes.length))].sort((a, b) => a - b);
    const pieces: Buffer[] = [];
    let from = 0;
    for (const cut of [...cuts, bytes.length]) {
      pieces.push(bytes.subarray(from, cut));
      from = cut;
    }
    const streams = this.targets(target);
    for (const [i, piece] of pieces.entries()) {
      if (i > 0 && gapMs > 0) await new Promise((done) => setTimeout(done, gapMs));
      for (const s of streams) this.write(s, piece);
    }
    return streams.length;
  }

  /** The next `times` stream requests are answered 200 and ended before any data. */
  acceptThenEnd(times: number, room?: string): void {
    this.acceptAndEnd.set(room ?? "", times);
  }

  /** Breaks the matching connections: their readers see a failure, not an end. */
  drop(target: StreamTarget): number {
    const streams = this.targets(target);
    for (const s of streams) {
      s.res.socket?.destroy();
      s.res.destroy();
    }
    return streams.length;
  }

  silence(target: StreamTarget): number {
    const streams = this.targets(target);
    for (const s of streams) s.silent = true;
    return streams.length;
  }

  end(target: StreamTarget): number {
    const streams = this.targets(target);
    for (const s of streams) s.res.end();
    return streams.length;
  }

  closeAll(): void {
    this.acceptAndEnd.clear();
    for (const s of [...this.open.values()]) {
      s.res.destroy();
      this.detach(s);
    }
  }
}

export function registerStream(router: Router, svc: Service): void {
  router.get("/v1/spaces/:space/stream", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    ctx.tookOver = true;
    svc.hub.attach(ctx.res, who.space, who.agentId, svc.cors(ctx.req));
    return undefined;
  });
}
