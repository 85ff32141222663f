// The document zoom with its storage, and its shortcuts while the page's tab
// is in front: taken in the capture phase and prevented, so the app's own
// zoom (which skips prevented events) does not act as well.

import { useCallback, useEffect, useState, type RefObject } from "react";
import { logger } from "../core/logger";
import { useTabActive } from "../dashboard/useAppNavigate";
import { DOC_ZOOM_KEY, docZoomKey, readDocZoom, stepDocZoom } from "./docZoom";

function stored(): string | null {
  try {
    return localStorage.getItem(DOC_ZOOM_KEY);
  } catch {
    return null;
  }
}

function store(zoom: number): void {
  try {
    localStorage.setItem(DOC_ZOOM_KEY, String(zoom));
  } catch (error) {
    logger.warn("doc", "Doc zoom not stored:", error);
  }
}

export interface DocZoom {
  zoom: number;
  step: (direction: 1 | -1) => void;
  reset: () => void;
}

export function useDocZoom(column?: RefObject<HTMLElement | null>): DocZoom {
  const [zoom, setZoom] = useState(() => readDocZoom(stored()));
  const active = useTabActive();

  const step = useCallback((direction: 1 | -1) => {
    setZoom((current) => {
      const next = stepDocZoom(current, direction);
      store(next);
      return next;
    });
  }, []);
  const reset = useCallback(() => {
    store(1);
    setZoom(1);
  }, []);

  useEffect(() => {
    if (!active || !column) return;
    const onKey = (event: KeyboardEvent) => {
      const action = docZoomKey(event);
      if (!action) return;
      const focus = document.activeElement;
      const inColumn =
        !focus || focus === document.body || (column.current?.contains(focus) ?? false);
      if (!inColumn) return;
      event.preventDefault();
      if (action === "reset") reset();
      else step(action === "larger" ? 1 : -1);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [active, column, step, reset]);

  return { zoom, step, reset };
}
