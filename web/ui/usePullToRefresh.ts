// Pull-to-refresh at the top of a scrolling list: the pull is damped by
// half, capped at 1.5 times the threshold, and refreshes once released at
// 80 px or more.

import { useCallback, useEffect, useRef, useState } from "react";
import { hapticFeedback } from "./hapticFeedback";

export const PULL_THRESHOLD_PX = 80;
export const PULL_DAMPING = 0.5;
export const PULL_MAX_PX = PULL_THRESHOLD_PX * 1.5;

export interface PullToRefresh {
  containerRef: (el: HTMLElement | null) => void;
  pullDistance: number;
  isRefreshing: boolean;
  threshold: number;
}

export function usePullToRefresh(onRefresh: () => Promise<unknown>, enabled = true): PullToRefresh {
  const [element, setElement] = useState<HTMLElement | null>(null);
  const [pullDistance, setPullDistance] = useState(0);
  const [isRefreshing, setIsRefreshing] = useState(false);
  const state = useRef({ startY: 0, pulling: false, crossed: false, last: 0, running: false });
  const options = useRef({ onRefresh, enabled });
  options.current = { onRefresh, enabled };

  const containerRef = useCallback((el: HTMLElement | null) => setElement(el), []);

  useEffect(() => {
    if (!element) return;
    const s = state.current;
    const setDistance = (value: number) => {
      s.last = value;
      setPullDistance(value);
    };
    const onMove = (e: TouchEvent) => {
      if (!s.pulling) return;
      if (element.scrollTop > 0) {
        s.pulling = false;
        setDistance(0);
        return;
      }
      const touch = e.touches[0];
      if (!touch) return;
      const delta = touch.clientY - s.startY;
      if (delta <= 0) return;
      if (e.cancelable) e.preventDefault();
      const distance = Math.min(delta * PULL_DAMPING, PULL_MAX_PX);
      if (distance >= PULL_THRESHOLD_PX && !s.crossed) {
        s.crossed = true;
        void hapticFeedback("tick");
      } else if (distance < PULL_THRESHOLD_PX) s.crossed = false;
      setDistance(distance);
    };
    const detach = () => element.removeEventListener("touchmove", onMove);
    const onStart = (e: TouchEvent) => {
      if (!options.current.enabled || s.running || element.scrollTop > 0) return;
      const touch = e.touches[0];
      if (!touch) return;
      s.startY = touch.clientY;
      s.pulling = true;
      s.crossed = false;
      detach();
      element.addEventListener("touchmove", onMove, { passive: false });
    };
    const onEnd = async () => {
      detach();
      if (!s.pulling) return;
      s.pulling = false;
      const distance = s.last;
      if (distance >= PULL_THRESHOLD_PX && !s.running) {
        s.running = true;
        setIsRefreshing(true);
        setDistance(PULL_THRESHOLD_PX);
        try {
          await options.current.onRefresh();
        } catch {
          // the caller reports its own failures
        } finally {
          s.running = false;
          setIsRefreshing(false);
          setDistance(0);
        }
      } else setDistance(0);
    };
    const onCancel = () => {
      detach();
      s.pulling = false;
      setDistance(0);
    };
    element.addEventListener("touchstart", onStart, { passive: true });
    element.addEventListener("touchend", onEnd);
    element.addEventListener("touchcancel", onCancel);
    return () => {
      detach();
      element.removeEventListener("touchstart", onStart);
      element.removeEventListener("touchend", onEnd);
      element.removeEventListener("touchcancel", onCancel);
    };
  }, [element]);

  return { containerRef, pullDistance, isRefreshing, threshold: PULL_THRESHOLD_PX };
}
