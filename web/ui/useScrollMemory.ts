import { useCallback, useEffect, useRef } from "react";
import { recallScroll, rememberScroll } from "./scrollMemory";

export { clearScrollMemory } from "./scrollMemory";

/** How long a restore keeps trying while the content arrives. */
export const RESTORE_MS = 3000;

function attach(el: HTMLElement, key: string): () => void {
  const target = recallScroll(key);
  let restoring = target !== undefined;
  const stops: (() => void)[] = [];

  const finish = () => {
    restoring = false;
    for (const stop of stops.splice(0)) stop();
  };

  if (target !== undefined) {
    const apply = () => {
      if (!restoring) return;
      el.scrollTop = target;
      if (Math.abs(el.scrollTop - target) <= 1) finish();
    };
    if (typeof ResizeObserver !== "undefined") {
      const sizes = new ResizeObserver(apply);
      let child = el.firstElementChild;
      sizes.observe(el);
      if (child) sizes.observe(child);
      // A new first child (the list arriving) is watched too.
      const children = new MutationObserver(() => {
        const next = el.firstElementChild;
        if (next === child) return;
        if (child) sizes.unobserve(child);
        child = next;
        if (child) sizes.observe(child);
        apply();
      });
      children.observe(el, { childList: true });
      stops.push(
        () => sizes.disconnect(),
        () => children.disconnect(),
      );
    }
    const timer = setTimeout(finish, RESTORE_MS);
    stops.push(() => clearTimeout(timer));
    // The user taking over the scroll ends the restore.
    for (const type of ["wheel", "touchstart", "keydown"] as const) {
      el.addEventListener(type, finish, { passive: true });
      stops.push(() => el.removeEventListener(type, finish));
    }
    apply();
  }

  const onScroll = () => {
    if (!restoring) rememberScroll(key, el.scrollTop);
  };
  el.addEventListener("scroll", onScroll, { passive: true });
  return () => {
    el.removeEventListener("scroll", onScroll);
    finish();
  };
}

/**
 * Remembers a scrolling element's offset under a key and restores it when
 * the element is attached again. Attach the returned callback as a ref.
 */
export function useScrollMemory(key: string | null | undefined): (el: HTMLElement | null) => void {
  const detach = useRef<(() => void) | null>(null);
  useEffect(
    () => () => {
      detach.current?.();
      detach.current = null;
    },
    [],
  );
  return useCallback(
    (el: HTMLElement | null) => {
      detach.current?.();
      detach.current = null;
      if (el && key) detach.current = attach(el, key);
    },
    [key],
  );
}
