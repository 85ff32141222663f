// What every editor page does while it holds unsaved work: its tab is marked
// busy, unloading the page asks first, and Ctrl/Cmd+S saves (the browser's
// own save is held back) only while the page's tab is in front.

import { useEffect, useRef } from "react";
import { useTabActive, useTabBusy } from "../dashboard/useAppNavigate";

export interface EditorConventions {
  dirty: boolean;
  /** Runs on Ctrl/Cmd+S; the page decides whether a save may start. */
  onSave: () => void;
}

export function useEditorConventions({ dirty, onSave }: EditorConventions): void {
  const active = useTabActive();
  useTabBusy(dirty);
  const save = useRef(onSave);
  save.current = onSave;

  useEffect(() => {
    if (!dirty) return;
    const ask = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", ask);
    return () => window.removeEventListener("beforeunload", ask);
  }, [dirty]);

  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== "s")
        return;
      event.preventDefault();
      save.current();
    };
    // Capture, so an editor that handles keys itself (Monaco) cannot swallow it.
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [active]);
}
