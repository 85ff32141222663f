// One open thread's replies: shown at once from memory, then the newest page
// (pending sends kept), older pages on demand, kept live from the stream,
// remembered (in memory only), sent to optimistically, with its own typing
// and read offset; the dashboard is told the thread is open.

import { useCallback, useEffect, useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { useDashboardActionsOptional, useMentionDirectory } from "../core/DashboardProvider";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { listMessages } from "../core/roomMessages";
import { isPendingIndex, mergeEntry, RoomMessageMemory } from "../core/roomSync";
import { useSSEManager } from "../core/SSEManagerProvider";
import { useTabActive } from "../dashboard/useAppNavigate";
import { findImplicitTarget } from "./implicitTarget";
import type { SenderInfo } from "./MessageParts";
import { lastConfirmed, readPageEntries } from "./timelineMerge";
import { useOffsetCommit } from "./useOffsetCommit";
import { useOlderPageLoader } from "./useOlderPageLoader";
import { useRoomSend } from "./useRoomSend";
import type { ActiveThread } from "./useRoomThreads";
import { NEWEST_BEFORE_INDEX, useSendMessage, type RecoveryTimers } from "./useSendMessage";
import { useTyping } from "./useTyping";

export const THREAD_PAGE = 50;
export const STICK_PX = 60;
export const THREAD_HIGHLIGHT_MS = 1600;
const SCROLL_AFTER_LOAD_MS = 100;
const SCROLL_AFTER_ENTRY_MS = 50;
const TAG = "thread";

/** Two sends in the same millisecond still get different pending indexes. */
export const threadPendingIndex = (sendTimeMs: number): number =>
  Math.floor(sendTimeMs * 1000 + Math.random() * 1000);

const messageIdOf = (e: Entry): unknown => e.payload?.message_id;

/** The newest page, with the pending sends it does not carry yet kept after it. */
export function withPendingKept(page: readonly Entry[], current: readonly Entry[]): Entry[] {
  const ids = new Set<unknown>(page.map(messageIdOf).filter((id) => typeof id === "string"));
  const pending = current.filter((e) => isPendingIndex(e.global_index) && !ids.has(messageIdOf(e)));
  return [...page, ...pending];
}

export interface ThreadPanelOptions {
  thread: ActiveThread;
  getAgentInfo: (id: string) => SenderInfo;
  /** The scroll container of the replies. */
  container: HTMLDivElement | null;
  /** Scrolls to the last reply. */
  scrollToEnd: () => void;
  captureAnchor?: () => boolean;
  restoreAnchor?: () => boolean;
}

export function useThreadPanel(options: ThreadPanelOptions) {
  const { thread, getAgentInfo, container } = options;
  const id = thread.threadRoomId;
  const { token, space, agentId } = useAuthState();
  const actions = useDashboardActionsOptional();
  const handles = useMentionDirectory();
  const tabActive = useTabActive();
  const { subscribeToRoom, subscriptionEpoch } = useSSEManager();
  const latest = useRef(options);
  latest.current = options;

  const [messages, setMessagesState] = useState<Entry[]>([]);
  const messagesRef = useRef<Entry[]>([]);
  const setMessages = useCallback((next: Entry[] | ((list: Entry[]) => Entry[])) => {
    const value = typeof next === "function" ? next(messagesRef.current) : next;
    if (value === messagesRef.current) return;
    messagesRef.current = value;
    setMessagesState(value);
  }, []);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState(false);
  const [highlighted, setHighlighted] = useState<number | null>(null);
  const stickToBottom = useRef(true);
  const activeRoomRef = useRef<string | null>(id);
  activeRoomRef.current = id;
  const pendingMessageTimeouts = useRef<RecoveryTimers>(new Map());
  const loadedThreads = useRef(new Set<string>());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const later = useCallback((ms: number, run: () => void) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      run();
    }, ms);
    timers.current.add(timer);
  }, []);
  const scrollToEndLater = useCallback(
    (ms: number) => later(ms, () => latest.current.scrollToEnd()),
    [later],
  );

  const older = useOlderPageLoader({
    space,
    room: id,
    messages,
    setMessages,
    pageSize: THREAD_PAGE,
    container,
    captureAnchor: options.captureAnchor,
    restoreAnchor: options.restoreAnchor,
  });
  const setHasMore = older.setHasMore;
  const hasMoreRef = useRef(older.hasMore);
  hasMoreRef.current = older.hasMore;

  const typing = useTyping(id);
  const setTypingAgents = typing.setTypingAgents;
  const commitOffset = useOffsetCommit(id);
  const commitRef = useRef(commitOffset);
  commitRef.current = commitOffset;

  // Entering a thread: its remembered copy at once, then always the newest page.
  useEffect(() => {
    if (!token || !space || !id) return;
    let stale = false;
    setLoadError(false);
    setHighlighted(null);
    stickToBottom.current = true;
    const memory = RoomMessageMemory.get(id);
    if (memory) {
      setMessages([...memory.messages]);
      setHasMore(memory.hasMore);
      setLoading(false);
      scrollToEndLater(SCROLL_AFTER_LOAD_MS);
    } else {
      setMessages([]);
      setHasMore(false);
      setLoading(true);
    }
    listMessages(
      space,
      id,
      { limit: THREAD_PAGE, before_index: NEWEST_BEFORE_INDEX },
      { silent: true },
    ).then(
      (page) => {
        if (stale) return;
        const entries = readPageEntries(page.entries);
        loadedThreads.current.add(id);
        setMessages((list) => withPendingKept(entries, list));
        setHasMore(page.has_more === true && entries.length > 0);
        const last = lastConfirmed(entries);
        if (last) commitRef.current(last.global_index);
        setLoading(false);
        if (!memory) scrollToEndLater(SCROLL_AFTER_LOAD_MS);
      },
      (error: unknown) => {
        if (stale) return;
        logger.error(TAG, "Failed to fetch thread messages:", error);
        if (!memory) setLoadError(true);
        setLoading(false);
      },
    );
    return () => {
      stale = true;
    };
  }, [token, space, id, setMessages, setHasMore, scrollToEndLater]);

  // Remembered after each change (not the one that still carries the last
  // thread's list, not while loading, only once the thread loaded). Never
  // written to the encrypted cache, never caught up: no `syncedTo`.
  const persistedFor = useRef(id);
  useEffect(() => {
    if (persistedFor.current !== id) {
      persistedFor.current = id;
      return;
    }
    if (loading || !loadedThreads.current.has(id)) return;
    RoomMessageMemory.set(id, { messages, hasMore: hasMoreRef.current, filledAt: Date.now() });
  }, [messages, id, loading]);

  // Live entries and typing of the thread room.
  useEffect(() => {
    if (!id) return;
    const recovery = pendingMessageTimeouts.current;
    const subscription = subscribeToRoom(id, {
      onEntry: (event) => {
        if (activeRoomRef.current !== id) return;
        const entry = event.entry;
        if (!entry || typeof entry.global_index !== "number") return;
        const messageId = entry.payload?.message_id;
        if (typeof messageId === "string") {
          const timer = recovery.get(messageId);
          if (timer !== undefined) {
            clearTimeout(timer);
            recovery.delete(messageId);
          }
        }
        setMessages((list) => mergeEntry(list, entry));
        if (!isPendingIndex(entry.global_index)) commitRef.current(entry.global_index);
        setTypingAgents((list) =>
          list.includes(entry.sender) ? list.filter((a) => a !== entry.sender) : list,
        );
        if (stickToBottom.current) scrollToEndLater(SCROLL_AFTER_ENTRY_MS);
      },
      onTyping: (event) => {
        if (activeRoomRef.current !== id || typeof event.agent_id !== "string") return;
        const agent = event.agent_id;
        setTypingAgents((list) => {
          if (event.typing === true) return list.includes(agent) ? list : [...list, agent];
          return list.includes(agent) ? list.filter((a) => a !== agent) : list;
        });
      },
    });
    const pending = timers.current;
    return () => {
      subscription.unsubscribe();
      for (const timer of recovery.values()) clearTimeout(timer);
      recovery.clear();
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, [id, subscriptionEpoch, subscribeToRoom, setMessages, setTypingAgents, scrollToEndLater]);

  // The dashboard knows the open thread while this tab is in front.
  useEffect(() => {
    if (!actions || !tabActive || !id) return;
    const parent = thread.parentRoomId;
    actions.setActiveThread(id);
    return () => {
      actions.setActiveThread(null);
      commitRef.current.flush();
      if ((actions.getRoomSnapshot(parent)?.thread_unread_count ?? 0) > 0)
        void actions.refreshRooms();
    };
  }, [actions, tabActive, id, thread.parentRoomId]);

  // Sending, as in the room: the implicit target from the thread's own entries.
  const send = useSendMessage({
    space,
    room: id,
    agentId,
    setMessages,
    messagesRef,
    pendingMessageTimeouts,
    activeRoomRef,
    optimisticIndex: threadPendingIndex,
  });
  const implicitTarget = findImplicitTarget(messages, agentId, getAgentInfo);
  const roomSend = useRoomSend({
    space,
    room: id,
    kind: null,
    mentionDirectory: handles,
    implicitTarget,
    send,
    clearTyping: typing.clear,
    stickToBottomRef: stickToBottom,
    scrollToEnd: () => scrollToEndLater(SCROLL_AFTER_ENTRY_MS),
  });

  // A quoted reply: scrolled to and highlighted, older pages loaded until it is there.
  const [quoteTarget, setQuoteTarget] = useState<number | null>(null);
  const openQuote = useCallback((index: number) => {
    stickToBottom.current = false;
    setQuoteTarget(index);
  }, []);
  useEffect(() => setQuoteTarget(null), [id]);
  const loadOlder = older.loadOlder;
  useEffect(() => {
    if (quoteTarget === null || older.loadingOlder) return;
    if (messages.some((e) => e.global_index === quoteTarget)) {
      setQuoteTarget(null);
      setHighlighted(quoteTarget);
      later(THREAD_HIGHLIGHT_MS, () => setHighlighted(null));
      return;
    }
    if (older.hasMore) void loadOlder();
    else setQuoteTarget(null);
  }, [quoteTarget, messages, older.hasMore, older.loadingOlder, loadOlder, later]);

  return {
    space,
    agentId: agentId ?? "",
    messages,
    loading,
    loadError,
    older,
    stickToBottom,
    highlighted,
    openQuote,
    typing: typing.typingAgents.filter((a) => a !== agentId),
    onInputChange: typing.handleInputChange,
    send: roomSend,
    implicitTarget,
  };
}

export type ThreadPanelState = ReturnType<typeof useThreadPanel>;
