// The local service's data: accounts, organisations, spaces with their
// members, rooms and entries, tokens and sessions. Everything lives in memory
// and is rebuilt from the seed on reset.

import { randomBytes } from "node:crypto";

export type Product = "teams" | "business";
export type OrgRole = "owner" | "admin" | "member";
export type RoomRole = "owner" | "admin" | "member" | "readonly";

export interface UserRec {
  id: number;
  email: string;
  name: string;
  password: string;
  verified: boolean;
}

export interface OrgRec {
  id: number;
  name: string;
  space_id: string;
  product: Product;
}

/** A user's place in an organisation: the org role and the member id in its space. */
export interface MembershipRec {
  userId: number;
  orgId: number;
  role: OrgRole;
  agentId: string;
}

export interface Avatar {
  hash: string;
  mime: string;
  updated_at_ms: number;
}

export interface AgentRec {
  space: string;
  agent_id: string;
  name: string;
  username: string | null;
  agent_type: "user" | "bot";
  key_id: string | null;
  created_at: string;
  revoked_at: string | null;
  skills_policy: string;
  enforce_mandate: boolean;
  avatar: Avatar | null;
  /** Bots with a live runner show as online without a stream. */
  alwaysOnline?: boolean;
}

export interface Part {
  kind: "text" | "file" | "data";
  text?: string;
  file?: { upload_id: string; name: string; mime_type: string; size: number };
  data?: unknown;
}

export interface Reaction {
  emoji: string;
  agents: string[];
}

export interface EntryRec {
  global_index: number;
  sender: string;
  timestamp_ms: number;
  payload: {
    type: "message" | "system";
    message_id?: string;
    parts?: Part[];
    mentions?: string[];
    reply_to?: number;
    embeds?: unknown[];
    metadata?: Record<string, unknown>;
    kind?: string;
    agent_id?: string;
    reason?: string;
  };
  reactions: Reaction[];
}

export interface RoomMember {
  agent_id: string;
  role: RoomRole;
}

export interface RoomRec {
  id: string;
  space: string;
  name: string;
  kind: Record<string, unknown> & { type: string };
  status: "active" | "closed" | "archived" | "deleted";
  /** Channels anyone in the space may read and join. */
  public: boolean;
  members: RoomMember[];
  meta: Record<string, unknown>;
  created_at_ms: number;
  entries: EntryRec[];
  nextIndex: number;
  /** Read offsets per member. */
  offsets: Map<string, { index: number; at_ms: number }>;
  /** Typing members and when their typing lapses. */
  typing: Map<string, number>;
  muted: Set<string>;
  /** Threads: the parent room and the anchor entry's index. */
  parent?: string;
  anchor?: number;
  /** Entries older than this (ms) are past the room's history floor and not served. */
  historyFloorMs?: number;
}

/** How the next posts to a room are answered (set by tests). */
export interface PostAnswerRule {
  /** "no-index": the answer lacks `global_index`; "no-index-quiet": the stream is not told either. */
  mode: "no-index" | "no-index-quiet";
  left: number;
}

export interface EngineToken {
  space: string;
  agentId: string;
  expiresAt: number;
}

export interface AppSession {
  token: string;
  userId: number;
  orgId: number | null;
  engineToken: string | null;
  engineRefresh: string | null;
  /** What the app backend says about the engine key behind the session. */
  keyState: "ok" | "expired" | "revoked";
}

export interface UploadRec {
  upload_id: string;
  space: string;
  room: string;
  name: string;
  mime_type: string;
  size: number;
  key: string;
  complete: boolean;
  /** Part of the seeded data, not handed out to a client. */
  seeded?: boolean;
}

export interface InviteRec {
  id: string;
  token: string;
  orgId: number;
  email: string;
  role: OrgRole;
  invitedBy: string;
  expires_at: string;
  used: boolean;
}

/** A mailed password-reset link: good once, for an hour. */
export interface ResetLinkRec {
  token: string;
  userId: number;
  expiresAt: number;
  used: boolean;
}

export interface AgentStatusLine {
  state: "working" | "idle";
  room_id: string | null;
  text: string;
  at_ms: number;
}

/** A schedule as the engine lists it, plus the space it belongs to. */
export interface ScheduleRec {
  space: string;
  room_id: string;
  name: string;
  target_agent: string;
  command: string;
  schedule_type: string;
  schedule_value: string;
  enabled: boolean;
  created_by?: string;
  next_run_ms?: number;
  last_run_ms?: number;
}

export const PENDING_FLOOR = 1e12;

export function randomToken(prefix: string): string {
  return `${prefix}${randomBytes(18).toString("base64url")}`;
}

export class World {
  users: UserRec[] = [];
  orgs: OrgRec[] = [];
  memberships: MembershipRec[] = [];
  agents: AgentRec[] = [];
  rooms = new Map<string, RoomRec>();
  engineTokens = new Map<string, EngineToken>();
  refreshTokens = new Map<string, { space: string; agentId: string }>();
  sessions = new Map<string, AppSession>();
  blocks = new Map<number, Map<string, string>>();
  reports: { id: string; userId: number; body: unknown }[] = [];
  pushTokens = new Map<string, number>();
  uploads = new Map<string, UploadRec>();
  invites: InviteRec[] = [];
  resetLinks: ResetLinkRec[] = [];
  agentStatus = new Map<string, { current: AgentStatusLine | null; log: AgentStatusLine[] }>();
  schedules: ScheduleRec[] = [];
  /** Photo bytes by their SHA-256 (hex). */
  photos = new Map<string, { mime: string; bytes: Buffer }>();
  /** Scripted answers to posts, by room id. */
  postAnswers = new Map<string, PostAnswerRule>();
  /** Agents whose page holds a stream open, per space. */
  streaming = new Map<string, Map<string, number>>();
  nextUserId = 1;
  nextOrgId = 1;

  constructor(
    readonly now: () => number,
    readonly tokenTtlMs: number,
  ) {}

  user(id: number): UserRec | undefined {
    return this.users.find((u) => u.id === id);
  }
  userByEmail(email: string): UserRec | undefined {
    const wanted = email.trim().toLowerCase();
    return this.users.find((u) => u.email.toLowerCase() === wanted);
  }
  org(id: number): OrgRec | undefined {
    return this.orgs.find((o) => o.id === id);
  }
  orgBySpace(space: string): OrgRec | undefined {
    return this.orgs.find((o) => o.space_id === space);
  }
  membership(userId: number, orgId: number): MembershipRec | undefined {
    return this.memberships.find((m) => m.userId === userId && m.orgId === orgId);
  }
  orgsOf(userId: number): (OrgRec & { role: OrgRole })[] {
    return this.memberships
      .filter((m) => m.userId === userId)
      .map((m) => ({ ...this.org(m.orgId)!, role: m.role }));
  }
  agent(space: string, agentId: string): AgentRec | undefined {
    return this.agents.find((a) => a.space === space && a.agent_id === agentId);
  }
  agentsOf(space: string): AgentRec[] {
    return this.agents.filter((a) => a.space === space);
  }
  roomsOf(space: string): RoomRec[] {
    return [...this.rooms.values()].filter((r) => r.space === space);
  }

  /** A person's member record in a space, made when they join its organisation. */
  addPerson(space: string, user: UserRec, agentId?: string): AgentRec {
    const handle =
      user.email
        .split("@")[0]!
        .toLowerCase()
        .replace(/[^a-z0-9._-]/g, "") || "member";
    let id = agentId ?? `${space.split("-")[0]}-${handle}`;
    for (let n = 2; this.agent(space, id); n++) id = `${space.split("-")[0]}-${handle}${n}`;
    const agent: AgentRec = {
      space,
      agent_id: id,
      name: user.name,
      username: handle,
      agent_type: "user",
      key_id: null,
      created_at: new Date(this.now()).toISOString(),
      revoked_at: null,
      skills_policy: "mandate_first",
      enforce_mandate: false,
      avatar: null,
    };
    this.agents.push(agent);
    return agent;
  }

  // --- engine tokens --------------------------------------------------------

  issueEngineTokens(space: string, agentId: string): { token: string; refresh_token: string } {
    const token = randomToken("et_");
    const refresh = randomToken("rt_");
    this.engineTokens.set(token, { space, agentId, expiresAt: this.now() + this.tokenTtlMs });
    this.refreshTokens.set(refresh, { space, agentId });
    return { token, refresh_token: refresh };
  }

  /** The member a bearer token stands for, or null when it is not valid now. */
  checkEngineToken(token: string): EngineToken | null {
    const rec = this.engineTokens.get(token);
    if (rec && rec.expiresAt > this.now()) return rec;
    return null;
  }

  // --- app sessions ---------------------------------------------------------

  openSession(userId: number, orgId: number | null): AppSession {
    const session: AppSession = {
      token: randomToken("st_"),
      userId,
      orgId,
      engineToken: null,
      engineRefresh: null,
      keyState: "ok",
    };
    this.sessions.set(session.token, session);
    this.renewSessionKeys(session);
    return session;
  }

  /** A new session token (and engine key) in place of an old session. */
  rotateSession(old: AppSession): AppSession {
    this.sessions.delete(old.token);
    const session: AppSession = { ...old, token: randomToken("st_") };
    this.sessions.set(session.token, session);
    this.renewSessionKeys(session);
    return session;
  }

  /** New engine tokens for the session's current organisation. */
  renewSessionKeys(session: AppSession): void {
    session.keyState = "ok";
    if (session.orgId === null) {
      session.engineToken = null;
      session.engineRefresh = null;
      return;
    }
    const org = this.org(session.orgId);
    const member = this.membership(session.userId, session.orgId);
    if (!org || !member) return;
    const pair = this.issueEngineTokens(org.space_id, member.agentId);
    session.engineToken = pair.token;
    session.engineRefresh = pair.refresh_token;
  }

  // --- room helpers -----------------------------------------------------------

  isMember(room: RoomRec, agentId: string): boolean {
    return room.members.some((m) => m.agent_id === agentId);
  }

  /** Appends an entry to a room and answers it. */
  append(room: RoomRec, sender: string, payload: EntryRec["payload"], at = this.now()): EntryRec {
    const entry: EntryRec = {
      global_index: room.nextIndex,
      sender,
      timestamp_ms: at,
      payload,
      reactions: [],
    };
    room.nextIndex += 1;
    room.entries.push(entry);
    return entry;
  }

  addRoom(init: {
    id: string;
    space: string;
    name: string;
    kind: RoomRec["kind"];
    members: RoomMember[];
    public?: boolean;
    parent?: string;
    anchor?: number;
    createdAt?: number;
    meta?: Record<string, unknown>;
  }): RoomRec {
    const room: RoomRec = {
      id: init.id,
      space: init.space,
      name: init.name,
      kind: init.kind,
      status: "active",
      public: init.public ?? false,
      members: init.members,
      meta: init.meta ?? {},
      created_at_ms: init.createdAt ?? this.now(),
      entries: [],
      nextIndex: 1,
      offsets: new Map(),
      typing: new Map(),
      muted: new Set(),
      ...(init.parent !== undefined ? { parent: init.parent, anchor: init.anchor } : {}),
    };
    this.rooms.set(room.id, room);
    return room;
  }

  threadsOf(parent: RoomRec): RoomRec[] {
    return [...this.rooms.values()].filter((r) => r.parent === parent.id);
  }
}
