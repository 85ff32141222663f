// The brand button's glow follows a mouse or pen: the pointer's place inside
// the nearest .btn-brand goes to its --mx and --my (percentages).

/** Where a point lies inside a box, as percentages with one decimal. */
export function glowPosition(
  rect: { left: number; top: number; width: number; height: number },
  x: number,
  y: number,
): { mx: string; my: string } {
  return {
    mx: `${(((x - rect.left) / rect.width) * 100).toFixed(1)}%`,
    my: `${(((y - rect.top) / rect.height) * 100).toFixed(1)}%`,
  };
}

export function installBrandGlow(doc: Document = document): () => void {
  const onMove = (e: PointerEvent) => {
    if (e.pointerType === "touch") return;
    const target = e.target;
    if (!(target instanceof Element)) return;
    const button = target.closest<HTMLElement>(".btn-brand");
    if (!button) return;
    const rect = button.getBoundingClientRect();
    if (!rect.width || !rect.height) return;
    const { mx, my } = glowPosition(rect, e.clientX, e.clientY);
    button.style.setProperty("--mx", mx);
    button.style.setProperty("--my", my);
  };
  doc.addEventListener("pointermove", onMove, { passive: true });
  return () => doc.removeEventListener("pointermove", onMove);
}
