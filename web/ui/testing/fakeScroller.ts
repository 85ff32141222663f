// A scrolling element, its window and a tiny renderer for driving the list
// engine without a browser: time, animation frames, scroll events, smooth
// scrolling and resize observations all advance only when a test says so.

import { VirtualList, type VirtualListOptions } from "../VirtualList";

type Task = { id: number; at: number; fn: () => void };

const FRAME_MS = 16;

export class FakeWindow {
  time = 1000;
  navigator = {
    userAgent: "Mozilla/5.0 (X11; Linux x86_64)",
    platform: "Linux x86_64",
    maxTouchPoints: 0,
  };
  CSS = {
    supports: (property: string, value: string) =>
      property === "overflow-anchor" && value === "auto",
  };
  performance = { now: () => this.time };
  private nextId = 1;
  private frames = new Map<number, FrameRequestCallback>();
  private timers: Task[] = [];
  readonly observers = new Set<FakeResizeObserver>();
  scrollers: FakeScroller[] = [];
  ResizeObserver: (new (cb: ResizeObserverCallback) => FakeResizeObserver) | undefined;

  constructor() {
    const win = this;
    this.ResizeObserver = class extends FakeResizeObserver {
      constructor(cb: ResizeObserverCallback) {
        super(win, cb);
      }
    };
  }

  pretendIos(): void {
    this.navigator = {
      userAgent: "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)",
      platform: "iPhone",
      maxTouchPoints: 5,
    };
  }

  requestAnimationFrame(cb: FrameRequestCallback): number {
    const id = this.nextId++;
    this.frames.set(id, cb);
    return id;
  }

  cancelAnimationFrame(id: number): void {
    this.frames.delete(id);
  }

  setTimeout(fn: () => void, ms = 0): number {
    const id = this.nextId++;
    this.timers.push({ id, at: this.time + ms, fn });
    return id;
  }

  clearTimeout(id: number | undefined): void {
    this.timers = this.timers.filter((t) => t.id !== id);
  }

  addEventListener(): void {}
  removeEventListener(): void {}

  /** Moves the clock, running the timers that fall due. */
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      const due = this.timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      this.timers = this.timers.filter((t) => t !== due);
      this.time = Math.max(this.time, due.at);
      due.fn();
    }
    this.time = end;
  }

  /** One frame: timers, smooth scrolling, scroll events, animation frames, observations. */
  frame(): void {
    this.advance(FRAME_MS);
    for (const s of this.scrollers) s.stepSmooth();
    for (const s of this.scrollers) s.flushScrollEvent();
    const callbacks = [...this.frames.values()];
    this.frames.clear();
    for (const cb of callbacks) cb(this.time);
    for (const o of [...this.observers]) o.deliver();
  }
}

export class FakeResizeObserver {
  private readonly targets = new Set<Element>();
  private queued = new Map<Element, ResizeObserverEntry>();
  constructor(
    private readonly win: FakeWindow,
    private readonly cb: ResizeObserverCallback,
  ) {
    win.observers.add(this);
  }

  observe(target: Element): void {
    this.targets.add(target);
    this.notice(target);
  }

  unobserve(target: Element): void {
    this.targets.delete(target);
    this.queued.delete(target);
  }

  disconnect(): void {
    this.targets.clear();
    this.queued.clear();
    this.win.observers.delete(this);
  }

  /** Queues an observation of a target whose size changed. */
  notice(target: Element): void {
    if (!this.targets.has(target)) return;
    const el = target as unknown as { offsetHeight: number; offsetWidth: number };
    const box = { blockSize: el.offsetHeight, inlineSize: el.offsetWidth };
    this.queued.set(target, {
      target,
      borderBoxSize: [box],
      contentBoxSize: [box],
    } as unknown as ResizeObserverEntry);
  }

  deliver(): void {
    if (this.queued.size === 0) return;
    const entries = [...this.queued.values()];
    this.queued.clear();
    this.cb(entries, this as unknown as ResizeObserver);
  }

  observes(target: Element): boolean {
    return this.targets.has(target);
  }
}

class FakeStyle {
  private values = new Map<string, { value: string; priority: string }>();
  getPropertyValue(name: string): string {
    return this.values.get(name)?.value ?? "";
  }
  getPropertyPriority(name: string): string {
    return this.values.get(name)?.priority ?? "";
  }
  setProperty(name: string, value: string, priority = ""): void {
    if (value === "") this.values.delete(name);
    else this.values.set(name, { value, priority });
  }
}

export interface Write {
  top: number;
  behavior: string | undefined;
}

/** A scrolling element that clamps writes like a browser and reports scrolls per frame. */
export class FakeScroller extends EventTarget {
  scrollTop = 0;
  scrollLeft = 0;
  clientHeight: number;
  clientWidth = 300;
  contentHeight = 0;
  scrollWidth = 300;
  readonly style = new FakeStyle();
  readonly ownerDocument: { defaultView: FakeWindow };
  readonly writes: Write[] = [];
  private smooth: { from: number; to: number; step: number } | null = null;
  private scrolled = false;
  /** Frames a smooth scroll takes. */
  smoothFrames = 6;

  constructor(
    readonly win: FakeWindow,
    viewport: number,
  ) {
    super();
    this.clientHeight = viewport;
    this.ownerDocument = { defaultView: win };
    win.scrollers.push(this);
  }

  get scrollHeight(): number {
    return Math.max(this.contentHeight, this.clientHeight);
  }

  get max(): number {
    return this.scrollHeight - this.clientHeight;
  }

  private setTop(top: number): void {
    const next = Math.max(0, Math.min(top, this.max));
    if (next !== this.scrollTop) {
      this.scrollTop = next;
      this.scrolled = true;
    }
  }

  scrollTo(opts: { top?: number; left?: number; behavior?: string }): void {
    const top = opts.top ?? this.scrollTop;
    this.writes.push({ top, behavior: opts.behavior });
    if (opts.behavior === "smooth") {
      this.smooth = { from: this.scrollTop, to: top, step: 0 };
      return;
    }
    this.smooth = null;
    this.setTop(top);
  }

  /** A rubber-band bounce past either end (iOS reports such offsets). */
  bounce(top: number): void {
    this.smooth = null;
    this.scrollTop = top;
    this.scrolled = true;
  }

  /** The member drags or wheels the view (cancels a smooth scroll like a browser does). */
  userScroll(top: number): void {
    this.smooth = null;
    this.setTop(top);
  }

  stepSmooth(): void {
    const s = this.smooth;
    if (!s) return;
    s.step++;
    const to = Math.max(0, Math.min(s.to, this.max));
    const t = s.step / this.smoothFrames;
    this.setTop(t >= 1 ? to : s.from + (to - s.from) * t);
    if (t >= 1) this.smooth = null;
  }

  get smoothInFlight(): boolean {
    return this.smooth !== null;
  }

  flushScrollEvent(): void {
    if (!this.scrolled) return;
    this.scrolled = false;
    this.dispatchEvent(new Event("scroll"));
  }
}

export type HarnessOptions = Partial<VirtualListOptions<Element, HTMLElement>> & {
  count: number;
  /** The rows' true sizes (what a browser would measure). */
  sizes?: (index: number) => number;
  estimate?: number;
  viewport?: number;
  ios?: boolean;
  /** Rows grow by this much one frame after they are mounted (an image loading). */
  growLater?: number;
};

/**
 * Renders the engine like the React binding does: options applied, rows of
 * the virtual items mounted as elements of their true size and measured, the
 * container sized, then the layout step.
 */
export function createHarness(init: HarnessOptions) {
  const win = new FakeWindow();
  if (init.ios) win.pretendIos();
  const scroller = new FakeScroller(win, init.viewport ?? 500);
  const root = document.createElement("div");
  document.body.appendChild(root);
  let trueSizes = init.sizes ?? (() => init.estimate ?? 50);
  const overrides = new Map<number, number>();
  const sizeOf = (i: number) => overrides.get(i) ?? trueSizes(i);
  const rows = new Map<string, HTMLElement>();
  let renders = 0;
  let rendering = false;
  let dirty = false;

  const { sizes: _s, estimate, viewport: _v, ios: _i, growLater, ...rest } = init;
  let options: VirtualListOptions<Element, HTMLElement> = {
    getScrollElement: () => scroller as unknown as Element,
    estimateSize: () => estimate ?? 50,
    ...rest,
    onChange: () => render(),
  };
  const list = new VirtualList<Element, HTMLElement>(options);

  function makeRow(index: number): HTMLElement {
    const el = document.createElement("div");
    el.setAttribute("data-index", String(index));
    Object.defineProperty(el, "offsetHeight", {
      get: () => sizeOf(Number(el.getAttribute("data-index"))),
    });
    Object.defineProperty(el, "offsetWidth", { get: () => 300 });
    return el;
  }

  function render(): void {
    if (rendering) {
      dirty = true;
      return;
    }
    rendering = true;
    try {
      do {
        dirty = false;
        renders++;
        list.setOptions(options);
        const items = list.getVirtualItems();
        scroller.contentHeight = list.getTotalSize() + (options.scrollMargin ?? 0);
        const wanted = new Set(items.map((it) => String(it.key)));
        let removed = false;
        for (const [key, el] of rows) {
          if (!wanted.has(key)) {
            el.remove();
            rows.delete(key);
            removed = true;
          }
        }
        if (removed) list.measureElement(null);
        for (const item of items) {
          const key = String(item.key);
          let el = rows.get(key);
          if (!el) {
            el = makeRow(item.index);
            root.appendChild(el);
            rows.set(key, el);
            list.measureElement(el);
            if (growLater) {
              const index = item.index;
              win.setTimeout(() => resizeRow(index, trueSizes(index) + growLater), 16);
            }
          } else if (el.getAttribute("data-index") !== String(item.index)) {
            el.setAttribute("data-index", String(item.index));
          }
        }
        scroller.contentHeight = list.getTotalSize() + (options.scrollMargin ?? 0);
        list._willUpdate();
      } while (dirty);
    } finally {
      rendering = false;
    }
  }

  const observersOf = (el: Element) => [...win.observers].filter((o) => o.observes(el));
  /** A mounted row takes a new true size; the observer reports it this frame. */
  function resizeRow(index: number, size: number): void {
    overrides.set(index, size);
    for (const el of rows.values()) {
      if (el.getAttribute("data-index") === String(index))
        for (const o of observersOf(el)) o.notice(el);
    }
  }
  render();

  return {
    win,
    scroller,
    list,
    get renders() {
      return renders;
    },
    render,
    /** Re-renders with changed options (like a parent passing new props). */
    update(next: Partial<VirtualListOptions<Element, HTMLElement>>): void {
      options = { ...options, ...next };
      render();
    },
    setSizes(fn: (index: number) => number): void {
      trueSizes = fn;
    },
    resizeRow,
    frame(n = 1): void {
      for (let i = 0; i < n; i++) win.frame();
    },
    /** Frames until no command runs (at most `limit`). */
    settle(limit = 400): number {
      let n = 0;
      while (n < limit && (list.scrollState || scroller.smoothInFlight)) {
        win.frame();
        n++;
      }
      return n;
    },
    userScroll(top: number): void {
      scroller.userScroll(top);
      win.frame();
    },
    /** Lets the scrolling flag reset. */
    idle(): void {
      win.advance(200);
    },
    touchStart(): void {
      scroller.dispatchEvent(new Event("touchstart"));
    },
    touchEnd(): void {
      scroller.dispatchEvent(new Event("touchend"));
    },
    /** The row at the top edge of the viewport and how far it is above it. */
    topRow(): { index: number; into: number } {
      const offset = list.getScrollOffset();
      const item = list.getVirtualItemForOffset(offset)!;
      return { index: item.index, into: offset - item.start };
    },
    /** Where a row is drawn relative to the viewport top (what the member sees). */
    screenTop(index: number): number | undefined {
      const item = list.getVirtualItems().find((it) => it.index === index);
      return item === undefined ? undefined : item.start - scroller.scrollTop;
    },
    destroy(): void {
      root.remove();
    },
  };
}

export type Harness = ReturnType<typeof createHarness>;
