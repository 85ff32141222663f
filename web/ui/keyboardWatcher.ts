// Detects an on-screen keyboard: the viewport shrinking by more than 150 px
// at an unchanged window width. While one is up the root element carries
// data-keyboard, and the style sheet drops the bottom safe inset.

/** How much shorter than the tallest seen height counts as a keyboard. */
export const KEYBOARD_MIN_PX = 150;

/**
 * Remembers the tallest viewport height per window width (so that turning a
 * phone is not read as a keyboard) and answers whether one is up.
 */
export function createKeyboardTracker(): (width: number, height: number) => boolean {
  const tallest = new Map<number, number>();
  return (width, height) => {
    const top = Math.max(tallest.get(width) ?? 0, height);
    tallest.set(width, top);
    return top - height > KEYBOARD_MIN_PX;
  };
}

/** Installs the watcher on a window; answers the function that removes it. */
export function installKeyboardWatcher(win: Window = window): () => void {
  const root = win.document.documentElement;
  const viewport = win.visualViewport;
  const keyboardUp = createKeyboardTracker();
  const update = () => {
    const height = viewport ? viewport.height : win.innerHeight;
    root.toggleAttribute("data-keyboard", keyboardUp(win.innerWidth, height));
  };
  const target: EventTarget = viewport ?? win;
  target.addEventListener("resize", update);
  update();
  return () => target.removeEventListener("resize", update);
}
