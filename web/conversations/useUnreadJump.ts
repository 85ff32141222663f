// The bar that offers a jump to the "New messages" divider while the divider
// is above the view (or not loaded), until it was seen or dismissed.

import { useCallback, useEffect, useRef, useState } from "react";

export interface UnreadJumpOptions {
  room: string | null | undefined;
  scrollContainer: HTMLElement | null;
  firstUnread: number | null;
  /** The divider row's start offset, or null when it is not loaded. */
  offsetOf: () => number | null;
  /** The initial scroll is done. */
  ready: boolean;
}

export function useUnreadJump(options: UnreadJumpOptions): { show: boolean; dismiss: () => void } {
  const { room, scrollContainer, firstUnread, ready } = options;
  const [state, setState] = useState<{ room: typeof room; above: boolean; done: boolean }>({
    room,
    above: false,
    done: false,
  });
  const current = state.room === room ? state : { room, above: false, done: false };
  if (current !== state) setState(current);
  const offsetRef = useRef(options.offsetOf);
  offsetRef.current = options.offsetOf;

  useEffect(() => {
    if (!scrollContainer || firstUnread === null || current.done || !ready) return;
    const check = () => {
      const offset = offsetRef.current();
      const above = offset === null || offset < scrollContainer.scrollTop;
      setState((s) =>
        s.room !== room || s.done
          ? s
          : above
            ? s.above
              ? s
              : { ...s, above: true }
            : { room, above: false, done: true },
      );
    };
    check();
    scrollContainer.addEventListener("scroll", check, { passive: true });
    let observer: ResizeObserver | null = null;
    if (typeof ResizeObserver !== "undefined" && scrollContainer.firstElementChild) {
      observer = new ResizeObserver(check);
      observer.observe(scrollContainer.firstElementChild);
    }
    return () => {
      scrollContainer.removeEventListener("scroll", check);
      observer?.disconnect();
    };
  }, [scrollContainer, firstUnread, current.done, ready, room]);

  const dismiss = useCallback(
    () => setState((s) => (s.room === room ? { ...s, done: true } : s)),
    [room],
  );
  return { show: firstUnread !== null && current.above && !current.done, dismiss };
}
