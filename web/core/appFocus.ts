// Whether the member is looking at the page, and a signal when they come
// back to it (the window gains focus, or the page becomes visible).

const REFOCUS_WAIT_MS = 250;

/** The document is visible and has focus (true where there is no document). */
export function isAppFocused(): boolean {
  if (typeof document === "undefined") return true;
  return document.visibilityState === "visible" && document.hasFocus();
}

/** Calls back whenever the member returns to the page; answers the unsubscribe function. */
export function onAppFocus(callback: () => void): () => void {
  if (typeof window === "undefined" || typeof document === "undefined") return () => {};
  let timer: ReturnType<typeof setTimeout> | null = null;
  const onFocus = () => {
    if (isAppFocused()) callback();
  };
  const onVisibility = () => {
    if (isAppFocused()) {
      callback();
      return;
    }
    // Visible but not yet focused: the focus often follows a moment later.
    if (document.visibilityState !== "visible" || timer) return;
    timer = setTimeout(() => {
      timer = null;
      if (isAppFocused()) callback();
    }, REFOCUS_WAIT_MS);
  };
  window.addEventListener("focus", onFocus);
  document.addEventListener("visibilitychange", onVisibility);
  return () => {
    window.removeEventListener("focus", onFocus);
    document.removeEventListener("visibilitychange", onVisibility);
    if (timer) clearTimeout(timer);
    timer = null;
  };
}
