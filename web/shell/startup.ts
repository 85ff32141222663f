// Page-level steps the entry script takes once, before the first render.

import { isHttpOrigin } from "../core/buildSettings";
import { isFullscreen, onResized } from "../core/desktopWindow";
import { isMacDesktop } from "../core/platform";

/**
 * Files dragged onto the window outside every drop zone show no drop
 * effect, and dropping them does nothing (instead of opening the file).
 */
export function installDropGuard(win: Window = window): () => void {
  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");
  const onDragOver = (e: DragEvent) => {
    if (e.defaultPrevented || !hasFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = "none";
  };
  const onDrop = (e: DragEvent) => {
    if (e.defaultPrevented || !hasFiles(e)) return;
    e.preventDefault();
  };
  win.addEventListener("dragover", onDragOver);
  win.addEventListener("drop", onDrop);
  return () => {
    win.removeEventListener("dragover", onDragOver);
    win.removeEventListener("drop", onDrop);
  };
}

/** Opens connections early to the service origins that are HTTP or HTTPS addresses. */
export function preconnect(origins: readonly string[], doc: Document = document): void {
  for (const origin of origins) {
    if (origin === "" || !isHttpOrigin(origin)) continue;
    const link = doc.createElement("link");
    link.rel = "preconnect";
    link.href = origin;
    link.crossOrigin = "anonymous";
    doc.head.appendChild(link);
  }
}

/** What the title-bar step needs from the desktop shell's window binding. */
export interface WindowBinding {
  isFullscreen: () => Promise<boolean>;
  onResized: (handler: () => void) => Promise<unknown>;
}

const loadWindowBinding = async (): Promise<WindowBinding> => ({ isFullscreen, onResized });

/**
 * On the macOS desktop shell the page draws its own title bar: marks the
 * root, then keeps `data-fullscreen` in step with the window. A binding that
 * fails to load or answer leaves the overlay mark alone.
 */
export async function installTitleBarOverlay(
  isMac: () => boolean = isMacDesktop,
  load: () => Promise<WindowBinding> = loadWindowBinding,
  root: HTMLElement = document.documentElement,
): Promise<void> {
  if (!isMac()) return;
  root.setAttribute("data-titlebar", "overlay");
  try {
    const binding = await load();
    const sync = async () => {
      try {
        root.toggleAttribute("data-fullscreen", await binding.isFullscreen());
      } catch {
        // the state stays as last read
      }
    };
    await sync();
    await binding.onResized(() => void sync());
  } catch {
    // no binding: the overlay stays without the fullscreen mark
  }
}
