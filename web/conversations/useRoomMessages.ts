// The open room's message list: shown at once from memory or the encrypted
// cache, brought up to date with only what is missing, kept live from the
// stream, paged back on demand, and loaded around a message to jump to.
//
// Every asynchronous step checks after each await that its room (and the
// run that started it) is still current, and drops its result otherwise.

import {
  useCallback,
  useEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type Dispatch,
  type MutableRefObject,
  type SetStateAction,
} from "react";
import { useLocation, useNavigate } from "react-router";
import { ApiError } from "../core/apiError";
import { useAuthState } from "../core/AuthProvider";
import { ConnectionStatus } from "../core/connectionStatus";
import { dropCachedRoom, readCachedRoom, scheduleCacheRoom } from "../core/encryptedCache";
import type { EngineRequestOptions } from "../core/engineClient";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { getTyping, listMessages } from "../core/roomMessages";
import {
  catchUpRoom,
  isPendingIndex,
  memberChangeOf,
  mergeEntry,
  RoomMessageMemory,
  RoomScrollMemory,
} from "../core/roomSync";
import { useSSEManager } from "../core/SSEManagerProvider";
import type { ThreadUpdate } from "../core/streamEvents";
import {
  lastConfirmed,
  mergeFetched,
  pageReaches,
  readPageEntries,
  unionMerge,
} from "./timelineMerge";
import { useOffsetCommit, type CommitOffset } from "./useOffsetCommit";
import { NEWEST_BEFORE_INDEX, type RecoveryTimers } from "./useSendMessage";

export const PAGE_SIZE = 20;
export const JUMP_WINDOW = 40;
export const HIGHLIGHT_MS = 1500;

const TAG = "room";
const REFUSALS: readonly number[] = [403, 404, 410];
const QUIET: EngineRequestOptions = { silentOn: REFUSALS };

export type IsStale = () => boolean;

export interface ScrollPosition {
  globalIndex: number;
  offsetFromTop: number;
}

export interface RoomMessagesOptions {
  space: string | null | undefined;
  room: string | null | undefined;
  /** From the router state key "targetMessageIndex". */
  targetMessageIndex?: number | null;
  setTypingAgents: Dispatch<SetStateAction<string[]>>;
  resetThreads: () => void;
  fetchThreads: (isStale: IsStale, from?: number, to?: number) => unknown;
  onThreadUpdate: (event: ThreadUpdate) => void;
  /** The controller's room-details fetch. */
  onRoomEnter: (isStale: IsStale) => unknown;
  /** Raised by the controller when the member joins the room. */
  reloadKey?: number;
  /** The engine refused the room (403). */
  onRefused?: () => void;
  /** The room list holds unread messages for the room. */
  hasUnreadAtEntry: (room: string) => boolean;
}

export interface RoomMessages {
  messages: Entry[];
  setMessages: Dispatch<SetStateAction<Entry[]>>;
  messagesRef: MutableRefObject<Entry[]>;
  loading: boolean;
  loadingOlder: boolean;
  loadingOlderRef: MutableRefObject<boolean>;
  hasMoreRef: MutableRefObject<boolean>;
  activeRoomRef: MutableRefObject<string | null | undefined>;
  stickToBottomRef: MutableRefObject<boolean>;
  scrollAnchor: MutableRefObject<ScrollPosition | null>;
  initialScrollDone: MutableRefObject<boolean>;
  highlightedMessageIndex: number | null;
  pendingMessageTimeouts: MutableRefObject<RecoveryTimers>;
  commitOffset: CommitOffset;
  loadOlderMessages: (beforePrepend?: () => void) => Promise<void>;
}

const isRefusal = (error: unknown): error is ApiError =>
  error instanceof ApiError && REFUSALS.includes(error.status);

const getConnection = () => ConnectionStatus.getSnapshot();

/** Counts the changes of the asked-for message to a new value; clearing it keeps the count. */
function useTargetSequence(target: number | null | undefined) {
  const ref = useRef<{ target: number | null; seq: number }>({ target: null, seq: 0 });
  const wanted = typeof target === "number" && Number.isFinite(target) ? target : null;
  if (wanted !== null && wanted !== ref.current.target)
    ref.current = { target: wanted, seq: ref.current.seq + 1 };
  else if (wanted === null && ref.current.target !== null)
    ref.current = { target: null, seq: ref.current.seq };
  return ref;
}

export function useRoomMessages(options: RoomMessagesOptions): RoomMessages {
  const { space, room, reloadKey = 0 } = options;
  const { token } = useAuthState();
  const { subscribeToRoom, getConnectedAt, subscriptionEpoch } = useSSEManager();
  const navigate = useNavigate();
  const location = useLocation();
  const connectedAt = useSyncExternalStore(
    ConnectionStatus.subscribe,
    () => getConnection().connectedAt,
    () => getConnection().connectedAt,
  );

  const callbacks = useRef(options);
  callbacks.current = options;
  const here = useRef({ navigate, location });
  here.current = { navigate, location };

  const [messages, setMessagesState] = useState<Entry[]>([]);
  const messagesRef = useRef<Entry[]>([]);
  const [loading, setLoadingState] = useState(true);
  const loadingRef = useRef(true);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const loadingOlderRef = useRef(false);
  const hasMoreRef = useRef(true);
  const activeRoomRef = useRef<string | null | undefined>(room);
  activeRoomRef.current = room;
  const stickToBottomRef = useRef(true);
  const scrollAnchor = useRef<ScrollPosition | null>(null);
  const initialScrollDone = useRef(false);
  const [highlightedMessageIndex, setHighlighted] = useState<number | null>(null);
  const pendingMessageTimeouts = useRef<RecoveryTimers>(new Map());
  const syncedTo = useRef<number | undefined>(undefined);
  const liveMark = useRef<number | null>(null);
  const loadedRooms = useRef(new Set<string>());
  /** Per room, the last index of a jump window known to be gap-free below it. */
  const windowTops = useRef(new Map<string, number>());
  /** Raised by every entering run; a resync started for an older run stops. */
  const run = useRef(0);
  const entering = useRef(false);
  const target = useTargetSequence(options.targetMessageIndex);
  const commitOffset = useOffsetCommit(room);
  const commitRef = useRef(commitOffset);
  commitRef.current = commitOffset;

  const setMessages = useCallback<Dispatch<SetStateAction<Entry[]>>>((next) => {
    const value = typeof next === "function" ? next(messagesRef.current) : next;
    if (value === messagesRef.current) return;
    messagesRef.current = value;
    setMessagesState(value);
  }, []);

  const setLoading = useCallback((value: boolean) => {
    loadingRef.current = value;
    setLoadingState(value);
  }, []);

  /** Forgets a room the engine refused: its memory and encrypted copies go. */
  const forget = useCallback((s: string, r: string) => {
    syncedTo.current = undefined;
    loadedRooms.current.delete(r);
    windowTops.current.delete(r);
    RoomMessageMemory.delete(r);
    void dropCachedRoom(s, r);
  }, []);

  const refused = useCallback(
    (error: unknown, s: string, r: string, isStale: IsStale): boolean => {
      if (!isRefusal(error)) return false;
      forget(s, r);
      if (error.status === 403 && !isStale()) callbacks.current.onRefused?.();
      return true;
    },
    [forget],
  );

  const commitNewest = (list: readonly Entry[]) => {
    const last = lastConfirmed(list);
    if (last) commitRef.current(last.global_index);
  };

  /**
   * The last part of entering: the gap since `syncedTo` from `base`, else
   * (no known range, or a reset) the newest page. `remembered` is true when a
   * remembered list without a known range is shown.
   */
  const bringUpToDate = useCallback(
    async (
      s: string,
      r: string,
      base: readonly Entry[] | null,
      remembered: boolean,
      isStale: IsStale,
    ): Promise<void> => {
      /** After a reset, what the discarded copy covered (up to here) leaves the list. */
      let droppedTo: number | null = null;
      if (base && syncedTo.current !== undefined) {
        const to = syncedTo.current;
        try {
          const result = await catchUpRoom(
            s,
            r,
            base.filter((e) => e.global_index <= to),
            to,
            QUIET,
          );
          if (isStale()) return;
          if (result.kind === "ok") {
            syncedTo.current = result.to;
            liveMark.current = Date.now();
            let list = mergeFetched(result.messages, messagesRef.current, result.to);
            if (result.excluded.length > 0)
              list = list.filter((e) => !result.excluded.includes(e.sender));
            if (result.floorMs > 0)
              list = list.filter(
                (e) => isPendingIndex(e.global_index) || !(e.timestamp_ms < result.floorMs),
              );
            setMessages(list);
            commitNewest(result.messages);
            setLoading(false);
            return;
          }
          logger.info(TAG, `cache for ${r} reset: ${result.reason}`);
          syncedTo.current = undefined;
          droppedTo = to;
          void dropCachedRoom(s, r);
        } catch (error) {
          if (isStale()) return;
          if (!refused(error, s, r, isStale))
            logger.warn(TAG, "Failed to catch up messages:", error);
          setLoading(false);
          return;
        }
      }

      try {
        const page = await listMessages(
          s,
          r,
          { limit: PAGE_SIZE, before_index: NEWEST_BEFORE_INDEX },
          QUIET,
        );
        if (isStale()) return;
        loadedRooms.current.add(r);
        const entries = readPageEntries(page.entries);
        const last = entries[entries.length - 1];
        const cutoff = droppedTo;
        const current =
          cutoff === null
            ? messagesRef.current
            : messagesRef.current.filter(
                (e) => isPendingIndex(e.global_index) || e.global_index > cutoff,
              );
        const top = windowTops.current.get(r);
        if (remembered && pageReaches(entries, current, top)) {
          // The page joins the remembered window: both stay, the range stays unknown.
          windowTops.current.set(r, Math.max(top ?? -1, last!.global_index));
          setMessages(unionMerge(entries, current));
        } else {
          windowTops.current.delete(r);
          hasMoreRef.current = page.has_more === true && entries.length > 0;
          syncedTo.current = last?.global_index;
          liveMark.current = Date.now();
          setMessages(mergeFetched(entries, current, last?.global_index ?? -1));
        }
        if (last) commitRef.current(last.global_index);
      } catch (error) {
        if (isStale()) return;
        if (!refused(error, s, r, isStale)) logger.error(TAG, "Failed to fetch messages:", error);
      }
      setLoading(false);
    },
    [refused, setLoading, setMessages],
  );

  // Entering a room, asking for a message, or joining it.
  const seq = target.current.seq;
  useEffect(() => {
    if (!token || !space || !room) return;
    const s = space;
    const r = room;
    const myRun = ++run.current;
    let cleaned = false;
    const isStale: IsStale = () => cleaned || activeRoomRef.current !== r || run.current !== myRun;
    const cb = callbacks.current;
    const targetIndex = target.current.target;

    // What memory holds shows at once.
    const memory = RoomMessageMemory.get(r);
    if (memory) {
      setMessages([...memory.messages]);
      hasMoreRef.current = memory.hasMore;
      syncedTo.current = memory.syncedTo;
      setLoading(false);
    } else {
      setMessages([]);
      hasMoreRef.current = true;
      syncedTo.current = undefined;
    }
    liveMark.current = null;
    cb.setTypingAgents([]);
    stickToBottomRef.current = true;
    scrollAnchor.current = null;
    loadingOlderRef.current = false;
    setLoadingOlder(false);
    initialScrollDone.current = false;
    setHighlighted(null);
    cb.resetThreads();

    // Back where the member left the room, unless there is something new to see.
    const anchor = RoomScrollMemory.get(r);
    if (
      memory &&
      anchor &&
      !anchor.atBottom &&
      targetIndex === null &&
      !cb.hasUnreadAtEntry(r) &&
      memory.messages.some((e) => e.global_index === anchor.globalIndex)
    ) {
      stickToBottomRef.current = false;
      scrollAnchor.current = {
        globalIndex: anchor.globalIndex,
        offsetFromTop: anchor.offsetFromTop,
      };
    }

    // The room's details and who is typing, then the messages, then the threads.
    void cb.onRoomEnter(isStale);
    getTyping(s, r, { silent: true }).then(
      (answer) => {
        if (!isStale()) callbacks.current.setTypingAgents(answer.typing);
      },
      (error: unknown) => logger.warn(TAG, "Failed to fetch typing state:", error),
    );

    let highlightTimer: ReturnType<typeof setTimeout> | null = null;

    const jump = async (index: number) => {
      setLoading(true);
      stickToBottomRef.current = false;
      syncedTo.current = undefined;
      try {
        const page = await listMessages(
          s,
          r,
          { limit: JUMP_WINDOW, before_index: index + JUMP_WINDOW / 2 },
          QUIET,
        );
        if (isStale()) return;
        const entries = readPageEntries(page.entries);
        setMessages(entries);
        loadedRooms.current.add(r);
        const top = entries[entries.length - 1];
        if (top) windowTops.current.set(r, top.global_index);
        else windowTops.current.delete(r);
        if (entries.length > 0)
          void callbacks.current.fetchThreads(
            isStale,
            entries[0]!.global_index,
            entries[entries.length - 1]!.global_index,
          );
        hasMoreRef.current = page.has_more === true && entries.length > 0;
        setHighlighted(index);
        highlightTimer = setTimeout(() => {
          if (!isStale()) setHighlighted(null);
        }, HIGHLIGHT_MS);
        const { navigate: go, location: at } = here.current;
        void go(`${at.pathname}${at.search}${at.hash}`, { replace: true, state: {} });
      } catch (error) {
        if (isStale()) return;
        if (!refused(error, s, r, isStale))
          logger.error(TAG, "Failed to fetch messages around target:", error);
      }
      setLoading(false);
    };

    const main = async () => {
      // A message to jump to.
      if (targetIndex !== null) {
        await jump(targetIndex);
        return;
      }
      // A remembered list filled during this connection is current. Its range
      // must be known: a jump window leaves it unknown and is no current list.
      let base: readonly Entry[] | null = null;
      if (memory) {
        loadedRooms.current.add(r);
        commitNewest(memory.messages);
        const since = getConnection().connectedAt;
        if (
          since !== null &&
          memory.filledAt !== undefined &&
          memory.filledAt >= since &&
          memory.syncedTo !== undefined
        ) {
          liveMark.current = Date.now();
          return;
        }
        base = memory.messages;
      } else {
        // Without one, the encrypted copy.
        setLoading(true);
        const cached = await readCachedRoom<Entry>(s, r);
        if (isStale()) return;
        if (cached) {
          base = cached.messages;
          syncedTo.current = cached.to;
          loadedRooms.current.add(r);
          hasMoreRef.current = true;
          setMessages(mergeFetched(cached.messages, messagesRef.current, cached.to));
          setLoading(false);
        }
      }
      // Then only what is missing, or the newest page.
      await bringUpToDate(
        s,
        r,
        base,
        memory !== undefined && memory.syncedTo === undefined,
        isStale,
      );
    };

    entering.current = true;
    void main().then(() => {
      if (run.current === myRun) entering.current = false;
      if (!isStale()) void callbacks.current.fetchThreads(isStale);
    });

    return () => {
      cleaned = true;
      if (run.current === myRun) entering.current = false;
      if (highlightTimer !== null) clearTimeout(highlightTimer);
    };
  }, [token, space, room, seq, reloadKey, setMessages, setLoading, refused, bringUpToDate]);

  // A fresh stream connection while the room is shown: what was posted while
  // the stream was down is fetched, without touching the view.
  useEffect(() => {
    if (connectedAt === null || !token || !space || !room) return;
    if (entering.current || loadingRef.current || !loadedRooms.current.has(room)) return;
    if (syncedTo.current === undefined) return;
    if (liveMark.current !== null && liveMark.current >= connectedAt) return;
    const myRun = run.current;
    const r = room;
    const isStale: IsStale = () => activeRoomRef.current !== r || run.current !== myRun;
    void bringUpToDate(space, r, messagesRef.current, false, isStale);
    // Only a change of connection starts this; the rest is read as it is then.
  }, [connectedAt]);

  // Live entries and typing for the room.
  useEffect(() => {
    if (!space || !room) return;
    const s = space;
    const r = room;
    const timers = pendingMessageTimeouts.current;
    const subscription = subscribeToRoom(r, {
      onEntry: (event) => {
        if (activeRoomRef.current !== r) return;
        const entry = event.entry;
        if (!entry || typeof entry.global_index !== "number") return;
        const change = memberChangeOf(entry);
        if (change?.kind === "member_excluded") {
          setMessages((list) => {
            const kept = list.filter((e) => e.sender !== change.agentId);
            return kept.length === list.length ? list : kept;
          });
        } else if (change?.kind === "member_restored") {
          syncedTo.current = undefined;
          void dropCachedRoom(s, r);
        }
        const confirmed =
          Number.isFinite(entry.global_index) && !isPendingIndex(entry.global_index);
        const since = getConnectedAt();
        if (
          confirmed &&
          syncedTo.current !== undefined &&
          liveMark.current !== null &&
          since !== null &&
          since <= liveMark.current
        )
          syncedTo.current = Math.max(syncedTo.current, entry.global_index);
        const id = entry.payload?.message_id;
        if (typeof id === "string") {
          const timer = timers.get(id);
          if (timer !== undefined) {
            clearTimeout(timer);
            timers.delete(id);
          }
        }
        setMessages((list) => mergeEntry(list, entry));
        if (confirmed) commitRef.current(entry.global_index);
        callbacks.current.setTypingAgents((list) =>
          list.includes(entry.sender) ? list.filter((a) => a !== entry.sender) : list,
        );
      },
      onTyping: (event) => {
        if (activeRoomRef.current !== r || typeof event.agent_id !== "string") return;
        const agent = event.agent_id;
        callbacks.current.setTypingAgents((list) => {
          if (event.typing === true) return list.includes(agent) ? list : [...list, agent];
          return list.includes(agent) ? list.filter((a) => a !== agent) : list;
        });
      },
      onThreadUpdate: (event) => {
        if (activeRoomRef.current === r) callbacks.current.onThreadUpdate(event);
      },
    });
    return () => {
      subscription.unsubscribe();
      for (const timer of timers.values()) clearTimeout(timer);
      timers.clear();
    };
  }, [space, room, subscriptionEpoch, subscribeToRoom, getConnectedAt, setMessages]);

  // What is shown is remembered, and its known-complete part written to the cache.
  const persistedRoom = useRef(room);
  useEffect(() => {
    if (persistedRoom.current !== room) {
      // This change still carries the previous room's list.
      persistedRoom.current = room;
      return;
    }
    if (loading || !room || !loadedRooms.current.has(room)) return;
    const to = syncedTo.current;
    // The time the list was last brought up to date, not the time of writing:
    // a copy shown but left before its catch-up answered is not current.
    RoomMessageMemory.set(room, {
      messages,
      hasMore: hasMoreRef.current,
      filledAt: liveMark.current ?? 0,
      syncedTo: to,
    });
    if (space && to !== undefined) scheduleCacheRoom(space, room, messages, to);
  }, [messages, room, loading, space]);

  const loadOlderMessages = useCallback(
    async (beforePrepend?: () => void) => {
      const r = activeRoomRef.current;
      const s = space;
      if (!token || !s || !r || loadingOlderRef.current || !hasMoreRef.current) return;
      const first = messagesRef.current[0];
      if (!first) return;
      loadingOlderRef.current = true;
      setLoadingOlder(true);
      const isStale: IsStale = () => activeRoomRef.current !== r;
      try {
        const page = await listMessages(s, r, {
          limit: PAGE_SIZE,
          before_index: first.global_index,
        });
        if (isStale()) return;
        const entries = readPageEntries(page.entries);
        hasMoreRef.current = page.has_more === true && entries.length > 0;
        if (entries.length === 0) return;
        const held = messagesRef.current;
        void callbacks.current.fetchThreads(
          isStale,
          entries[0]!.global_index,
          (held[0]?.global_index ?? first.global_index) - 1,
        );
        beforePrepend?.();
        const indexes = new Set(held.map((e) => e.global_index));
        const older = entries.filter((e) => !indexes.has(e.global_index));
        setMessages(
          [...older, ...messagesRef.current].sort((a, b) => a.global_index - b.global_index),
        );
      } catch (error) {
        if (!isStale()) logger.error(TAG, "Failed to load older messages:", error);
      } finally {
        if (!isStale()) {
          loadingOlderRef.current = false;
          setLoadingOlder(false);
        }
      }
    },
    [token, space, setMessages],
  );

  return {
    messages,
    setMessages,
    messagesRef,
    loading,
    loadingOlder,
    loadingOlderRef,
    hasMoreRef,
    activeRoomRef,
    stickToBottomRef,
    scrollAnchor,
    initialScrollDone,
    highlightedMessageIndex,
    pendingMessageTimeouts,
    commitOffset,
    loadOlderMessages,
  };
}
