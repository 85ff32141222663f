// A typed client of the local service's control interface, for tests.

import type { LoggedRequest, OriginName, ScriptRule } from "./http";
import type { ServiceOrigins } from "./service";
import type { DemoAccount } from "./seed";
import type { StreamEventData, StreamEventName } from "./engine/stream";
import type { AgentStatusLine } from "./world";
import type { StoredConnectorBody } from "./app/managedConnections";

export type {
  AgentStatusLine,
  LoggedRequest,
  OriginName,
  ScriptRule,
  ServiceOrigins,
  StreamEventData,
  StreamEventName,
};

export interface RequestFilter {
  origin?: OriginName;
  method?: string;
  /** Exact path or a pattern with "*". */
  path?: string;
  /** Only requests logged after this sequence number. */
  since?: number;
}

export interface StreamTarget {
  space?: string;
  stream?: number;
  agentId?: string;
  /** A room stream of this room; without it only space streams match. */
  room?: string;
}

export interface OpenStreamInfo {
  id: number;
  space: string;
  agentId: string;
  /** Set on a room's own stream. */
  room?: string;
  openedAt: number;
  silent: boolean;
}

export interface UploadInfo {
  upload_id: string;
  name: string;
  mime_type: string;
  size: number;
  complete: boolean;
  stored: boolean;
}

export interface InviteOptions {
  /** The space id of the organisation invited into. */
  space: string;
  email: string;
  role?: "owner" | "admin" | "member";
  state?: "valid" | "expired" | "used";
  invitedBy?: string;
  /** A fixed token instead of a random one. */
  token?: string;
}

/** A link the service handed out: its token and the site path that opens it. */
export interface MailedLink {
  token: string;
  path: string;
}

/** A post made through the control interface, as any member or agent. */
export interface ControlPost {
  room: string;
  sender?: string;
  text?: string;
  parts?: unknown[];
  mentions?: string[];
  reply_to?: number;
  embeds?: unknown[];
  metadata?: Record<string, unknown>;
  message_id?: string;
  /** A system entry instead of a message. */
  system?: { kind: string; agent_id: string; reason?: string };
}

/** What a sign-in answers, as the tests use it. */
export interface SignIn {
  sessionToken: string;
  token: string;
  refreshToken: string;
  space: string;
  agentId: string;
}

export class ServiceControl {
  constructor(readonly origins: ServiceOrigins) {}

  private async call(method: string, path: string, body?: unknown): Promise<unknown> {
    const res = await fetch(`${this.origins.engine}/__control/${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? null : JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`control ${method} ${path}: ${res.status} ${await res.text()}`);
    const text = await res.text();
    return text === "" ? undefined : JSON.parse(text);
  }

  reset(): Promise<unknown> {
    return this.call("POST", "reset");
  }

  async requests(filter: RequestFilter = {}): Promise<LoggedRequest[]> {
    const query = new URLSearchParams();
    for (const [key, value] of Object.entries(filter))
      if (value !== undefined) query.set(key, String(value));
    const answer = (await this.call("GET", `requests?${query}`)) as { requests: LoggedRequest[] };
    return answer.requests;
  }

  /** Adds `count` generated rooms that every person in `space` belongs to; answers their ids. */
  async generateRooms(space: string, count: number): Promise<string[]> {
    return ((await this.call("POST", "rooms", { space, count })) as { ids: string[] }).ids;
  }

  /** The version the release feed ("/downloads/latest.json" on the app origin) announces. */
  setReleaseVersion(version: string): Promise<unknown> {
    return this.call("POST", "release", { version });
  }

  clearRequests(): Promise<unknown> {
    return this.call("DELETE", "requests");
  }

  /** The sequence number of the newest logged request (0 when none). */
  async mark(): Promise<number> {
    const all = await this.requests();
    return all.at(-1)?.seq ?? 0;
  }

  /** Polls the log until `count` requests match, or fails after `timeoutMs`. */
  async waitForRequests(
    filter: RequestFilter,
    count = 1,
    timeoutMs = 3000,
  ): Promise<LoggedRequest[]> {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const found = await this.requests(filter);
      if (found.length >= count) return found;
      if (Date.now() > until) {
        throw new Error(
          `waited for ${count} request(s) ${JSON.stringify(filter)}, saw ${found.length}`,
        );
      }
      await new Promise((done) => setTimeout(done, 20));
    }
  }

  script(...rules: ScriptRule[]): Promise<unknown> {
    return this.call("POST", "scripts", rules);
  }

  clearScripts(): Promise<unknown> {
    return this.call("DELETE", "scripts");
  }

  async streams(): Promise<OpenStreamInfo[]> {
    return ((await this.call("GET", "streams")) as { streams: OpenStreamInfo[] }).streams;
  }

  async waitForStreams(
    count: number,
    target: StreamTarget = {},
    timeoutMs = 3000,
  ): Promise<OpenStreamInfo[]> {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const open = (await this.streams()).filter(
        (s) =>
          (target.room === undefined ? s.room === undefined : s.room === target.room) &&
          (target.space === undefined || s.space === target.space) &&
          (target.agentId === undefined || s.agentId === target.agentId) &&
          (target.stream === undefined || s.id === target.stream),
      );
      if (open.length >= count) return open;
      if (Date.now() > until)
        throw new Error(`waited for ${count} open stream(s), saw ${open.length}`);
      await new Promise((done) => setTimeout(done, 20));
    }
  }

  /** Sends one event to the matching open streams; answers how many got it. */
  async pushEvent(event: string, data: unknown, target: StreamTarget = {}): Promise<number> {
    return (
      (await this.call("POST", "streams/push", { ...target, event, data })) as { streams: number }
    ).streams;
  }

  /** Sends one event in the engine's own shape for that event. */
  emitEvent<E extends StreamEventName>(
    event: E,
    data: StreamEventData[E],
    target: StreamTarget = {},
  ): Promise<number> {
    return this.pushEvent(event, data, target);
  }

  /**
   * Writes the UTF-8 bytes of `text` cut at the byte positions `at` (a cut
   * may fall inside a character), one piece after another.
   */
  async streamBytes(
    text: string,
    at: number[],
    target: StreamTarget = {},
    gapMs = 20,
  ): Promise<number> {
    return (
      (await this.call("POST", "streams/bytes", { ...target, text, at, gapMs })) as {
        streams: number;
      }
    ).streams;
  }

  /** Breaks the matching connections (the client's read fails). */
  dropStreams(target: StreamTarget = {}): Promise<unknown> {
    return this.call("POST", "streams/drop", target);
  }

  /** The next `times` stream requests are answered 200 and ended before any data. */
  acceptAndEndStreams(times = 1, target: { room?: string } = {}): Promise<unknown> {
    return this.call("POST", "streams/accept-end", { times, ...target });
  }

  /**
   * Sets an agent's current status line (null clears it) and, unless `emit`
   * is false, tells the space's streams with an "agent_status" event.
   */
  setAgentStatus(
    space: string,
    agentId: string,
    line: AgentStatusLine | null,
    emit = true,
  ): Promise<unknown> {
    return this.call("POST", "agents/status", { space, agentId, line, emit });
  }

  /** Writes raw text pieces one after another (an event split across chunks). */
  async streamChunks(chunks: string[], target: StreamTarget = {}, gapMs = 20): Promise<number> {
    return (
      (await this.call("POST", "streams/chunks", { ...target, chunks, gapMs })) as {
        streams: number;
      }
    ).streams;
  }

  /** The matching streams stay open but send nothing more (no events, no keep-alives). */
  silenceStreams(target: StreamTarget = {}): Promise<unknown> {
    return this.call("POST", "streams/silence", target);
  }

  endStreams(target: StreamTarget = {}): Promise<unknown> {
    return this.call("POST", "streams/end", target);
  }

  /** The next `times` stream requests answer this status. */
  streamStatus(
    status: number,
    options: { times?: number; space?: string; room?: string; body?: unknown } = {},
  ): Promise<unknown> {
    return this.call("POST", "streams/status", { status, ...options });
  }

  /**
   * Appends `count` generated lines to a log room and streams them, at
   * `perSecond` when given (answering at once), else all before answering.
   */
  async appendLogs(options: {
    room: string;
    count: number;
    perSecond?: number;
  }): Promise<{ first_index: number; last_index: number }> {
    return (await this.call("POST", "logs/append", options)) as {
      first_index: number;
      last_index: number;
    };
  }

  /** Every upload the engine handed out (the seeded files aside), whether its bytes arrived and whether it was completed. */
  async uploads(): Promise<UploadInfo[]> {
    return ((await this.call("GET", "uploads")) as { uploads: UploadInfo[] }).uploads;
  }

  expireEngineToken(token: string): Promise<unknown> {
    return this.call("POST", "tokens/expire", { token });
  }

  /** What the app backend says about the engine key behind a session. */
  setSessionKey(sessionToken: string, state: "ok" | "expired" | "revoked"): Promise<unknown> {
    return this.call("POST", "sessions/key", { sessionToken, state });
  }

  endSession(sessionToken: string): Promise<unknown> {
    return this.call("DELETE", "sessions", { sessionToken });
  }

  /** The newest usable password-reset link mailed to `email`. */
  resetLink(email: string): Promise<MailedLink> {
    return this.call("GET", `mail/reset?email=${encodeURIComponent(email)}`) as Promise<MailedLink>;
  }

  /** Creates an invitation; `state` "expired" or "used" makes one that no longer works. */
  invite(options: InviteOptions): Promise<MailedLink> {
    return this.call("POST", "invites", options) as Promise<MailedLink>;
  }

  /** The space's automatically created agent as the managed overview reports it (null: none). */
  setAutoAgent(space: string, status: string | null, error?: string): Promise<unknown> {
    return this.call("POST", "managed/auto-agent", { space, status, error });
  }

  /** The product events the page reported for a space's managed agents. */
  async managedEvents(space: string): Promise<string[]> {
    const path = `managed/events?space=${encodeURIComponent(space)}`;
    return ((await this.call("GET", path)) as { events: string[] }).events;
  }

  /** The connector bodies saved in a space, by name, as the page sent them. */
  async connectorBodies(space: string): Promise<Record<string, StoredConnectorBody>> {
    const path = `managed/connectors?space=${encodeURIComponent(space)}`;
    return ((await this.call("GET", path)) as { bodies: Record<string, StoredConnectorBody> })
      .bodies;
  }

  /** Whether a space's server offers internet access, or the status its routes answer. */
  setEgressOffer(space: string, offer: "offered" | 404 | 503): Promise<unknown> {
    return this.call("POST", "managed/egress", { space, offer });
  }

  /** A space's server keeps one model key instead of named ones, or its event routes answer 404. */
  setManagedSetup(
    space: string,
    options: { singleKey?: boolean; routesOffered?: boolean },
  ): Promise<unknown> {
    return this.call("POST", "managed/setup", { space, ...options });
  }

  /** Whether a space's server offers signing in to Notion for a connector. */
  setNotionSignIn(space: string, available: boolean): Promise<unknown> {
    return this.call("POST", "managed/notion", { space, available });
  }

  /** The next marketplace install stops with an error after making `after` skills. */
  failNextInstall(after: number): Promise<unknown> {
    return this.call("POST", "marketplace/fail-install", { after });
  }

  /** Puts a published template at position `at` (default first) of the marketplace's list. */
  insertTemplate(
    template: { name?: string; at?: number; tags?: string[]; category?: string } = {},
  ): Promise<{ id: string }> {
    return this.call("POST", "marketplace/insert-template", template) as Promise<{ id: string }>;
  }

  /** The next attach of any skill set to `agent` in `space` is refused with 409. */
  refuseAttach(agent: string, space = "northwind"): Promise<unknown> {
    return this.script({
      origin: "engine",
      method: "PUT",
      path: `/v1/spaces/${space}/skill-sets/*/agents/${agent}`,
      status: 409,
      body: {
        error: { code: "too_many_sets", message: "This agent already follows 8 skill sets" },
      },
    });
  }

  /** Posts to a room as any member or agent (or a system entry); stored and streamed. */
  post(message: ControlPost): Promise<{ global_index: number; timestamp_ms: number }> {
    return this.call("POST", "messages", message) as Promise<{
      global_index: number;
      timestamp_ms: number;
    }>;
  }

  /**
   * The next `times` posts to the room answer without `global_index`;
   * "no-index-quiet" also keeps the stream from telling anyone.
   */
  answerPosts(room: string, mode: "no-index" | "no-index-quiet", times = 1): Promise<unknown> {
    return this.call("POST", "messages/answers", { room, mode, times });
  }

  /** A history floor (ms; null lifts it) and old entries dropped below an index. */
  setRoomHistory(
    room: string,
    history: { floorMs?: number | null; dropBefore?: number },
  ): Promise<{ first_available_index: number }> {
    return this.call("POST", "rooms/history", { room, ...history }) as Promise<{
      first_available_index: number;
    }>;
  }

  /** The page size of rooms' thread lists (50 after a reset). */
  setThreadPageSize(size: number): Promise<unknown> {
    return this.call("POST", "threads/page-size", { size });
  }

  /** Appends `count` varied entries (not streamed); answers the new index range. */
  fillRoom(room: string, count: number): Promise<{ from: number; to: number }> {
    return this.call("POST", "rooms/fill", { room, count }) as Promise<{
      from: number;
      to: number;
    }>;
  }

  /** Sets a WhatsApp room's hand-off state on the app backend. */
  setHandoff(
    room: string,
    state: {
      active: boolean;
      by?: string | null;
      since?: number | null;
      returns_at?: number | null;
      opted_out?: boolean;
    },
  ): Promise<unknown> {
    return this.call("POST", "wa/handoff", { room, state });
  }

  /** Adds `count` WhatsApp customer rooms of mixed hand-off states; answers their ids. */
  async addCustomers(count: number, space = "harbor"): Promise<string[]> {
    return ((await this.call("POST", "wa/customers", { count, space })) as { ids: string[] }).ids;
  }

  async accounts(): Promise<DemoAccount[]> {
    return ((await this.call("GET", "seed")) as { accounts: DemoAccount[] }).accounts;
  }

  /** Signs a seeded account in through the app backend (logged like any request: take a `mark()` after it). */
  async signIn(email = "alice@northwind.test", password = "ovela-demo"): Promise<SignIn> {
    const res = await fetch(`${this.origins.app}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password }),
    });
    const body = (await res.json()) as {
      sessionToken: string;
      org: { space_id: string };
      membership: { ovela_token: string; ovela_refresh_token: string; ovela_agent_id: string };
    };
    if (!res.ok) throw new Error(`sign-in failed: ${res.status}`);
    return {
      sessionToken: body.sessionToken,
      token: body.membership.ovela_token,
      refreshToken: body.membership.ovela_refresh_token,
      space: body.org.space_id,
      agentId: body.membership.ovela_agent_id,
    };
  }
}
