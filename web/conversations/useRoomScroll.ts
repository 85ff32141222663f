// The scrolling of a room's timeline over the virtual list: stays at the
// bottom while the member reads the newest messages, loads older pages only
// after a gesture near the top without moving the top row, applies anchors
// before paint, and remembers where the member left the room.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type MutableRefObject,
} from "react";
import type { Entry } from "../core/entry";
import { rememberRoomScroll } from "../core/roomSync";
import { useVirtualList } from "../ui/useVirtualList";
import type { VirtualList } from "../ui/VirtualList";
import type { ScrollPosition } from "./useRoomMessages";

export const ROW_ESTIMATE_PX = 80;
export const ROW_OVERSCAN = 10;
export const AT_BOTTOM_PX = 80;
export const OLDER_PAGE_PX = 100;
export const USER_SCROLL_MS = 400;
export const HELD_ANCHOR_MS = 1500;

const estimateSize = () => ROW_ESTIMATE_PX;

export interface RoomScrollOptions {
  room: string | null | undefined;
  visibleMessages: readonly Entry[];
  loading: boolean;
  highlightedMessageIndex: number | null;
  loadOlderMessages: (beforePrepend?: () => void) => Promise<void>;
  scrollAnchor: MutableRefObject<ScrollPosition | null>;
  stickToBottomRef: MutableRefObject<boolean>;
  initialScrollDone: MutableRefObject<boolean>;
  loadingOlderRef: MutableRefObject<boolean>;
  hasMoreRef: MutableRefObject<boolean>;
}

export interface RoomScroll {
  scrollContainer: HTMLDivElement | null;
  setScrollContainer: (el: HTMLDivElement | null) => void;
  virtualizer: VirtualList<HTMLDivElement, HTMLDivElement>;
  handleScroll: () => void;
  markUserScroll: () => void;
  startScrollbarDrag: () => void;
  /** Scrolls to the very bottom and sticks there. */
  scrollToEnd: () => void;
}

/** The row at the given scroll position and its distance from the container's top. */
function anchorAt(
  v: VirtualList<HTMLDivElement, HTMLDivElement>,
  rows: readonly Entry[],
  position: number,
): ScrollPosition | null {
  const item = v.getVirtualItemForOffset(position);
  const entry = item ? rows[item.index] : undefined;
  if (!item || !entry) return null;
  return { globalIndex: entry.global_index, offsetFromTop: item.start - position };
}

export function useRoomScroll(options: RoomScrollOptions): RoomScroll {
  const { room, visibleMessages, loading, highlightedMessageIndex } = options;
  const [scrollContainer, setContainerState] = useState<HTMLDivElement | null>(null);
  const latest = useRef(options);
  latest.current = options;
  const rowsRef = useRef(visibleMessages);
  rowsRef.current = visibleMessages;
  const lastPosition = useRef(0);
  const lastGesture = useRef(0);
  const dragging = useRef(false);
  const held = useRef<{ anchor: ScrollPosition; at: number } | null>(null);
  const containerRef = useRef<HTMLDivElement | null>(null);

  // Stable while the rows stay the same, so the list keeps its measurements.
  const getItemKey = useCallback(
    (i: number) => visibleMessages[i]?.global_index ?? i,
    [visibleMessages],
  );
  const getScrollElement = useCallback(() => containerRef.current, []);
  // Rows already there at the start open at their end, not at the top first.
  const [initialOffset] = useState(() =>
    options.stickToBottomRef.current ? visibleMessages.length * ROW_ESTIMATE_PX : 0,
  );
  const virtualizer = useVirtualList<HTMLDivElement, HTMLDivElement>({
    count: visibleMessages.length,
    getScrollElement,
    estimateSize,
    overscan: ROW_OVERSCAN,
    getItemKey,
    initialOffset,
    // Heavy rows render in the frame after a scroll event rather than inside
    // it; anchors and positions are still applied before paint.
    useFlushSync: false,
  });
  const vRef = useRef(virtualizer);
  vRef.current = virtualizer;

  const setScrollContainer = useCallback((el: HTMLDivElement | null) => {
    const old = containerRef.current;
    if (old === el) return;
    const o = latest.current;
    // A new container starts where the old one was.
    if (old && el && !o.stickToBottomRef.current && !o.scrollAnchor.current) {
      const anchor = anchorAt(vRef.current, rowsRef.current, lastPosition.current);
      if (anchor) o.scrollAnchor.current = anchor;
    }
    containerRef.current = el;
    setContainerState(el);
  }, []);

  const markUserScroll = useCallback(() => {
    lastGesture.current = performance.now();
  }, []);

  const startScrollbarDrag = useCallback(() => {
    dragging.current = true;
    lastGesture.current = performance.now();
  }, []);

  useEffect(() => {
    const stop = () => {
      dragging.current = false;
    };
    window.addEventListener("pointerup", stop);
    window.addEventListener("pointercancel", stop);
    return () => {
      window.removeEventListener("pointerup", stop);
      window.removeEventListener("pointercancel", stop);
    };
  }, []);

  const handleScroll = useCallback(() => {
    const el = containerRef.current;
    if (!el) return;
    const o = latest.current;
    const position = el.scrollTop;
    const wentUp = position < lastPosition.current;
    lastPosition.current = position;
    const byUser = dragging.current || performance.now() - lastGesture.current < USER_SCROLL_MS;
    if (!byUser) return;
    o.stickToBottomRef.current = el.scrollHeight - position - el.clientHeight < AT_BOTTOM_PX;
    if (
      el.scrollHeight > el.clientHeight &&
      !o.loading &&
      o.initialScrollDone.current &&
      wentUp &&
      position <= OLDER_PAGE_PX &&
      !o.loadingOlderRef.current &&
      o.hasMoreRef.current
    ) {
      void o.loadOlderMessages(() => {
        const anchor = anchorAt(vRef.current, rowsRef.current, el.scrollTop);
        if (anchor) o.scrollAnchor.current = anchor;
      });
    }
  }, []);

  const scrollToEnd = useCallback(() => {
    const el = containerRef.current;
    const rows = rowsRef.current.length;
    latest.current.stickToBottomRef.current = true;
    if (!el || rows === 0) return;
    vRef.current.scrollToIndex(rows - 1, { align: "end" });
    requestAnimationFrame(() => {
      if (containerRef.current === el && latest.current.stickToBottomRef.current)
        el.scrollTop = el.scrollHeight;
    });
  }, []);

  const totalSize = virtualizer.getTotalSize();

  // Positions are set after every change of the rows and before paint.
  useLayoutEffect(() => {
    const el = scrollContainer;
    const o = latest.current;
    if (!el || loading || visibleMessages.length === 0) return;
    const now = performance.now();
    if (
      held.current &&
      (lastGesture.current > held.current.at || now - held.current.at > HELD_ANCHOR_MS)
    )
      held.current = null;
    const pending = o.scrollAnchor.current;
    const anchor = pending ?? held.current?.anchor ?? null;
    if (anchor) {
      if (pending) {
        if (!o.initialScrollDone.current) held.current = { anchor: pending, at: now };
        o.scrollAnchor.current = null;
      }
      o.initialScrollDone.current = true;
      const at = visibleMessages.findIndex((e) => e.global_index === anchor.globalIndex);
      if (at !== -1) {
        const item = virtualizer.getMeasurement(at);
        if (item) {
          el.scrollTop = item.start - anchor.offsetFromTop;
          lastPosition.current = el.scrollTop;
        }
      }
      return;
    }
    if (o.stickToBottomRef.current) {
      virtualizer.scrollToIndex(visibleMessages.length - 1, { align: "end" });
      o.initialScrollDone.current = true;
      const frame = requestAnimationFrame(() => {
        if (latest.current.stickToBottomRef.current && containerRef.current === el) {
          el.scrollTop = el.scrollHeight;
          lastPosition.current = el.scrollTop;
        }
      });
      return () => cancelAnimationFrame(frame);
    }
  }, [scrollContainer, loading, visibleMessages, totalSize, virtualizer]);

  // A highlighted message is centred once the list is loaded.
  useLayoutEffect(() => {
    if (highlightedMessageIndex === null || loading || !scrollContainer) return;
    const at = visibleMessages.findIndex((e) => e.global_index === highlightedMessageIndex);
    if (at === -1) return;
    latest.current.initialScrollDone.current = true;
    latest.current.stickToBottomRef.current = false;
    virtualizer.scrollToIndex(at, { align: "center" });
    // Rows measured later must not pull the view back to an older anchor.
    held.current = null;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [highlightedMessageIndex, loading, scrollContainer]);

  // Leaving the room (or the container going away) remembers the place.
  useEffect(() => {
    if (!room || !scrollContainer) return;
    const r = room;
    return () => {
      const o = latest.current;
      if (!o.initialScrollDone.current) return;
      if (o.stickToBottomRef.current) {
        rememberRoomScroll(r, { globalIndex: -1, offsetFromTop: 0, atBottom: true });
        return;
      }
      const anchor = anchorAt(vRef.current, rowsRef.current, lastPosition.current);
      if (anchor) rememberRoomScroll(r, { ...anchor, atBottom: false });
    };
  }, [room, scrollContainer]);

  return {
    scrollContainer,
    setScrollContainer,
    virtualizer,
    handleScroll,
    markUserScroll,
    startScrollbarDrag,
    scrollToEnd,
  };
}

/** Keeps the content's bottom still when the container's height changes. */
export function useBottomKeeper(container: HTMLElement | null): void {
  useEffect(() => {
    if (!container || typeof ResizeObserver === "undefined") return;
    let height = container.clientHeight;
    let position = container.scrollTop;
    const onScroll = () => {
      position = container.scrollTop;
    };
    const observer = new ResizeObserver(() => {
      const next = container.clientHeight;
      if (next === height) return;
      container.scrollTop = position + (height - next);
      height = next;
      position = container.scrollTop;
    });
    container.addEventListener("scroll", onScroll, { passive: true });
    observer.observe(container);
    return () => {
      observer.disconnect();
      container.removeEventListener("scroll", onScroll);
    };
  }, [container]);
}
