// Whether content lies below the visible part of a scroll pane, for the
// fade at its bottom edge.

import { useEffect, useState } from "react";

export const MORE_BELOW_PX = 4;

/** Fades the last 48 px of the pane in steps. */
export const MORE_BELOW_FADE_CLASS =
  "[mask-image:linear-gradient(to_bottom,black_calc(100%-48px),rgb(0_0_0/0.6)_calc(100%-32px),rgb(0_0_0/0.3)_calc(100%-16px),transparent)]";

export function useMoreBelow(element: HTMLElement | null): boolean {
  const [more, setMore] = useState(false);
  useEffect(() => {
    if (!element) return;
    const check = () =>
      setMore(element.scrollHeight - element.scrollTop - element.clientHeight > MORE_BELOW_PX);
    check();
    element.addEventListener("scroll", check, { passive: true });
    let observer: ResizeObserver | null = null;
    if (typeof ResizeObserver !== "undefined") {
      observer = new ResizeObserver(check);
      observer.observe(element);
      if (element.firstElementChild) observer.observe(element.firstElementChild);
    }
    return () => {
      element.removeEventListener("scroll", check);
      observer?.disconnect();
    };
  }, [element]);
  return more;
}
