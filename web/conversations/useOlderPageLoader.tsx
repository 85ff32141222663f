// The simple older-page loader of thread panels and document discussions:
// pages back before the first entry when the pane is scrolled near its top,
// keeping the view where it was, and the "Earlier messages" button.

import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type Dispatch,
  type ReactNode,
  type SetStateAction,
} from "react";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { listMessages } from "../core/roomMessages";
import { Spinner } from "../ui/Spinner";
import { readPageEntries } from "./timelineMerge";

export const OLDER_LOAD_PX = 80;

export interface OlderPageLoaderOptions {
  space: string | null | undefined;
  room: string | null | undefined;
  messages: readonly Entry[];
  setMessages: Dispatch<SetStateAction<Entry[]>>;
  pageSize: number;
  container: HTMLElement | null;
  /** Answers true when it took care of keeping the view in place. */
  captureAnchor?: () => boolean;
  /** Answers true when it put the view back itself. */
  restoreAnchor?: () => boolean;
}

export interface OlderPageLoader {
  hasMore: boolean;
  loadingOlder: boolean;
  loadOlder: () => Promise<void>;
  onScroll: () => void;
  setHasMore: (more: boolean) => void;
}

export function useOlderPageLoader(options: OlderPageLoaderOptions): OlderPageLoader {
  const { messages, setMessages, container } = options;
  const [hasMore, setHasMore] = useState(false);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const latest = useRef(options);
  latest.current = options;
  const busy = useRef(false);
  const noted = useRef<{ height: number; top: number } | null>(null);
  const state = useRef({ hasMore });
  state.current = { hasMore };

  const loadOlder = useCallback(async () => {
    const o = latest.current;
    const { space, room } = o;
    const first = o.messages[0];
    if (!space || !room || !first || busy.current || !state.current.hasMore) return;
    busy.current = true;
    setLoadingOlder(true);
    try {
      const page = await listMessages(space, room, {
        limit: o.pageSize,
        before_index: first.global_index,
      });
      if (latest.current.room !== room || latest.current.space !== space) return;
      const entries = readPageEntries(page.entries);
      setHasMore(page.has_more === true && entries.length > 0);
      if (entries.length === 0) return;
      const el = latest.current.container;
      if (!latest.current.captureAnchor?.() && el)
        noted.current = { height: el.scrollHeight, top: el.scrollTop };
      setMessages((list) => {
        const known = new Set(list.map((e) => e.global_index));
        const older = entries.filter((e) => !known.has(e.global_index));
        return [...older, ...list].sort((a, b) => a.global_index - b.global_index);
      });
    } catch (error) {
      logger.warn("messages", "Failed to load earlier messages:", error);
    } finally {
      busy.current = false;
      if (latest.current.room === room) setLoadingOlder(false);
    }
  }, [setMessages]);

  // Entries put in front keep the view where it was.
  useLayoutEffect(() => {
    const was = noted.current;
    noted.current = null;
    if (!was || !container) return;
    if (latest.current.restoreAnchor?.()) return;
    container.scrollTop = was.top + (container.scrollHeight - was.height);
  }, [messages, container]);

  const onScroll = useCallback(() => {
    const el = latest.current.container;
    if (!el || el.scrollHeight <= el.clientHeight) return;
    if (el.scrollTop <= OLDER_LOAD_PX) void loadOlder();
  }, [loadOlder]);

  return { hasMore, loadingOlder, loadOlder, onScroll, setHasMore };
}

export interface EarlierMessagesButtonProps {
  hasMore: boolean;
  loading: boolean;
  onLoad: () => void;
  startLabel?: ReactNode;
}

export function EarlierMessagesButton({
  hasMore,
  loading,
  onLoad,
  startLabel,
}: EarlierMessagesButtonProps) {
  if (loading)
    return (
      <div className="flex justify-center py-2">
        <Spinner className="size-4" />
      </div>
    );
  if (hasMore)
    return (
      <div className="flex justify-center py-2">
        <button
          type="button"
          onClick={onLoad}
          className="text-xs font-medium text-accent hover:underline"
        >
          Earlier messages
        </button>
      </div>
    );
  return startLabel ? (
    <div className="py-2 text-center text-xs text-ink-3">{startLabel}</div>
  ) : null;
}
