// The space event stream: one streamed text answer per page and token, with
// "event:" and "data:" lines and a blank line after each event, written to the
// socket as soon as each event happens. Tests steer open streams through the
// control interface (push, split frames, silence, end).

import type { ServerResponse } from "node:http";
import type { Router } from "../http";
import type { Service } from "../service";
import { requireMember } from "./auth";

export interface OpenStream {
  id: number;
  space: string;
  agentId: string;
  openedAt: number;
  res: ServerResponse;
  silent: boolean;
  heartbeat: NodeJS.Timeout | null;
}

export interface StreamTarget {
  space?: string;
  stream?: number;
  agentId?: string;
}

export function frame(event: string, data: unknown): string {
  return `event: ${event}\ndata: ${JSON.stringify(data)}\n\n`;
}

export class StreamHub {
  private readonly open = new Map<number, OpenStream>();
  private nextId = 1;

  constructor(
    private readonly heartbeatMs: number,
    private readonly onPresence: (space: string, agentId: string, online: boolean) => void,
  ) {}

  list(): Omit<OpenStream, "res" | "heartbeat">[] {
    return [...this.open.values()].map(({ id, space, agentId, openedAt, silent }) => ({
      id,
      space,
      agentId,
      openedAt,
      silent,
    }));
  }

  isStreaming(space: string, agentId: string): boolean {
    for (const s of this.open.values()) if (s.space === space && s.agentId === agentId) return true;
    return false;
  }

  attach(res: ServerResponse, space: string, agentId: string, cors: Record<string, string>): void {
    const wasOnline = this.isStreaming(space, agentId);
    const stream: OpenStream = {
      id: this.nextId++,
      space,
      agentId,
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
  }

  private detach(stream: OpenStream): void {
    if (!this.open.delete(stream.id)) return;
    if (stream.heartbeat) clearInterval(stream.heartbeat);
    if (!this.isStreaming(stream.space, stream.agentId)) {
      this.onPresence(stream.space, stream.agentId, false);
    }
  }

  private write(stream: OpenStream, text: string): void {
    if (stream.silent || stream.res.writableEnded || stream.res.destroyed) return;
    stream.res.write(text);
  }

  private targets(target: StreamTarget): OpenStream[] {
    return [...this.open.values()].filter(
      (s) =>
        (target.stream === undefined || s.id === target.stream) &&
        (target.space === undefined || s.space === target.space) &&
        (target.agentId === undefined || s.agentId === target.agentId),
    );
  }

  /** Sends one event to every open stream of the space (optionally to some members only). */
  emit(space: string, event: string, data: unknown, to?: (agentId: string) => boolean): void {
    const text = frame(event, data);
    for (const s of this.targets({ space })) if (!to || to(s.agentId)) this.write(s, text);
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
