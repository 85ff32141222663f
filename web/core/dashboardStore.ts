// The signed-in data store of one space: the room list with unread counts,
// activity and previews, the members, who is online and the schedules. It
// shows the last snapshots at once, loads fresh lists, and keeps them
// current from the space stream with unread rules that survive replays,
// reconnects and list fetches racing live entries.
//
// No React here: the provider (DashboardProvider.tsx) owns one store per
// space and hands its slices to the screens. The notification, badge, focus,
// blocks and avatar photo services are passed in, so the store runs the same
// in the page, in tests and in the ingest benchmark.

import { applyAgentUpdate, droppedAvatarHashes, type AgentUpdate } from "./avatarRecords";
import type { EngineRequestOptions } from "./engineClient";
import { readSnapshot, writeSnapshot } from "./encryptedCache";
import type { Entry } from "./entry";
import { logger } from "./logger";
import {
  listAgentSkillSets,
  listAllAgentSkillSets,
  probeSkillSets,
  type MandateSummary,
} from "./mandateSummaries";
import type { MentionNotification } from "./notifications";
import type { NotifyFacts } from "./notificationRules";
import { mentionDirectoryOf, type MentionDirectory } from "./mentions";
import {
  createDmRoom,
  createdRoomId,
  fetchAgents,
  fetchPresence,
  fetchSchedules,
  joinRoomCall,
  listRooms,
  listRoomThreads,
} from "./roomCalls";
import { dmPeer, isDm, roomPath } from "./roomRecords";
import {
  applyEntryToMemory,
  clearRoomMemory,
  indexOfGlobalIndex,
  RoomMessageMemory,
} from "./roomSync";
import { ApiError } from "./apiError";
import { runPool } from "./runPool";
import type {
  EntryEvent,
  MandateUpdate,
  PresenceEvent,
  StepsUpdate,
  WorkUpdate,
} from "./streamEvents";
import { threadAnchorOf } from "./threadRecords";
import { clearTtlCaches, invalidateRoomDetails, invalidateRoomThreads } from "./ttlCache";
import { tellMemoryListeners } from "./memoryListeners";
import { parseTime } from "./timeFields";
import {
  applyLiveBatch,
  badgeTotal,
  buildRoomList,
  engineActivity,
  findRoom,
  groupRoomsByKind,
  lastMessageOfEntry,
  normaliseAgents,
  readEngineRooms,
  readSchedules,
  roomsSnapshotData,
  updateRoom,
  type Agent,
  type EngineRoom,
  type LiveSummary,
  type RoomListEntry,
  type RoomsByKind,
  type Schedule,
} from "./dashboardRules";

const TAG = "dashboard";
const SNAPSHOT_VERSION = 1;
const SOON_MS = 500;
const MISSING_ROOM_DELAY_MS = 1000;
const MEMBERSHIP_QUESTIONS = 4;
const BLOCKS_WAIT_MS = 5000;
const MANDATE_LOADS = 4;

/** The services of the notification, badge, focus, blocks and photo stores that the dashboard uses. */
export interface DashboardEffects {
  shouldNotify(facts: NotifyFacts): boolean;
  showDesktopNotification(request: MentionNotification): void;
  isAppFocused(): boolean;
  applyBadgeCount(count: number): void;
  isAgentBlocked(agentId: string): boolean;
  waitForBlocksLoaded(timeoutMs: number): Promise<boolean>;
  notifyRoomJoined(room: string): void;
  /** The agent list changed: the avatars shown for agent ids follow it. */
  setAvatarIndex(agents: readonly Agent[]): void;
  /** No agent of the space uses this photo any more: memory and cache let it go. */
  forgetAgentPhoto(space: string, hash: string): void;
}

/** The engine calls the store makes (the real ones unless a test passes its own). */
export interface DashboardCalls {
  listRooms: typeof listRooms;
  fetchAgents: typeof fetchAgents;
  fetchSchedules: typeof fetchSchedules;
  fetchPresence: typeof fetchPresence;
  listRoomThreads: typeof listRoomThreads;
  createDmRoom: typeof createDmRoom;
  joinRoomCall: typeof joinRoomCall;
  probeSkillSets: typeof probeSkillSets;
  listAgentSkillSets: typeof listAgentSkillSets;
  listAllAgentSkillSets: typeof listAllAgentSkillSets;
}

const ENGINE_CALLS: DashboardCalls = {
  listRooms,
  fetchAgents,
  fetchSchedules,
  fetchPresence,
  listRoomThreads,
  createDmRoom,
  joinRoomCall,
  probeSkillSets,
  listAgentSkillSets,
  listAllAgentSkillSets,
};

export interface DashboardRoomsSlice {
  rooms: RoomListEntry[];
  roomsByKind: RoomsByKind;
  schedules: Schedule[] | null;
  schedulesError: string | null;
}

export interface DashboardAgentsSlice {
  agents: Agent[];
  loading: boolean;
  error: string | null;
  onlineAgents: ReadonlySet<string>;
}

export interface DashboardMandatesSlice {
  /** Agent id to the sets it follows, in its order; absent until loaded. */
  mandateSummaries: Record<string, MandateSummary[]>;
  /** Agent id to the "mandate_update" events seen for it (screens refetch on a change). */
  mandateVersions: Record<string, number>;
  /** False once the engine answers 404 to the skill-set collection. */
  mandatesSupported: boolean;
}

export interface DashboardStoreOptions {
  space: string | null;
  /** The member's agent id in the space. */
  me: string | null;
  /** A session token is present. */
  signedIn: boolean;
  effects: DashboardEffects;
  calls?: DashboardCalls;
}

interface HiddenThreadCount {
  threadId: string;
  parentId: string;
  count: number;
}

const SILENT: EngineRequestOptions = { silent: true };
const EMPTY_SET: ReadonlySet<string> = new Set();

export class DashboardStore {
  readonly space: string | null;
  readonly me: string | null;
  private readonly signedIn: boolean;
  private readonly effects: DashboardEffects;
  private readonly calls: DashboardCalls;
  private readonly listeners = new Set<() => void>();
  /** Raised when the store stops; async work started before drops its result. */
  private generation = 0;
  private running = false;

  private roomsSlice: DashboardRoomsSlice;
  private agentsSlice: DashboardAgentsSlice = {
    agents: [],
    loading: false,
    error: null,
    onlineAgents: EMPTY_SET,
  };
  private mandatesSlice: DashboardMandatesSlice = {
    mandateSummaries: {},
    mandateVersions: {},
    mandatesSupported: true,
  };
  private directory: MentionDirectory = mentionDirectoryOf([]);
  private blocked: ReadonlySet<string> = EMPTY_SET;
  private badge = 0;

  // Provider-internal state, reset with the space (a new store per space).
  private roomsLoaded = false;
  private agentsLoaded = false;
  private schedulesLoaded = false;
  private schedulesFromSnapshot = false;
  private activeRoom: string | null = null;
  private activeThread: string | null = null;
  private readonly lastSeen = new Map<string, number>();
  private activity = new Map<string, number | undefined>();
  private threadActivity = new Map<string, number | undefined>();
  private liveSeq = 0;
  private hidden: HiddenThreadCount | null = null;
  private connectedBefore = false;

  private batch: LiveSummary[] = [];
  private roomsRun: Promise<void> | null = null;
  private roomsFollowUp: Promise<void> | null = null;
  private soonTimer: ReturnType<typeof setTimeout> | undefined;

  private readonly missingNoted = new Set<string>();
  private readonly missingNever = new Set<string>();
  private missingTimer: ReturnType<typeof setTimeout> | undefined;

  /** Thread id to "I take part in it" (absent: not known yet). */
  private readonly membership = new Map<string, boolean>();
  private readonly asked = new Set<string>();
  private readonly questions: (() => Promise<void>)[] = [];
  private questionsRunning = 0;

  /** Agents whose summaries were asked for in this space. */
  private readonly mandatesRequested = new Set<string>();
  /** The support probe of this space: one answer shared by every request. */
  private mandatesProbe: Promise<boolean> | null = null;
  /** The bulk list answered 404 in this space: per-agent requests only. */
  private bulkMissing = false;

  constructor(options: DashboardStoreOptions) {
    this.space = options.space;
    this.me = options.me;
    this.signedIn = options.signedIn;
    this.effects = options.effects;
    this.calls = options.calls ?? ENGINE_CALLS;
    // The first refresh starts with the first mount; screens see it loading from the start.
    this.agentsSlice = { ...this.agentsSlice, loading: this.signedIn && this.space !== null };
    this.roomsSlice = {
      rooms: [],
      roomsByKind: groupRoomsByKind([], EMPTY_SET, this.me),
      schedules: null,
      schedulesError: null,
    };
  }

  // -------------------------------------------------------------------------
  // Reading

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getRooms = (): DashboardRoomsSlice => this.roomsSlice;
  getAgents = (): DashboardAgentsSlice => this.agentsSlice;
  getMandates = (): DashboardMandatesSlice => this.mandatesSlice;
  getMentionDirectory = (): MentionDirectory => this.directory;
  getRoomSnapshot = (room: string): RoomListEntry | undefined =>
    findRoom(this.roomsSlice.rooms, room);

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private setRooms(rooms: RoomListEntry[]): void {
    const current = this.roomsSlice;
    if (rooms === current.rooms) return;
    const roomsByKind = groupRoomsByKind(rooms, this.blocked, this.me, current.roomsByKind);
    this.roomsSlice = { ...current, rooms, roomsByKind };
    this.updateBadge();
    this.emit();
  }

  private setRoomsSlice(fields: Partial<DashboardRoomsSlice>): void {
    this.roomsSlice = { ...this.roomsSlice, ...fields };
    this.emit();
  }

  private setAgentsSlice(fields: Partial<DashboardAgentsSlice>): void {
    const previous = this.agentsSlice.agents;
    const next = { ...this.agentsSlice, ...fields };
    const agentsChanged = fields.agents !== undefined && fields.agents !== previous;
    if (agentsChanged) this.directory = mentionDirectoryOf(next.agents);
    this.agentsSlice = next;
    if (agentsChanged) this.followAvatars(previous, next.agents);
    this.emit();
  }

  /** The photo index follows the agents; photos none of them uses any more are dropped. */
  private followAvatars(previous: readonly Agent[], agents: readonly Agent[]): void {
    this.effects.setAvatarIndex(agents);
    if (this.space === null) return;
    for (const hash of droppedAvatarHashes(previous, agents))
      this.effects.forgetAgentPhoto(this.space, hash);
  }

  private updateBadge(): void {
    const total = badgeTotal(this.roomsSlice.rooms, this.roomsSlice.roomsByKind);
    if (total === this.badge) return;
    this.badge = total;
    if (this.running) this.effects.applyBadgeCount(total);
  }

  /** The blocked senders changed: their DMs leave the groups and the badge. */
  setBlocked(ids: ReadonlySet<string>): void {
    if (ids === this.blocked) return;
    this.blocked = ids;
    const { rooms, roomsByKind } = this.roomsSlice;
    this.roomsSlice = {
      ...this.roomsSlice,
      roomsByKind: groupRoomsByKind(rooms, ids, this.me, roomsByKind),
    };
    this.updateBadge();
    this.emit();
  }

  // -------------------------------------------------------------------------
  // Life

  /** Starts the store: snapshots first, then fresh lists. */
  start(): void {
    this.running = true;
    this.generation += 1;
    if (!this.signedIn || this.space === null) return;
    void this.loadSnapshots();
    void this.refresh();
  }

  /** Stops the store (the provider unmounts): timers, memories and request caches go, the badge is 0. */
  stop(): void {
    this.running = false;
    this.generation += 1;
    clearTimeout(this.soonTimer);
    clearTimeout(this.missingTimer);
    this.soonTimer = this.missingTimer = undefined;
    this.batch = [];
    this.questions.length = 0;
    this.membership.clear();
    this.asked.clear();
    this.missingNoted.clear();
    clearRoomMemory();
    clearTtlCaches();
    tellMemoryListeners("spaceLeft");
    this.badge = 0;
    this.effects.applyBadgeCount(0);
  }

  /** A check for async steps: the store is still the one they started for. */
  private current(): () => boolean {
    const generation = this.generation;
    return () => this.running && this.generation === generation;
  }

  private async loadSnapshots(): Promise<void> {
    const space = this.space!;
    const still = this.current();
    try {
      const [rooms, agents, schedules] = await Promise.all([
        readSnapshot(space, "rooms", SNAPSHOT_VERSION),
        readSnapshot(space, "agents", SNAPSHOT_VERSION),
        readSnapshot(space, "schedules", SNAPSHOT_VERSION),
      ]);
      if (!still()) return;
      if (rooms && !this.roomsLoaded && this.roomsSlice.rooms.length === 0) {
        this.setRooms(
          buildRoomList(readEngineRooms(rooms.data), [], this.buildContext(this.liveSeq)),
        );
      }
      if (agents && !this.agentsLoaded && this.agentsSlice.agents.length === 0) {
        this.setAgentsSlice({ agents: normaliseAgents(agents.data) });
      }
      if (schedules && !this.schedulesLoaded && this.roomsSlice.schedules === null) {
        this.schedulesFromSnapshot = true;
        this.setRoomsSlice({ schedules: readSchedules(schedules.data) });
      }
    } catch (err) {
      logger.error(TAG, "Failed to read the list snapshots:", err);
    }
  }

  refresh = async (): Promise<void> => {
    if (this.space === null) return;
    const still = this.current();
    this.setAgentsSlice({ loading: true, error: null });
    await Promise.all([this.refreshAgents(), this.refreshRooms(), this.refreshSchedules()]);
    if (still()) this.setAgentsSlice({ loading: false });
  };

  refreshAgents = async (): Promise<void> => {
    if (this.space === null) return;
    const still = this.current();
    try {
      const answer = await this.calls.fetchAgents(this.space, SILENT);
      if (!still()) return;
      this.agentsLoaded = true;
      this.setAgentsSlice({ agents: normaliseAgents(answer) });
      writeSnapshot(this.space, "agents", SNAPSHOT_VERSION, answer);
    } catch (err) {
      logger.error(TAG, "Failed to refresh agents:", err);
    }
  };

  private async refreshSchedules(): Promise<void> {
    const space = this.space!;
    const still = this.current();
    try {
      const list = await this.calls.fetchSchedules(space);
      if (!still()) return;
      this.schedulesLoaded = true;
      this.schedulesFromSnapshot = false;
      this.setRoomsSlice({ schedules: readSchedules(list), schedulesError: null });
      writeSnapshot(space, "schedules", SNAPSHOT_VERSION, list);
    } catch (err) {
      logger.error(TAG, "Failed to refresh schedules:", err);
      if (still() && !this.schedulesFromSnapshot)
        this.setRoomsSlice({ schedules: null, schedulesError: "Failed to load schedules" });
    }
  }

  /** Loads the room list; a call while one runs shares one follow-up run. */
  refreshRooms = (): Promise<void> => {
    if (!this.roomsRun) {
      this.roomsRun = this.loadRooms().finally(() => {
        this.roomsRun = null;
      });
      return this.roomsRun;
    }
    this.roomsFollowUp ??= this.roomsRun.then(() => {
      this.roomsFollowUp = null;
      return this.refreshRooms();
    });
    return this.roomsFollowUp;
  };

  /** A room list refresh in 500 ms (one timer at a time). */
  refreshRoomsSoon(): void {
    if (this.soonTimer !== undefined || !this.running) return;
    this.soonTimer = setTimeout(() => {
      this.soonTimer = undefined;
      void this.refreshRooms();
    }, SOON_MS);
  }

  private async loadRooms(): Promise<void> {
    if (this.space === null) return;
    const space = this.space;
    const still = this.current();
    const seq = this.liveSeq;
    try {
      const answer = await this.calls.listRooms(space, "all", SILENT);
      if (!still()) return;
      const rooms = readEngineRooms(answer);
      this.applyRoomList(rooms, seq);
      writeSnapshot(space, "rooms", SNAPSHOT_VERSION, roomsSnapshotData(rooms));
    } catch (err) {
      logger.error(TAG, "Failed to refresh rooms:", err);
    }
  }

  private buildContext(fetchSeq: number) {
    return { activeRoom: this.activeRoom, fetchSeq };
  }

  /** Takes in a fetched room list; `fetchSeq` is the live sequence noted when the fetch started. */
  applyRoomList(rooms: readonly EngineRoom[], fetchSeq: number): void {
    const previous = this.roomsLoaded ? this.roomsSlice.rooms : [];
    this.roomsLoaded = true;
    const { activity, threadActivity } = engineActivity(rooms);
    this.activity = activity;
    this.threadActivity = threadActivity;
    this.setRooms(buildRoomList(rooms, previous, this.buildContext(fetchSeq)));
  }

  // -------------------------------------------------------------------------
  // Live entries

  /** One stream entry; the list changes once per batch (flushed in a microtask). */
  ingestEntry(event: EntryEvent): void {
    const entry: Entry = event.entry;
    const room = event.room_id;
    const index = entry?.global_index;
    const sender = entry?.sender;
    if (!room || typeof index !== "number" || typeof sender !== "string" || sender === "") return;

    const reply = typeof event.parent_room_id === "string" && event.parent_room_id !== "";
    const badgeRoom = reply ? event.parent_room_id! : room;
    const system = entry.payload?.type === "system";
    if (reply) invalidateRoomThreads(badgeRoom);
    if (system) invalidateRoomDetails(room);

    const memory = RoomMessageMemory.peek(room);
    if (memory && indexOfGlobalIndex(memory.messages, index) !== -1) return;
    const seen = this.lastSeen.get(room);
    if (seen !== undefined && index <= seen) return;
    this.lastSeen.set(room, index);

    const me = this.me;
    const focused = this.effects.isAppFocused();
    const stamped = parseTime(entry.timestamp_ms);
    const time = stamped ?? Date.now();
    this.liveSeq += 1;
    const seq = this.liveSeq;

    const known = this.activity.has(badgeRoom);
    const engineTime = reply ? this.threadActivity.get(badgeRoom) : this.activity.get(badgeRoom);
    const replay = known && engineTime !== undefined && time <= engineTime;

    let outsideThreads = false;
    if (reply)
      outsideThreads = this.threadMembership(room, badgeRoom, entry, system, stamped, replay);

    this.maybeNotify(room, badgeRoom, entry, system, focused, stamped === undefined || replay);

    if (!focused && reply && room === this.activeThread && !system && sender !== me && !replay) {
      this.hidden =
        this.hidden?.threadId === room
          ? { ...this.hidden, count: this.hidden.count + 1 }
          : { threadId: room, parentId: badgeRoom, count: 1 };
    }

    if (this.roomsLoaded) {
      this.noteMissingRoom(badgeRoom);
      if (this.batch.length === 0) queueMicrotask(() => this.flushLive());
      const summary: LiveSummary = {
        room,
        badgeRoom,
        reply,
        sender,
        time,
        me,
        activeRoom: focused ? this.activeRoom : null,
        activeThread: focused ? this.activeThread : null,
        system,
        outsideThreads,
        seq,
      };
      if (!reply) summary.lastMessage = lastMessageOfEntry(entry);
      this.batch.push(summary);
    }

    applyEntryToMemory(room, entry);
  }

  /** Folds the pending batch into the list: one list update, one notification. */
  flushLive(): void {
    if (this.batch.length === 0) return;
    const batch = this.batch;
    this.batch = [];
    this.setRooms(applyLiveBatch(this.roomsSlice.rooms, batch, this.activity, this.threadActivity));
  }

  /** Whether a reply lies outside my threads for now; asks the engine when it is not known. */
  private threadMembership(
    thread: string,
    parent: string,
    entry: Entry,
    system: boolean,
    stamped: number | undefined,
    replay: boolean,
  ): boolean {
    if (this.me !== null && entry.sender === this.me) this.markParticipant(thread, true);
    const mentions = entry.payload?.mentions;
    if (
      this.me !== null &&
      Array.isArray(mentions) &&
      mentions.includes(this.me) &&
      this.membership.get(thread) === false
    ) {
      this.membership.delete(thread);
      this.asked.delete(thread);
    }
    const known = this.membership.get(thread);
    if (known !== undefined) return !known;
    if (system) return false;
    if (this.roomsLoaded && (stamped === undefined || !replay)) this.askMembership(thread, parent);
    return true;
  }

  private markParticipant(thread: string, participant: boolean): void {
    this.membership.set(thread, participant);
    this.asked.delete(thread);
  }

  private askMembership(thread: string, parent: string): void {
    if (this.asked.has(thread) || this.space === null) return;
    const anchor = Number(thread.slice(thread.lastIndexOf(".") + 1));
    if (!Number.isInteger(anchor)) return;
    this.asked.add(thread);
    const space = this.space;
    const still = this.current();
    this.questions.push(async () => {
      try {
        const threads = await this.calls.listRoomThreads(
          space,
          parent,
          { anchor_from: anchor, anchor_to: anchor },
          SILENT,
        );
        if (!still() || !this.asked.has(thread)) return;
        const match = threads.find(
          (t): t is Record<string, unknown> => threadAnchorOf(t) === anchor,
        );
        const participating = match?.participating;
        this.membership.set(thread, participating !== false);
        if (participating !== false) this.refreshRoomsSoon();
      } catch (err) {
        // Asked again with the thread's next reply.
        if (still()) this.asked.delete(thread);
        logger.debug(TAG, "thread membership not known:", err);
      }
    });
    this.pumpQuestions();
  }

  private pumpQuestions(): void {
    while (this.questionsRunning < MEMBERSHIP_QUESTIONS && this.questions.length > 0) {
      const question = this.questions.shift()!;
      this.questionsRunning += 1;
      void question().finally(() => {
        this.questionsRunning -= 1;
        this.pumpQuestions();
      });
    }
  }

  private maybeNotify(
    room: string,
    badgeRoom: string,
    entry: Entry,
    system: boolean,
    focused: boolean,
    replayed: boolean,
  ): void {
    const target = findRoom(this.roomsSlice.rooms, badgeRoom);
    const sender = entry.sender;
    const facts: NotifyFacts = {
      sender,
      myAgentId: this.me,
      mentions: entry.payload?.mentions,
      system,
      watching: focused && (this.activeRoom === room || this.activeRoom === badgeRoom),
      muted: target?.muted === true,
      blocked: this.effects.isAgentBlocked(sender),
      roomsLoaded: this.roomsLoaded,
      replayed,
    };
    if (!this.effects.shouldNotify(facts)) return;
    const name = this.agentsSlice.agents.find((a) => a.agent_id === sender)?.name ?? sender;
    const request: MentionNotification = {
      sender: name,
      path: roomPath(target ?? { room_id: badgeRoom }),
    };
    if (!isDm(badgeRoom) && target) request.roomName = target.name;
    const still = this.current();
    void this.effects.waitForBlocksLoaded(BLOCKS_WAIT_MS).then(() => {
      if (still() && !this.effects.isAgentBlocked(sender))
        this.effects.showDesktopNotification(request);
    });
  }

  // -------------------------------------------------------------------------
  // Missing rooms

  /** A room the list lacks: the list is refreshed once, 1000 ms after the first note. */
  private noteMissingRoom(room: string): void {
    if (!this.roomsLoaded || this.missingNever.has(room)) return;
    if (findRoom(this.roomsSlice.rooms, room)) return;
    this.missingNoted.add(room);
    if (this.missingTimer !== undefined) return;
    const still = this.current();
    this.missingTimer = setTimeout(() => {
      this.missingTimer = undefined;
      const noted = [...this.missingNoted];
      this.missingNoted.clear();
      void this.refreshRooms().then(() => {
        if (!still()) return;
        for (const id of noted) if (!findRoom(this.roomsSlice.rooms, id)) this.missingNever.add(id);
      });
    }, MISSING_ROOM_DELAY_MS);
  }

  // -------------------------------------------------------------------------
  // Reading marks

  markRoomRead = (room: string): void => {
    this.setRooms(
      updateRoom(this.roomsSlice.rooms, room, (entry) => {
        const readThrough = entry.last_activity_at ?? entry.read_through_at;
        if (entry.unread_count === 0 && readThrough === entry.read_through_at) return entry;
        const next = { ...entry, unread_count: 0 };
        if (readThrough !== undefined) next.read_through_at = readThrough;
        return next;
      }),
    );
  };

  setActiveRoom = (room: string | null): void => {
    this.activeRoom = room;
    if (room !== null) this.markRoomRead(room);
  };

  setActiveThread = (thread: string | null): void => {
    this.activeThread = thread;
    if (thread !== null) this.markParticipant(thread, true);
    if (this.hidden && this.hidden.threadId !== thread) this.hidden = null;
  };

  /** The window gained focus: the open room is read, and replies seen in the open thread stop counting. */
  handleAppFocus = (): void => {
    if (this.activeRoom !== null) this.markRoomRead(this.activeRoom);
    const hidden = this.hidden;
    this.hidden = null;
    if (!hidden || hidden.threadId !== this.activeThread) return;
    this.setRooms(
      updateRoom(this.roomsSlice.rooms, hidden.parentId, (entry) => ({
        ...entry,
        thread_unread_count: Math.max(0, entry.thread_unread_count - hidden.count),
      })),
    );
  };

  // -------------------------------------------------------------------------
  // Other live updates

  onStepsUpdate = (update: StepsUpdate): void => {
    this.setRooms(
      updateRoom(this.roomsSlice.rooms, update.room_id, (entry) => {
        const kind = entry.kind;
        if (kind?.type !== "steps" || !Array.isArray(kind.steps)) return entry;
        const steps = (kind.steps as { id?: unknown }[]).map((step) =>
          step?.id === update.step_id ? update.step : step,
        );
        return { ...entry, kind: { ...kind, steps } };
      }),
    );
  };

  onWorkUpdate = (update: WorkUpdate): void => {
    invalidateRoomDetails(update.room_id);
    const rooms = this.roomsSlice.rooms;
    const current = findRoom(rooms, update.room_id);
    if (update.status !== "active") {
      if (current) this.setRooms(rooms.filter((entry) => entry.room_id !== update.room_id));
      return;
    }
    if (!current) {
      this.noteMissingRoom(update.room_id);
      return;
    }
    this.setRooms(
      updateRoom(rooms, update.room_id, (entry) => {
        const next = { ...entry };
        const at = update.last_activity_at;
        if (
          at !== undefined &&
          (entry.last_activity_at === undefined || at > entry.last_activity_at)
        )
          next.last_activity_at = at;
        if (update.name !== undefined) next.name = update.name;
        if (update.kind) next.kind = update.kind;
        return next;
      }),
    );
  };

  /** An agent's new name, handle or photo (from the stream, or a screen that just saved one). */
  patchAgentLocal = (update: AgentUpdate): void => {
    if (update.space_id !== this.space) return;
    const agents = this.agentsSlice.agents;
    const next = applyAgentUpdate(agents, update);
    if (next !== agents) this.setAgentsSlice({ agents: next.slice() });
  };

  onPresence = (event: PresenceEvent): void => {
    const online = this.agentsSlice.onlineAgents;
    if (online.has(event.agent_id) === event.online) return;
    const next = new Set(online);
    if (event.online) next.add(event.agent_id);
    else next.delete(event.agent_id);
    this.setAgentsSlice({ onlineAgents: next });
  };

  /** A fresh stream connection: presence is loaded; after the first, the room list soon too. */
  onConnected(): void {
    if (this.space === null || !this.running) return;
    if (this.connectedBefore) this.refreshRoomsSoon();
    this.connectedBefore = true;
    const still = this.current();
    this.calls.fetchPresence(this.space, SILENT).then(
      (online) => {
        if (still()) this.setAgentsSlice({ onlineAgents: new Set(online) });
      },
      (err: unknown) => logger.error(TAG, "Failed to fetch presence:", err),
    );
  }

  // -------------------------------------------------------------------------
  // Actions

  setRoomMutedLocal = (room: string, muted: boolean): void => {
    this.setRooms(
      updateRoom(this.roomsSlice.rooms, room, (entry) =>
        entry.muted === muted ? entry : { ...entry, muted },
      ),
    );
  };

  /** The DM room with an agent: an existing one, or a new one. Null on failure. */
  createDm = async (agent: string): Promise<string | null> => {
    if (!this.signedIn || this.space === null) return null;
    const existing = this.roomsSlice.rooms.find(
      (room) => isDm(room.room_id) && dmPeer(room.room_id, this.me) === agent,
    );
    if (existing) return existing.room_id;
    try {
      const id = createdRoomId(await this.calls.createDmRoom(this.space, agent));
      void this.refreshRooms();
      return id;
    } catch (err) {
      logger.error(TAG, "Failed to create DM:", err);
      return null;
    }
  };

  joinRoom = async (room: string): Promise<boolean> => {
    if (this.space === null) return false;
    try {
      await this.calls.joinRoomCall(this.space, room);
    } catch (err) {
      logger.error(TAG, "Failed to join room:", err);
      return false;
    }
    await this.refreshRooms();
    this.effects.notifyRoomJoined(room);
    return true;
  };

  // -------------------------------------------------------------------------
  // Mandate summaries

  private setMandates(fields: Partial<DashboardMandatesSlice>): void {
    this.mandatesSlice = { ...this.mandatesSlice, ...fields };
    this.emit();
  }

  private storeSummaries(lists: Record<string, MandateSummary[]>): void {
    this.setMandates({ mandateSummaries: { ...this.mandatesSlice.mandateSummaries, ...lists } });
  }

  /** Whether the engine has skill sets at all: asked once per space, shared by every request. */
  private mandatesProbed(): Promise<boolean> {
    if (this.mandatesProbe) return this.mandatesProbe;
    const space = this.space!;
    const still = this.current();
    this.mandatesProbe = this.calls.probeSkillSets(space, SILENT).then(
      () => true,
      (err: unknown) => !(err instanceof ApiError && err.status === 404),
    );
    void this.mandatesProbe.then((supported) => {
      if (still() && this.mandatesSlice.mandatesSupported !== supported)
        this.setMandates({ mandatesSupported: supported });
    });
    return this.mandatesProbe;
  }

  /** Loads one agent's summaries again; never rejects. */
  refreshMandateSummary = async (agentId: string): Promise<void> => {
    if (!this.signedIn || this.space === null) return;
    const space = this.space;
    const still = this.current();
    this.mandatesRequested.add(agentId);
    if (!(await this.mandatesProbed()) || !still()) return;
    try {
      const list = await this.calls.listAgentSkillSets(space, agentId, SILENT);
      if (still()) this.storeSummaries({ [agentId]: list });
    } catch (err) {
      if (!still()) return;
      if (err instanceof ApiError && err.status === 404) {
        this.storeSummaries({ [agentId]: [] });
        return;
      }
      this.mandatesRequested.delete(agentId);
      logger.warn(TAG, "Failed to load mandate summary:", agentId, err);
    }
  };

  /** Loads the summaries of the agents not asked for yet in this space (in the background). */
  loadMandateSummaries = (agentIds: readonly string[]): Promise<void> => {
    if (!this.signedIn || this.space === null) return Promise.resolve();
    const agents = [...new Set(agentIds)].filter((id) => !this.mandatesRequested.has(id));
    if (agents.length === 0) return Promise.resolve();
    for (const id of agents) this.mandatesRequested.add(id);
    return this.loadSummaries(this.space, agents);
  };

  private async loadSummaries(space: string, agents: string[]): Promise<void> {
    const still = this.current();
    if (!(await this.mandatesProbed()) || !still()) return;
    if (!this.bulkMissing) {
      try {
        const all = await this.calls.listAllAgentSkillSets(space, SILENT);
        if (!still()) return;
        this.storeSummaries(Object.fromEntries(agents.map((id) => [id, all[id] ?? []])));
        return;
      } catch (err) {
        if (!still()) return;
        if (!(err instanceof ApiError && err.status === 404)) {
          for (const id of agents) this.mandatesRequested.delete(id);
          logger.warn(TAG, "Failed to load mandate summaries:", err);
          return;
        }
        this.bulkMissing = true;
      }
    }
    await runPool(agents, MANDATE_LOADS, (agent) => this.refreshMandateSummary(agent));
  }

  /** A "mandate_update": the agent's count goes up, and a requested agent is loaded again. */
  onMandateUpdate = (update: MandateUpdate): void => {
    const agent = update.agent_id;
    const versions = this.mandatesSlice.mandateVersions;
    this.setMandates({ mandateVersions: { ...versions, [agent]: (versions[agent] ?? 0) + 1 } });
    if (this.mandatesRequested.has(agent)) void this.refreshMandateSummary(agent);
  };
}
