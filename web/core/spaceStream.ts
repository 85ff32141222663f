// The space event stream: one streamed GET of ".../stream" per space and
// token, read line by line, each event tested by its reader and handed to
// its subscribers. Entries go out in 16 ms batches, every other event at
// once. Failures reconnect with a doubling delay (1 s up to 30 s); 45 s
// without a chunk counts as a dead connection; 401, 403 and other 4xx
// answers stop the stream until the token or the space changes.
//
// The subscriber sets, the open connection, the retry count and the session
// key are module-level, so they outlive a remount of the provider.

import { clientEnvironment } from "./clientEnvironment";
import { ConnectionStatus } from "./connectionStatus";
import { EngineClient } from "./engineClient";
import { pathSegment } from "./engineJson";
import { logger } from "./logger";
import { setAgentStatusLine } from "./agentStatus";
import type { AgentUpdate } from "./avatarRecords";
import {
  isStreamEventName,
  readStreamEvent,
  StreamLineReader,
  type EntryEvent,
  type MandateUpdate,
  type OffsetUpdate,
  type PresenceEvent,
  type ReactionUpdate,
  type StepsUpdate,
  type StreamEvent,
  type ThreadUpdate,
  type TypingEvent,
  type WorkUpdate,
} from "./streamEvents";
import { ReconnectSeries } from "./reconnectSeries";
import { invalidateRoomThreads } from "./ttlCache";

export const SILENCE_LIMIT_MS = 45000;
export const ENTRY_BATCH_DELAY_MS = 16;
export const SILENCE_RESTART_DELAY_MS = 10;

const TAG = "sse";

/** What a screen showing a room listens for; every member is optional. */
export interface RoomHandlers {
  onEntry?: (event: EntryEvent) => void;
  onTyping?: (event: TypingEvent) => void;
  onThreadUpdate?: (event: ThreadUpdate) => void;
  onOffsetUpdate?: (event: OffsetUpdate) => void;
  onReaction?: (event: ReactionUpdate) => void;
}

export interface StreamSubscription {
  unsubscribe: () => void;
}

const roomSubscribers = new Map<string, Set<RoomHandlers>>();
const entrySubscribers = new Set<(event: EntryEvent) => void>();
const presenceSubscribers = new Set<(event: PresenceEvent) => void>();
const mandateSubscribers = new Set<(event: MandateUpdate) => void>();
const stepsSubscribers = new Set<(event: StepsUpdate) => void>();
const workSubscribers = new Set<(event: WorkUpdate) => void>();
const agentSubscribers = new Set<(event: AgentUpdate) => void>();

let openConnection: AbortController | null = null;
const retries = new ReconnectSeries();
let sessionKey: string | null = null;

function addTo<T>(set: Set<T>, item: T): StreamSubscription {
  set.add(item);
  return { unsubscribe: () => void set.delete(item) };
}

export function subscribeToRoom(roomId: string, handlers: RoomHandlers): StreamSubscription {
  let set = roomSubscribers.get(roomId);
  if (!set) roomSubscribers.set(roomId, (set = new Set()));
  set.add(handlers);
  return {
    unsubscribe: () => {
      const current = roomSubscribers.get(roomId);
      if (!current) return;
      current.delete(handlers);
      if (current.size === 0) roomSubscribers.delete(roomId);
    },
  };
}

export const subscribeToAllEntries = (cb: (event: EntryEvent) => void) =>
  addTo(entrySubscribers, cb);
export const subscribeToPresence = (cb: (event: PresenceEvent) => void) =>
  addTo(presenceSubscribers, cb);
export const subscribeToMandateUpdates = (cb: (event: MandateUpdate) => void) =>
  addTo(mandateSubscribers, cb);
export const subscribeToStepsUpdates = (cb: (event: StepsUpdate) => void) =>
  addTo(stepsSubscribers, cb);
export const subscribeToWorkUpdates = (cb: (event: WorkUpdate) => void) =>
  addTo(workSubscribers, cb);
export const subscribeToAgentUpdates = (cb: (event: AgentUpdate) => void) =>
  addTo(agentSubscribers, cb);

/** Calls each listener over a copy of the set; one that throws is logged and skipped. */
function each<T>(listeners: Iterable<T>, call: (listener: T) => void, failure: string): void {
  for (const listener of [...listeners]) {
    try {
      call(listener);
    } catch (error) {
      logger.error(TAG, failure, error);
    }
  }
}

function roomHandlers(roomId: string): RoomHandlers[] {
  return [...(roomSubscribers.get(roomId) ?? [])];
}

function deliverEntry(event: EntryEvent): void {
  each(entrySubscribers, (cb) => cb(event), "Error in global entry subscriber:");
  each(roomHandlers(event.room_id), (h) => h.onEntry?.(event), "Error in room entry subscriber:");
}

/** Hands one read event (other than an entry) to its subscribers. */
function deliver(event: Exclude<StreamEvent, { event: "entry" }>, space: string): void {
  switch (event.event) {
    case "typing": {
      const r = event.record;
      each(roomHandlers(r.room_id), (h) => h.onTyping?.(r), "Error in typing subscriber:");
      return;
    }
    case "presence":
      each(presenceSubscribers, (cb) => cb(event.record), "Error in presence subscriber:");
      return;
    case "agent_status":
      setAgentStatusLine(space, event.record.agent_id, event.record.line);
      return;
    case "mandate_update":
      each(mandateSubscribers, (cb) => cb(event.record), "Error in mandate subscriber:");
      return;
    case "thread_update": {
      const r = event.record;
      invalidateRoomThreads(r.room_id);
      each(
        roomHandlers(r.room_id),
        (h) => h.onThreadUpdate?.(r),
        "Error in thread update subscriber:",
      );
      return;
    }
    case "offset_update": {
      const r = event.record;
      each(roomHandlers(r.room_id), (h) => h.onOffsetUpdate?.(r), "Error in offset subscriber:");
      return;
    }
    case "reaction_update": {
      const r = event.record;
      each(roomHandlers(r.room_id), (h) => h.onReaction?.(r), "Error in reaction subscriber:");
      return;
    }
    case "steps_update":
      each(stepsSubscribers, (cb) => cb(event.record), "Error in steps update subscriber:");
      return;
    case "work_update":
      each(workSubscribers, (cb) => cb(event.record), "Error in work update subscriber:");
      return;
    case "agent_update":
      each(agentSubscribers, (cb) => cb(event.record), "Error in agent update subscriber:");
      return;
  }
}

const errorName = (error: unknown): string =>
  error instanceof Error ? error.name : typeof error === "string" ? "Error" : typeof error;

/**
 * Opens the stream of `space` with `token` and keeps it open until the
 * returned teardown runs. A different token or space than the last run's
 * starts the retry series afresh; without either nothing is opened.
 */
export function startSpaceStream(token: string | null, space: string | null): () => void {
  if (!token || !space) return () => {};
  const key = `${token}:${space}`;
  if (key !== sessionKey) {
    retries.reset();
    sessionKey = key;
    openConnection?.abort();
    openConnection = null;
  }

  let disposed = false;
  let attemptRunning = false;
  let connectDue = false;
  let controller: AbortController | null = null;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let silenceTimer: ReturnType<typeof setTimeout> | null = null;
  let restartTimer: ReturnType<typeof setTimeout> | null = null;
  let batchTimer: ReturnType<typeof setTimeout> | null = null;
  let batch: EntryEvent[] = [];

  const flushBatch = () => {
    batchTimer = null;
    const events = batch;
    batch = [];
    for (const event of events) deliverEntry(event);
  };

  const handle = (event: StreamEvent) => {
    if (event.event === "entry") {
      batch.push(event.record);
      batchTimer ??= setTimeout(flushBatch, ENTRY_BATCH_DELAY_MS);
    } else deliver(event, space);
  };

  const handleData = (name: string | null, data: string) => {
    if (name === null || !isStreamEventName(name)) return;
    try {
      const event = readStreamEvent(name, JSON.parse(data), { space, now: Date.now() });
      if (event) handle(event);
    } catch (error) {
      // The data is message text: only its event name and size go to the log.
      logger.error(
        TAG,
        "Failed to parse SSE event:",
        name,
        `(${data.length} characters)`,
        errorName(error),
      );
    }
  };

  const clearSilence = () => {
    if (silenceTimer) clearTimeout(silenceTimer);
    silenceTimer = null;
  };

  const armSilence = () => {
    clearSilence();
    silenceTimer = setTimeout(() => {
      silenceTimer = null;
      if (disposed) return;
      retries.reset();
      controller?.abort();
      restartTimer = setTimeout(() => {
        restartTimer = null;
        connect();
      }, SILENCE_RESTART_DELAY_MS);
    }, SILENCE_LIMIT_MS);
  };

  const scheduleRetry = () => {
    const delay = retries.fail();
    if (retryTimer) clearTimeout(retryTimer);
    retryTimer = setTimeout(() => {
      retryTimer = null;
      connect();
    }, delay);
  };

  const failed = (error: unknown) => {
    const message = error instanceof Error && error.message ? error.message : "Connection error";
    logger.error(TAG, "SSE connection error:", message);
    ConnectionStatus.set({ status: "error", error: message });
    scheduleRetry();
  };

  async function attempt(ctrl: AbortController): Promise<void> {
    ConnectionStatus.set({ status: "connecting", error: null });
    const bearer = EngineClient.getToken() ?? token;
    const url = `${clientEnvironment().engineOrigin}/v1/spaces/${pathSegment(space!)}/stream`;
    let res: Response;
    try {
      res = await fetch(url, {
        headers: { Authorization: `Bearer ${bearer}` },
        signal: ctrl.signal,
      });
    } catch (error) {
      if (!ctrl.signal.aborted) failed(error);
      return;
    }
    if (ctrl.signal.aborted) {
      void res.body?.cancel().catch(() => {});
      return;
    }
    if (res.status === 401 || res.status === 403) {
      void res.body?.cancel().catch(() => {});
      logger.warn(TAG, "SSE auth failure, not retrying:", res.status);
      ConnectionStatus.set({ status: "error", error: `SSE auth failure: ${res.status}` });
      return;
    }
    if (!res.ok) {
      void res.body?.cancel().catch(() => {});
      const message = `SSE connection failed: ${res.status}`;
      ConnectionStatus.set({ status: "error", error: message });
      if (res.status >= 400 && res.status <= 499) {
        logger.warn(TAG, "SSE client error, not retrying:", res.status);
        return;
      }
      failed(new Error(message));
      return;
    }
    if (!res.body) {
      logger.error(TAG, "SSE response has no body (streaming not supported)");
      ConnectionStatus.set({ status: "error", error: "Streaming not supported" });
      return;
    }

    ConnectionStatus.set({ status: "connected", error: null });
    armSilence();
    const reader = res.body.getReader();
    const decoder = new TextDecoder();
    const lines = new StreamLineReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (ctrl.signal.aborted) return;
        armSilence();
        // The connection delivers (keep-alive comments count): from now on a
        // failure starts the series at 1 s again.
        if (value.length > 0) retries.reset();
        for (const line of lines.push(decoder.decode(value, { stream: true }))) {
          handleData(line.event, line.data);
          if (ctrl.signal.aborted) return;
        }
      }
    } catch (error) {
      if (!ctrl.signal.aborted) {
        clearSilence();
        failed(error);
      }
      return;
    }
    clearSilence();
    if (disposed || ctrl.signal.aborted) return;
    // The server ended the answer. The retry count is not reset here: a
    // server that accepts and drops at once must back off like one that fails.
    ConnectionStatus.set({ status: "disconnected" });
    scheduleRetry();
  }

  function connect(): void {
    if (disposed) return;
    if (attemptRunning) {
      connectDue = true;
      return;
    }
    attemptRunning = true;
    openConnection?.abort();
    const ctrl = new AbortController();
    controller = ctrl;
    openConnection = ctrl;
    void attempt(ctrl).finally(() => {
      attemptRunning = false;
      if (connectDue && !disposed) {
        connectDue = false;
        connect();
      }
    });
  }

  connect();

  return () => {
    disposed = true;
    if (batchTimer) clearTimeout(batchTimer);
    batchTimer = null;
    batch = [];
    for (const timer of [retryTimer, silenceTimer, restartTimer]) if (timer) clearTimeout(timer);
    retryTimer = silenceTimer = restartTimer = null;
    controller?.abort();
    if (openConnection === controller) openConnection = null;
    ConnectionStatus.set({ status: "disconnected", error: null });
  };
}

/** Forgets the connection state and every subscriber (tests). */
export function resetSpaceStream(): void {
  openConnection?.abort();
  openConnection = null;
  retries.reset();
  sessionKey = null;
  roomSubscribers.clear();
  for (const set of [
    entrySubscribers,
    presenceSubscribers,
    mandateSubscribers,
    stepsSubscribers,
    workSubscribers,
    agentSubscribers,
  ])
    set.clear();
}
