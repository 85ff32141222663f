import { useEffect, useRef, type RefObject } from "react";

/** The shared look of popover menu panels. */
export const MENU_PANEL_CLASS =
  "rounded-2xl border border-(--border-strong) bg-(--bg-elevated) shadow-(--float-shadow)";

/**
 * While `open`, a mouse press outside the element, or Escape, calls `close`.
 * Escape is taken in the capture phase on the window, ahead of the layers
 * that listen on the document (a drawer around the menu), and only when
 * nothing handled it yet; it is then marked handled so that they leave it.
 */
export function useDismissOnOutside(
  ref: RefObject<HTMLElement | null>,
  open: boolean,
  close: () => void,
): void {
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const element = ref.current;
      if (element && event.target instanceof Node && element.contains(event.target)) return;
      closeRef.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      closeRef.current();
    };
    document.addEventListener("mousedown", onPress);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("mousedown", onPress);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [ref, open]);
}
