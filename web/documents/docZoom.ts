// The document text size: six steps, stored as the number's text; anything
// else stored reads as actual size.

export const DOC_ZOOM_STEPS = [0.8, 0.9, 1, 1.1, 1.25, 1.4] as const;
export const DOC_ZOOM_KEY = "ovela_doc_zoom";
/** Step 1 draws the content at 13/16 of its nominal size. */
export const DOC_ZOOM_BASE = 13 / 16;

export function readDocZoom(stored: string | null): number {
  if (stored === null) return 1;
  const value = Number(stored);
  return (DOC_ZOOM_STEPS as readonly number[]).includes(value) ? value : 1;
}

export function stepDocZoom(current: number, direction: 1 | -1): number {
  const steps = DOC_ZOOM_STEPS as readonly number[];
  const at = steps.indexOf(current);
  const from = at === -1 ? steps.indexOf(1) : at;
  return steps[Math.max(0, Math.min(steps.length - 1, from + direction))]!;
}

export type DocZoomKey = "larger" | "smaller" | "reset";

/** What a key press does to the zoom, or null; focus is judged by the caller. */
export function docZoomKey(event: {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}): DocZoomKey | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  if (event.key === "=" || event.key === "+") return "larger";
  if (event.key === "-" || event.key === "_") return "smaller";
  if (event.key === "0") return "reset";
  return null;
}
