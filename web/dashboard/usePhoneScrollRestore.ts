// Narrow layouts scroll the window, which every page shares: this keeps
// each page's last offset and brings it back on back and forward (and
// always on the home and works pages) once the content is tall enough,
// unless the member touches the screen first. Wide layouts scroll each tab
// pane on its own and need none of it.

import { useEffect, useLayoutEffect, useRef } from "react";
import { useLocation, useNavigationType } from "react-router";
import { phoneScrollKey, RESTORED_SCROLL_KEYS } from "./dashboardRoutes";
import { isWideScreen } from "./tabsStore";

/** How long a restore waits for the page to grow tall enough. */
export const PHONE_RESTORE_MS = 1500;

const INTERACTIONS = ["touchstart", "wheel", "keydown", "pointerdown"] as const;

export function usePhoneScrollRestore(): void {
  const location = useLocation();
  const navigationType = useNavigationType();
  const offsets = useRef(new Map<string, number>());
  const currentKey = useRef<string | null>(null);
  const interacted = useRef(false);
  const scrollKey = phoneScrollKey(location.pathname, location.search);
  const lastKey = useRef<string | null>(null);

  useEffect(() => {
    try {
      window.history.scrollRestoration = "manual";
    } catch {
      // not settable here: the browser keeps restoring on its own
    }
    const onScroll = () => {
      const key = currentKey.current;
      if (key === null || !interacted.current || isWideScreen()) return;
      offsets.current.set(key, window.scrollY);
    };
    const onInteract = () => {
      interacted.current = true;
    };
    window.addEventListener("scroll", onScroll, { passive: true });
    for (const type of INTERACTIONS)
      window.addEventListener(type, onInteract, { passive: true, capture: true });
    return () => {
      window.removeEventListener("scroll", onScroll);
      for (const type of INTERACTIONS) window.removeEventListener(type, onInteract, true);
    };
  }, []);

  useLayoutEffect(() => {
    const sameKey = lastKey.current === scrollKey;
    lastKey.current = scrollKey;
    if (navigationType === "REPLACE" && sameKey) return;
    currentKey.current = location.pathname.startsWith("/dashboard/rooms/") ? null : scrollKey;
    interacted.current = false;
    const key = currentKey.current;
    if (key === null || isWideScreen()) return;

    const always = RESTORED_SCROLL_KEYS.has(key);
    const target = navigationType === "POP" || always ? (offsets.current.get(key) ?? 0) : 0;
    if (target <= 0) {
      if (!(navigationType === "REPLACE" && !always)) window.scrollTo(0, 0);
      return;
    }
    const started = performance.now();
    let frame = 0;
    const attempt = () => {
      if (interacted.current || performance.now() - started > PHONE_RESTORE_MS) return;
      if (document.documentElement.scrollHeight - window.innerHeight >= target) {
        window.scrollTo(0, target);
        return;
      }
      frame = requestAnimationFrame(attempt);
    };
    frame = requestAnimationFrame(attempt);
    return () => cancelAnimationFrame(frame);
  }, [scrollKey, location.key, location.pathname, navigationType]);
}
