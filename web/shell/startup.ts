// Page-level steps the entry script takes once, before the first render.

import { isHttpOrigin } from "../core/buildSettings";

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
