// The touch ripple: a press of a finger or pen on something pressable grows
// a disc from the touch point. A press that turns into a drag or a scroll
// within 90 ms shows none; a quick tap still shows one for at least 225 ms.

/** A press that moves less than this within the delay is a tap. */
export const RIPPLE_SLOP_PX = 8;
/** How long a press waits before the ripple starts. */
export const RIPPLE_DELAY_MS = 90;
/** The least time a ripple stays before it fades. */
export const RIPPLE_MIN_MS = 225;
/** How long the fade takes (the style sheet's transition). */
export const RIPPLE_FADE_MS = 250;

const HOSTS =
  'button, a[href], [role="button"], [role="tab"], [role="menuitem"], [role="option"], [role="link"], [data-ripple]';

export type RippleShape = "circle" | "bleed-pill" | "bleed" | "";

/** The layer's shape for a host of this size, side padding and corner radius. */
export function rippleShape(host: {
  width: number;
  height: number;
  paddingLeft: number;
  paddingRight: number;
  radius: number;
}): RippleShape {
  if (Math.abs(host.width - host.height) <= 4 && host.width <= 56) return "circle";
  if (host.paddingLeft < 2 && host.paddingRight < 2 && host.radius === 0) {
    return host.width <= 160 ? "bleed-pill" : "bleed";
  }
  return "";
}

/** The radius that lets a disc centred at (x, y) cover a w x h box. */
export function coverRadius(x: number, y: number, w: number, h: number): number {
  return Math.max(
    Math.hypot(x, y),
    Math.hypot(w - x, y),
    Math.hypot(x, h - y),
    Math.hypot(w - x, h - y),
  );
}

function isEditable(el: Element): boolean {
  if (el.closest("input, textarea, select")) return true;
  const editable = el.closest("[contenteditable]");
  return editable !== null && editable.getAttribute("contenteditable") !== "false";
}

/** The element that ripples for a press on `target`, if any. */
export function rippleHost(target: Element): HTMLElement | null {
  if (isEditable(target)) return null;
  let host = target.closest<HTMLElement>(HOSTS);
  if (!host) return null;
  if (
    host.matches(":disabled") ||
    host.hasAttribute("disabled") ||
    host.getAttribute("aria-disabled") === "true"
  ) {
    return null;
  }
  if (host.closest("[data-no-ripple], [data-bubble], [data-peer-bubble]")) return null;
  if (host.matches("a[href]")) {
    const row = host.closest<HTMLElement>("[data-ripple-row]");
    if (row) host = row;
  }
  return host;
}

interface Ripple {
  host: HTMLElement;
  layer: HTMLElement;
  disc: HTMLElement;
  startedAt: number;
}

function startRipple(host: HTMLElement, x: number, y: number): Ripple | null {
  if (!host.isConnected) return null;
  const style = getComputedStyle(host);
  if (style.display === "inline") return null;
  const rect = host.getBoundingClientRect();
  if (!rect.width || !rect.height) return null;

  const doc = host.ownerDocument;
  let layer = Array.from(host.children).find(
    (child): child is HTMLElement =>
      child instanceof HTMLElement && child.hasAttribute("data-ripple-layer"),
  );
  if (!layer) {
    layer = doc.createElement("span");
    layer.setAttribute("data-ripple-layer", "");
    layer.setAttribute("aria-hidden", "true");
    // A host in the normal flow has to become the layer's containing block.
    if (style.position === "static" || style.position === "") {
      host.classList.add("ripple-host");
      layer.setAttribute("data-lift", "");
    }
    const shape = rippleShape({
      width: rect.width,
      height: rect.height,
      paddingLeft: parseFloat(style.paddingLeft) || 0,
      paddingRight: parseFloat(style.paddingRight) || 0,
      radius: parseFloat(style.borderTopLeftRadius) || 0,
    });
    if (shape) layer.setAttribute("data-shape", shape);
    host.appendChild(layer);
  }

  const box = layer.getBoundingClientRect();
  const w = box.width || rect.width;
  const h = box.height || rect.height;
  const px = x - (box.width ? box.left : rect.left);
  const py = y - (box.height ? box.top : rect.top);
  const r = coverRadius(px, py, w, h);
  const disc = doc.createElement("span");
  disc.setAttribute("data-ripple-disc", "");
  disc.style.left = `${px - r}px`;
  disc.style.top = `${py - r}px`;
  disc.style.width = `${2 * r}px`;
  disc.style.height = `${2 * r}px`;
  layer.appendChild(disc);
  return { host, layer, disc, startedAt: performance.now() };
}

/** Fades a ripple out and then removes it (and its layer once empty). */
function fadeOut({ host, layer, disc }: Ripple): void {
  if (disc.hasAttribute("data-out")) return;
  disc.setAttribute("data-out", "");
  setTimeout(() => {
    disc.remove();
    if (layer.querySelector("[data-ripple-disc]")) return;
    layer.remove();
    if (layer.hasAttribute("data-lift")) host.classList.remove("ripple-host");
  }, RIPPLE_FADE_MS);
}

function release(ripple: Ripple): void {
  const wait = Math.max(0, RIPPLE_MIN_MS - (performance.now() - ripple.startedAt));
  setTimeout(() => fadeOut(ripple), wait);
}

/** Installs the ripple on a document; answers the function that removes it. */
export function installTouchRipple(doc: Document = document): () => void {
  // The stop functions of the presses being watched.
  const presses = new Set<() => void>();

  const onDown = (e: PointerEvent) => {
    if (e.pointerType !== "touch" && e.pointerType !== "pen") return;
    if (e.button !== 0) return;
    if (!(e.target instanceof Element)) return;
    const host = rippleHost(e.target);
    if (!host) return;

    const id = e.pointerId;
    const x0 = e.clientX;
    const y0 = e.clientY;
    const press = new AbortController();
    const moves = new AbortController();
    let ripple: Ripple | null = null;

    const stop = () => {
      clearTimeout(delay);
      moves.abort();
      press.abort();
      presses.delete(stop);
    };
    presses.add(stop);
    const cancel = () => {
      stop();
      if (ripple) fadeOut(ripple);
    };
    const delay = setTimeout(() => {
      moves.abort();
      ripple = startRipple(host, x0, y0);
    }, RIPPLE_DELAY_MS);

    doc.addEventListener(
      "pointermove",
      (m) => {
        if (m.pointerId === id && Math.hypot(m.clientX - x0, m.clientY - y0) > RIPPLE_SLOP_PX)
          cancel();
      },
      { passive: true, signal: moves.signal },
    );
    doc.addEventListener(
      "pointerup",
      (u) => {
        if (u.pointerId !== id) return;
        stop();
        ripple ??= startRipple(host, x0, y0);
        if (ripple) release(ripple);
      },
      { passive: true, signal: press.signal },
    );
    doc.addEventListener(
      "pointercancel",
      (c) => {
        if (c.pointerId === id) cancel();
      },
      { passive: true, signal: press.signal },
    );
    doc.addEventListener("scroll", cancel, { passive: true, capture: true, signal: press.signal });
  };

  doc.addEventListener("pointerdown", onDown, { passive: true });
  return () => {
    doc.removeEventListener("pointerdown", onDown);
    for (const stop of Array.from(presses)) stop();
  };
}
