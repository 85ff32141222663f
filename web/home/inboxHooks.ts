// The inbox's data hooks: the unread thread list of the threads store, the
// anchors the threads hang on, each thread's latest replies, and where the
// popover sits.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type RefObject,
} from "react";
import type { Entry } from "../core/entry";
import { isNumber, isObject } from "../core/jsonValues";
import { logger } from "../core/logger";
import type { RoomListEntry } from "../core/dashboardRules";
import { commitReadOffset, listMessages, type MessagePage } from "../core/roomMessages";
import { RoomMessageMemory } from "../core/roomSync";
import { runPool } from "../core/runPool";
import type { ThreadSummary } from "../core/threadRecords";
import { ThreadsStore, type ThreadScope, type ThreadScopeState } from "../core/threadsStore";
import { getUiZoom } from "../dashboard/getUiZoom";
import { isShown } from "../ui/useFocusTrap";
import {
  inboxPlacement,
  loadedLastIndex,
  markThreadsRead,
  type LatestReplies,
  type Placement,
} from "./inboxRules";

const TAG = "inbox";

/** The entries of a message page that carry an index, in index order. */
export function pageEntries(page: MessagePage): Entry[] {
  const entries = Array.isArray(page.entries) ? page.entries : [];
  return entries
    .filter((entry): entry is Entry => isObject(entry) && isNumber(entry.global_index))
    .sort((a, b) => a.global_index - b.global_index);
}

/** The highest index of a room's newest entry, or nothing for an empty room. */
export async function newestIndex(space: string, room: string): Promise<number | undefined> {
  const page = await listMessages(
    space,
    room,
    { limit: 1, before_index: Number.MAX_SAFE_INTEGER },
    { silent: true },
  );
  const entries = pageEntries(page);
  return entries.length > 0 ? entries[entries.length - 1]!.global_index : undefined;
}

export interface MarkAllRead {
  space: string;
  threads: readonly ThreadSummary[];
  discussions: readonly RoomListEntry[];
  latest: ReadonlyMap<string, LatestReplies>;
  /** Reloads the unread thread list; always called at the end. */
  reloadThreads: () => Promise<void>;
  /** Refreshes the room list; called at the end while `stillOpen` holds. */
  refreshRooms: () => Promise<void>;
  stillOpen: () => boolean;
}

/**
 * Marks the unread threads and discussions read up to their newest entry;
 * answers the message to show ("" when all went well). Reviews are never marked.
 */
export async function markAllRead(run: MarkAllRead): Promise<string> {
  const { space } = run;
  let text = "";
  try {
    const [threadFailures, discussionFailures] = await Promise.all([
      markThreadsRead(
        run.threads,
        async (t) =>
          loadedLastIndex(t, run.latest.get(t.threadRoomId)) ??
          (await newestIndex(space, t.threadRoomId)),
        (t, index) => commitReadOffset(space, t.threadRoomId, index),
      ),
      (async () => {
        let failed = 0;
        await runPool(run.discussions, 4, async (room) => {
          try {
            const index = await newestIndex(space, room.room_id);
            if (index !== undefined) await commitReadOffset(space, room.room_id, index);
          } catch {
            failed++;
          }
        });
        return failed;
      })(),
    ]);
    const failed = threadFailures + discussionFailures;
    if (failed > 0) {
      text = `Couldn't mark ${failed} ${failed === 1 ? "item" : "items"} read. Try again.`;
    }
  } catch (err) {
    logger.error(TAG, "Mark all read failed:", err);
    text = "Couldn't mark everything read. Try again.";
  }
  void run.reloadThreads();
  if (run.stillOpen()) {
    run
      .refreshRooms()
      .catch((err: unknown) => logger.warn(TAG, "Refresh after mark read failed:", err));
  }
  return text;
}

export interface ThreadList extends ThreadScopeState {
  reload: () => Promise<void>;
  loadMore: () => Promise<void>;
}

/** One scope of the threads store; subscribing is what makes the loader fill it. */
export function useThreadList(scope: ThreadScope): ThreadList {
  const subscribe = useCallback(
    (listener: () => void) => ThreadsStore.subscribe(scope, listener),
    [scope],
  );
  const state = useSyncExternalStore(subscribe, () => ThreadsStore.getSnapshot()[scope]);
  return useMemo(
    () => ({
      ...state,
      reload: () => ThreadsStore.reload(scope),
      loadMore: () => ThreadsStore.loadMore(scope),
    }),
    [state, scope],
  );
}

/** The calls the reading hooks make; tests pass their own. */
export interface InboxReads {
  listMessages: typeof listMessages;
}

const DEFAULT_READS: InboxReads = { listMessages };

/** Thread room id -> the entry the thread hangs on, each looked up once per space. */
export function useThreadAnchors(
  space: string | null,
  threads: readonly ThreadSummary[],
  reads: InboxReads = DEFAULT_READS,
): ReadonlyMap<string, Entry> {
  const [anchors, setAnchors] = useState<ReadonlyMap<string, Entry>>(new Map());
  const looked = useRef(new Set<string>());
  const spaceRef = useRef(space);

  useEffect(() => {
    if (spaceRef.current === space) return;
    spaceRef.current = space;
    looked.current = new Set();
    setAnchors(new Map());
  }, [space]);

  useEffect(() => {
    if (space === null) return;
    const todo = threads.filter((t) => !looked.current.has(t.threadRoomId));
    if (todo.length === 0) return;
    const seen = looked.current;
    for (const t of todo) seen.add(t.threadRoomId);
    void runPool(todo, 6, async (thread) => {
      try {
        const memory = RoomMessageMemory.peek(thread.parentRoomId)?.messages;
        let anchor = memory?.find((entry) => entry.global_index === thread.anchorIndex);
        if (!anchor) {
          const page = await reads.listMessages(
            space,
            thread.parentRoomId,
            { limit: 2, before_index: thread.anchorIndex + 1 },
            { silent: true },
          );
          if (spaceRef.current !== space || looked.current !== seen) return;
          anchor = pageEntries(page).find((entry) => entry.global_index === thread.anchorIndex);
        }
        if (!anchor) return;
        const found = anchor;
        setAnchors((held) => new Map(held).set(thread.threadRoomId, found));
      } catch (err) {
        logger.debug(TAG, `Failed to load anchor for ${thread.threadRoomId}:`, err);
      }
    });
  }, [space, threads, reads]);

  return anchors;
}

/** Whether a read result should replace the one held for a thread. */
export function newerReplies(held: LatestReplies | undefined, next: LatestReplies): boolean {
  if (!held) return true;
  const a = held.lastActivityAt ?? -Infinity;
  const b = next.lastActivityAt ?? -Infinity;
  if (b > a) return true;
  if (b < a) return false;
  return (next.entries?.length ?? 0) > 0 || (held.entries?.length ?? 0) === 0;
}

/**
 * Thread room id -> the thread's last 3 entries, read whenever its
 * `lastActivityAt` differs from the one last read. A failed read is tried
 * again only when the thread list itself changes (a reload, new activity,
 * the inbox opened again), never because the failure was stored.
 */
export function useLatestReplies(
  space: string | null,
  threads: readonly ThreadSummary[],
  reads: InboxReads = DEFAULT_READS,
): ReadonlyMap<string, LatestReplies> {
  const [latest, setLatest] = useState<ReadonlyMap<string, LatestReplies>>(new Map());
  const marks = useRef(new Map<string, number | undefined>());
  const failed = useRef(new Set<string>());
  const spaceRef = useRef(space);

  useEffect(() => {
    if (spaceRef.current === space) return;
    spaceRef.current = space;
    marks.current = new Map();
    failed.current = new Set();
    setLatest(new Map());
  }, [space]);

  useEffect(() => {
    if (space === null) return;
    const todo = threads.filter(
      (t) =>
        !marks.current.has(t.threadRoomId) ||
        marks.current.get(t.threadRoomId) !== t.lastActivityAt ||
        failed.current.has(t.threadRoomId),
    );
    if (todo.length === 0) return;
    let current = true;
    const done = new Set<string>();
    for (const t of todo) {
      marks.current.set(t.threadRoomId, t.lastActivityAt);
      failed.current.delete(t.threadRoomId);
    }
    const store = (id: string, result: LatestReplies) =>
      setLatest((held) => {
        if (!newerReplies(held.get(id), result)) return held;
        return new Map(held).set(id, result);
      });
    void runPool(todo, 4, async (thread) => {
      if (!current) return;
      const id = thread.threadRoomId;
      try {
        const page = await reads.listMessages(
          space,
          id,
          { limit: 3, before_index: Number.MAX_SAFE_INTEGER },
          { silent: true },
        );
        if (!current || spaceRef.current !== space) return;
        done.add(id);
        store(id, { lastActivityAt: thread.lastActivityAt, entries: pageEntries(page).slice(-3) });
      } catch (err) {
        if (!current || spaceRef.current !== space) return;
        done.add(id);
        logger.debug(TAG, `Failed to load replies for ${id}:`, err);
        failed.current.add(id);
        store(id, { lastActivityAt: thread.lastActivityAt, entries: null });
      }
    });
    return () => {
      current = false;
      // A superseded run's marks are forgotten, so the next run reads those threads again.
      for (const t of todo) if (!done.has(t.threadRoomId)) marks.current.delete(t.threadRoomId);
    };
  }, [space, threads, reads]);

  return latest;
}

function anchorBox(selector: string | undefined) {
  if (!selector) return null;
  const el = document.querySelector(selector);
  if (!el || !isShown(el)) return null;
  const rect = el.getBoundingClientRect();
  if (rect.width <= 0) return null;
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

function placeNow(ref: RefObject<HTMLElement | null>, anchor: string | undefined) {
  return inboxPlacement({
    windowWidth: window.innerWidth,
    windowHeight: window.innerHeight,
    zoom: getUiZoom(),
    anchor: anchorBox(anchor),
    inboxHeight: ref.current?.getBoundingClientRect().height ?? 0,
  });
}

const samePlacement = (a: Placement | null, b: Placement | null) =>
  a === b ||
  (a !== null && b !== null && a.left === b.left && a.top === b.top && a.width === b.width);

/** The popover's placement (nothing: a full-screen sheet), redone on resize and on its own size change. */
export function useInboxPlacement(
  ref: RefObject<HTMLElement | null>,
  anchor: string | undefined,
): Placement | null {
  const [placement, setPlacement] = useState<Placement | null>(() =>
    typeof window === "undefined" ? null : placeNow(ref, anchor),
  );
  useLayoutEffect(() => {
    const update = () =>
      setPlacement((held) => {
        const next = placeNow(ref, anchor);
        return samePlacement(held, next) ? held : next;
      });
    update();
    window.addEventListener("resize", update);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    if (ref.current) observer?.observe(ref.current);
    return () => {
      window.removeEventListener("resize", update);
      observer?.disconnect();
    };
  }, [ref, anchor]);
  return placement;
}
