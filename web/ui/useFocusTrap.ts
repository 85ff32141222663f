import { useEffect, useRef, useState, type RefObject } from "react";

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

/** Shown on screen: it has client rectangles. */
export function isShown(el: Element): boolean {
  return el.getClientRects().length > 0;
}

/** The open modal dialog that is on top of every other one, if any. */
export function topmostModal(doc: Document = document): Element | undefined {
  const open = Array.from(doc.querySelectorAll('[role="dialog"][aria-modal="true"]')).filter(
    isShown,
  );
  return open[open.length - 1];
}

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(isShown);
}

/**
 * Keeps keyboard focus inside a modal dialog while it is the topmost one:
 * Tab and Shift+Tab wrap, Escape calls `onEscape`, and on unmount focus goes
 * back to the element that had it when the dialog opened.
 */
export function useFocusTrap(ref: RefObject<HTMLElement | null>, onEscape?: () => void): void {
  const [opener] = useState(() =>
    typeof document === "undefined" ? null : document.activeElement,
  );
  const escape = useRef(onEscape);
  useEffect(() => {
    escape.current = onEscape;
  });

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (!dialog.contains(document.activeElement)) dialog.focus();

    const onKeyDown = (e: KeyboardEvent) => {
      if (topmostModal(dialog.ownerDocument) !== dialog) return;
      if (e.key === "Escape") {
        const handler = escape.current;
        if (e.defaultPrevented || !handler) return;
        e.preventDefault();
        handler();
        return;
      }
      if (e.key !== "Tab") return;
      const items = focusables(dialog);
      const first = items[0];
      const last = items[items.length - 1];
      if (!first || !last) {
        e.preventDefault();
        dialog.focus();
        return;
      }
      const active = document.activeElement;
      if (!dialog.contains(active) || active === dialog) {
        e.preventDefault();
        (e.shiftKey ? last : first).focus();
      } else if (!e.shiftKey && active === last) {
        e.preventDefault();
        first.focus();
      } else if (e.shiftKey && active === first) {
        e.preventDefault();
        last.focus();
      }
    };

    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, [ref, opener]);
}
