/**
 * The page zoom the style sheet applies (the numeric CSS variable
 * "--ui-zoom" of the document element): 1 when missing, not a number or not
 * positive. Pointer offsets are divided by it so that dragged things stay
 * under the pointer in a zoomed page.
 */
export function getUiZoom(): number {
  if (typeof document === "undefined") return 1;
  const raw = getComputedStyle(document.documentElement).getPropertyValue("--ui-zoom");
  const zoom = Number.parseFloat(raw);
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}
