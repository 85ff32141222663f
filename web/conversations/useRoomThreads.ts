// Which messages of the open room carry threads (with their reply counts and
// last activity), kept from the room's thread list and the stream; creating
// a thread on a message and opening one.

import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";
import { ApiError } from "../core/apiError";
import { useAuthState } from "../core/AuthProvider";
import type { EngineRequestOptions } from "../core/engineClient";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import {
  createRoomThread,
  listRoomThreadPage,
  listRoomThreadsCached,
  type RoomThreadPage,
} from "../core/roomCalls";
import { isPendingIndex } from "../core/roomSync";
import { mergeThreadAnchors, toThreadSummaries } from "../core/threadRecords";
import {
  applyThreadUpdate,
  loadedAnchor,
  nextThreadPageTo,
  type ThreadsMap,
  type ThreadUpdateFields,
} from "./threadRules";
import type { IsStale } from "./useRoomMessages";

export const MAX_THREAD_PAGES = 10;
export const THREAD_RETRY_MS = 1000;
export const THREAD_ERROR_MS = 3000;

export const THREAD_CREATE_FAILED = "Failed to create thread. Please try again.";
export const THREAD_OPEN_FAILED = "Thread created but failed to open. Please try again.";
export const THREAD_NOT_LOADED = "Message not loaded. Scroll up to load more history.";

const TAG = "threads";
const SILENT: EngineRequestOptions = { silent: true };
const EMPTY: ThreadsMap = new Map();

export interface ActiveThread {
  threadRoomId: string;
  parentRoomId: string;
  anchorIndex: number;
  /** The parent room's entry the thread hangs on. */
  anchorMessage: Entry;
}

export interface RoomThreadsOptions {
  space: string | null | undefined;
  room: string | null | undefined;
  /** The timeline loader's list. */
  messagesRef: MutableRefObject<Entry[]>;
}

export interface RoomThreads {
  threadsMap: ThreadsMap;
  activeThread: ActiveThread | null;
  setActiveThread: (thread: ActiveThread | null) => void;
  creatingThreadForIndex: number | null;
  threadError: string | null;
  resetThreads: () => void;
  fetchThreads: (isStale: IsStale, from?: number, to?: number) => Promise<void>;
  onThreadUpdate: (event: ThreadUpdateFields) => void;
  handleReplyInThread: (anchorIndex: number, anchorMessage: Entry) => Promise<void>;
  /** Opens a thread whose anchor is loaded; false (with the error shown) otherwise. */
  openThread: (threadRoomId: string) => boolean;
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

/** Retried once after 1 s, unless the load went stale or the engine refused for good. */
async function withRetry(
  call: () => Promise<RoomThreadPage>,
  isStale: IsStale,
): Promise<RoomThreadPage | null> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await call();
    } catch (error) {
      if (isStale()) return null;
      const final = error instanceof ApiError && error.status < 500 && error.status !== 429;
      if (final || attempt === 2) {
        logger.warn(TAG, "Failed to fetch threads:", error);
        return null;
      }
      logger.debug(TAG, "Fetch threads failed, retrying:", error);
      await sleep(THREAD_RETRY_MS);
      if (isStale()) return null;
    }
  }
}

/** The lowest confirmed index of a list sorted by index. */
function lowestConfirmed(list: readonly Entry[]): number | undefined {
  const first = list[0];
  return first && !isPendingIndex(first.global_index) ? first.global_index : undefined;
}

export function useRoomThreads(options: RoomThreadsOptions): RoomThreads {
  const { space, room, messagesRef } = options;
  const { token } = useAuthState();
  const [threadsMap, setThreadsMap] = useState<ThreadsMap>(EMPTY);
  const [activeThread, setActiveThread] = useState<ActiveThread | null>(null);
  const [creatingThreadForIndex, setCreating] = useState<number | null>(null);
  const [threadError, setThreadError] = useState<string | null>(null);
  const current = useRef({ token, space, room });
  current.current = { token, space, room };
  const mapRef = useRef(threadsMap);
  mapRef.current = threadsMap;
  /** Raised by every reset: fetches started before it drop their answers. */
  const generation = useRef(0);
  const creating = useRef(false);
  const errorTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const showError = useCallback((text: string | null) => {
    if (errorTimer.current !== null) clearTimeout(errorTimer.current);
    errorTimer.current = null;
    setThreadError(text);
    if (text !== null)
      errorTimer.current = setTimeout(() => {
        errorTimer.current = null;
        setThreadError(null);
      }, THREAD_ERROR_MS);
  }, []);
  useEffect(
    () => () => {
      if (errorTimer.current !== null) clearTimeout(errorTimer.current);
    },
    [],
  );

  // The open thread belongs to the room it was opened in.
  useEffect(() => setActiveThread(null), [room]);

  const resetThreads = useCallback(() => {
    generation.current += 1;
    setThreadsMap(EMPTY);
  }, []);

  const fetchThreads = useCallback(
    async (isStale: IsStale, from?: number, to?: number) => {
      const { space: s, room: r } = current.current;
      if (!s || !r) return;
      const gen = generation.current;
      const stale = () => isStale() || gen !== generation.current || current.current.room !== r;
      const ranged = from !== undefined || to !== undefined;
      const low = from ?? lowestConfirmed(messagesRef.current);
      let high = to;
      for (let page = 1; page <= MAX_THREAD_PAGES; page += 1) {
        const query = {
          ...(low !== undefined ? { anchor_from: low } : {}),
          ...(high !== undefined ? { anchor_to: high } : {}),
        };
        const answer = await withRetry(
          () =>
            page === 1 && !ranged
              ? listRoomThreadsCached(s, r, SILENT)
              : listRoomThreadPage(s, r, query, SILENT),
          stale,
        );
        if (!answer || stale()) return;
        const summaries = toThreadSummaries(r, answer.threads);
        setThreadsMap((map) => mergeThreadAnchors(map, summaries));
        const next = nextThreadPageTo(summaries, answer.hasMore, low);
        if (next === null) return;
        high = next;
      }
    },
    [messagesRef],
  );

  const onThreadUpdate = useCallback((event: ThreadUpdateFields) => {
    setThreadsMap((map) => applyThreadUpdate(map, event, Date.now()));
  }, []);

  const handleReplyInThread = useCallback(
    async (anchorIndex: number, anchorMessage: Entry) => {
      const { token: t, space: s, room: r } = current.current;
      if (!t || !s || !r || creating.current) return;
      creating.current = true;
      setCreating(anchorIndex);
      showError(null);
      try {
        const id = await createRoomThread(s, r, anchorIndex, SILENT);
        if (current.current.room !== r) return;
        if (id === null) {
          logger.warn(TAG, "Thread created but response missing id:", { room: r, anchorIndex });
          showError(THREAD_OPEN_FAILED);
          return;
        }
        setThreadsMap((map) => {
          const out = new Map(map);
          out.set(anchorIndex, { threadRoomId: id, messageCount: 0, lastActivityAt: Date.now() });
          return out;
        });
        setActiveThread({ threadRoomId: id, parentRoomId: r, anchorIndex, anchorMessage });
      } catch (error) {
        if (current.current.room !== r) return;
        logger.error(TAG, "Failed to create thread:", error);
        showError(THREAD_CREATE_FAILED);
      } finally {
        creating.current = false;
        setCreating(null);
      }
    },
    [showError],
  );

  const openThread = useCallback(
    (threadRoomId: string) => {
      const r = current.current.room;
      if (!r) return false;
      const found = loadedAnchor(mapRef.current, threadRoomId, messagesRef.current);
      if (!found) {
        showError(THREAD_NOT_LOADED);
        return false;
      }
      setActiveThread({
        threadRoomId,
        parentRoomId: r,
        anchorIndex: found.index,
        anchorMessage: found.entry,
      });
      return true;
    },
    [messagesRef, showError],
  );

  return {
    threadsMap,
    activeThread,
    setActiveThread,
    creatingThreadForIndex,
    threadError,
    resetThreads,
    fetchThreads,
    onThreadUpdate,
    handleReplyInThread,
    openThread,
  };
}

/**
 * Opens the thread the router state named once its anchor is in the map and
 * loaded; `wanted` is cleared through `done` when it opened.
 */
export function useOpenThreadWhenLoaded(
  threads: Pick<RoomThreads, "threadsMap" | "setActiveThread">,
  room: string | null | undefined,
  messages: readonly Entry[],
  wanted: string | null,
  done: () => void,
): void {
  const { threadsMap, setActiveThread } = threads;
  useEffect(() => {
    if (!wanted || !room) return;
    const found = loadedAnchor(threadsMap, wanted, messages);
    if (!found) return;
    setActiveThread({
      threadRoomId: wanted,
      parentRoomId: room,
      anchorIndex: found.index,
      anchorMessage: found.entry,
    });
    done();
  }, [threadsMap, messages, wanted, room, setActiveThread, done]);
}
