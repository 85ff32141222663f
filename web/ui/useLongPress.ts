// A long press on a row (500 ms, one finger, moving at most 10 px) or a
// right click runs the row's action; the click that follows a long press is
// swallowed so that the row does not open.

import { useEffect, useMemo, useRef, type MouseEvent, type TouchEvent } from "react";
import { hapticFeedback } from "./hapticFeedback";

export const LONG_PRESS_MS = 500;
export const LONG_PRESS_SLOP_PX = 10;

export interface LongPressHandlers {
  onTouchStart: (e: TouchEvent) => void;
  onTouchMove: (e: TouchEvent) => void;
  onTouchEnd: () => void;
  onTouchCancel: () => void;
  onContextMenu: (e: MouseEvent) => void;
  onClickCapture: (e: MouseEvent) => void;
}

export function useLongPress(
  action: (() => void) | null | undefined,
  delay: number = LONG_PRESS_MS,
): LongPressHandlers {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const start = useRef<{ x: number; y: number } | null>(null);
  const fired = useRef(false);
  const latest = useRef(action);
  latest.current = action;

  useEffect(() => () => clearTimeout(timer.current), []);

  return useMemo(() => {
    const cancel = () => {
      clearTimeout(timer.current);
      timer.current = undefined;
      start.current = null;
    };
    return {
      onTouchStart: (e: TouchEvent) => {
        fired.current = false;
        const touch = e.touches[0];
        if (!latest.current || e.touches.length !== 1 || !touch) {
          cancel();
          return;
        }
        start.current = { x: touch.clientX, y: touch.clientY };
        clearTimeout(timer.current);
        timer.current = setTimeout(() => {
          timer.current = undefined;
          fired.current = true;
          void hapticFeedback("press");
          latest.current?.();
        }, delay);
      },
      onTouchMove: (e: TouchEvent) => {
        if (timer.current === undefined || !start.current) return;
        const touch = e.touches[0];
        if (!touch) return cancel();
        const dx = touch.clientX - start.current.x;
        const dy = touch.clientY - start.current.y;
        if (Math.hypot(dx, dy) > LONG_PRESS_SLOP_PX) cancel();
      },
      onTouchEnd: cancel,
      onTouchCancel: cancel,
      onContextMenu: (e: MouseEvent) => {
        if (!latest.current) return;
        e.preventDefault();
        if (start.current !== null || fired.current) {
          cancel();
          fired.current = true;
          void hapticFeedback("press");
        }
        latest.current();
      },
      onClickCapture: (e: MouseEvent) => {
        if (!fired.current) return;
        fired.current = false;
        e.preventDefault();
        e.stopPropagation();
      },
    };
  }, [delay]);
}
