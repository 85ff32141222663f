// The list virtualizer under every long scrolling list. It lays out rows of
// estimated, then measured sizes, hands out only the rows near the viewport,
// keeps what the member looks at in place while rows above change size or
// items come and go, and runs scroll commands that keep correcting themselves
// until late measurements have settled. No React in here: `useVirtualList`
// owns one engine per component.
//
// Coordinates: the "layout offset" is where the viewport starts in the
// engine's own layout. It equals the element's scroll offset plus the hold
// offset, a correction not yet written to the element (an iOS fling must not
// be disturbed by writes). While a hold is in force every item is handed out
// shifted up by it, so the rows on screen stay where they are.

export type Key = number | string | bigint;
export type ScrollAlignment = "start" | "center" | "end" | "auto";
export type ScrollBehaviorOption = "auto" | "smooth" | "instant";
export type ScrollDirection = "forward" | "backward";
export type LaneAssignmentMode = "estimate" | "measured";
export type FollowOnAppend = boolean | "auto" | "smooth";
export type ScrollPhase = "queued" | "instant" | "smooth" | "smoothLanded" | "smoothFinishing";
export type OffsetClass = "spurious" | "readBack" | "clampedReadBack" | "clampedEcho" | "external";

export interface VirtualItem {
  index: number;
  key: Key;
  start: number;
  end: number;
  size: number;
  lane: number;
}

export interface Rect {
  width: number;
  height: number;
}

export interface Range {
  startIndex: number;
  endIndex: number;
  overscan: number;
  count: number;
  lanes: number;
}

type Cleanup = void | (() => void);

export interface ScrollToOptions {
  align?: ScrollAlignment;
  behavior?: ScrollBehaviorOption;
}

export interface VirtualListOptions<S extends Element | Window, I extends Element> {
  count: number;
  getScrollElement: () => S | null;
  estimateSize: (index: number) => number;
  getItemKey?: (index: number) => Key;
  overscan?: number;
  horizontal?: boolean;
  isRtl?: boolean;
  paddingStart?: number;
  paddingEnd?: number;
  scrollPaddingStart?: number;
  scrollPaddingEnd?: number;
  scrollMargin?: number;
  gap?: number;
  lanes?: number;
  laneAssignmentMode?: LaneAssignmentMode;
  initialOffset?: number | (() => number);
  initialRect?: Rect;
  initialMeasurementsCache?: VirtualItem[];
  indexAttribute?: string;
  rangeExtractor?: (range: Range) => number[];
  measureElement?: (
    element: I,
    entry: ResizeObserverEntry | undefined,
    instance: VirtualList<S, I>,
  ) => number;
  useCachedMeasurements?: boolean;
  anchorTo?: "start" | "end";
  followOnAppend?: FollowOnAppend;
  scrollEndThreshold?: number;
  isScrollingResetDelay?: number;
  useScrollendEvent?: boolean;
  useAnimationFrameWithResizeObserver?: boolean;
  enabled?: boolean;
  onChange?: (instance: VirtualList<S, I>, sync: boolean) => void;
  observeElementRect?: (instance: VirtualList<S, I>, cb: (rect: Rect) => void) => Cleanup;
  observeElementOffset?: (
    instance: VirtualList<S, I>,
    cb: (offset: number, isScrolling: boolean) => void,
  ) => Cleanup;
  scrollToFn?: (
    offset: number,
    options: { adjustments?: number; behavior?: ScrollBehaviorOption },
    instance: VirtualList<S, I>,
  ) => void;
  debug?: boolean;
}

type ResolvedOptions<S extends Element | Window, I extends Element> = Required<
  Omit<VirtualListOptions<S, I>, "initialMeasurementsCache">
> & { initialMeasurementsCache: VirtualItem[] };

interface ScrollState {
  index: number | null;
  align: ScrollAlignment;
  toEnd: boolean;
  startedAt: number;
  lastTargetOffset: number;
  stableFrames: number;
  phase: ScrollPhase;
  behavior: ScrollBehaviorOption;
  samples: { offset: number; at: number }[];
}

interface PendingWrite {
  target: number;
  smooth: boolean;
  lowMaxes: number[];
}

type PendingAnchor =
  | { kind: "anchor"; delta: number; before: number }
  | { kind: "follow"; behavior: ScrollBehaviorOption };

type Gesture =
  | { phase: "none" }
  | { phase: "down"; moved: boolean }
  | {
      phase: "tail";
      moved: boolean;
      awaitingFling: boolean;
      timer: number | null;
      lastRaw: number;
    }
  | { phase: "lateFling"; until: number };

interface MomentumStop {
  element: HTMLElement;
  property: string;
  value: string;
  priority: string;
  frame: number | null;
  done: () => void;
}

/** How close an offset must come to a target to count as there. */
const LAND_TOLERANCE = 1.01;
/** How close a reported offset must come to a written one to be its echo. */
const ECHO_TOLERANCE = 1.5;
const CLAMP_SLACK = 0.5;
const COMMAND_TIMEOUT_MS = 5000;
const TAIL_MS = 150;
const LATE_FLING_MS = 1000;
const SAMPLE_WINDOW_MS = 200;
const SAMPLE_GAP_MS = 40;
const FALLBACK_VIEWPORT = 600;

// ---------------------------------------------------------------------------
// Platform defaults

/** The window a list lives in; the observers may be missing in old engines. */
type HostWindow = Window & {
  ResizeObserver?: typeof ResizeObserver;
  CSS?: { supports?: (property: string, value: string) => boolean };
};

function isWindow(target: unknown): target is Window {
  return target != null && (target as Window).window === target;
}

function windowOf(target: Element | Window): HostWindow | null {
  return isWindow(target) ? target : (target.ownerDocument?.defaultView ?? null);
}

/** The element's own scroll offset along the list's axis (right-to-left negated). */
export function readElementOffset<S extends Element | Window, I extends Element>(
  instance: VirtualList<S, I>,
): number {
  const el = instance.scrollElement;
  if (!el) return 0;
  const { horizontal, isRtl } = instance.options;
  if (isWindow(el)) return horizontal ? el.scrollX * (isRtl ? -1 : 1) : el.scrollY;
  return horizontal ? el.scrollLeft * (isRtl ? -1 : 1) : el.scrollTop;
}

function elementMaxOffset<S extends Element | Window, I extends Element>(
  instance: VirtualList<S, I>,
): number {
  const el = instance.scrollElement;
  if (!el) return 0;
  const horizontal = instance.options.horizontal;
  if (isWindow(el)) {
    const doc = el.document.scrollingElement ?? el.document.documentElement;
    return Math.max(
      0,
      horizontal ? doc.scrollWidth - el.innerWidth : doc.scrollHeight - el.innerHeight,
    );
  }
  return Math.max(
    0,
    horizontal ? el.scrollWidth - el.clientWidth : el.scrollHeight - el.clientHeight,
  );
}

export function observeElementRect<S extends Element | Window, I extends Element>(
  instance: VirtualList<S, I>,
  cb: (rect: Rect) => void,
): Cleanup {
  const el = instance.scrollElement;
  const win = instance.targetWindow;
  if (!el || !win) return;
  const report = () => {
    if (isWindow(el)) cb({ width: Math.round(el.innerWidth), height: Math.round(el.innerHeight) });
    else cb({ width: Math.round(el.clientWidth), height: Math.round(el.clientHeight) });
  };
  report();
  const handle = () => {
    if (instance.options.useAnimationFrameWithResizeObserver) win.requestAnimationFrame(report);
    else report();
  };
  if (isWindow(el)) {
    win.addEventListener("resize", handle, { passive: true });
    return () => win.removeEventListener("resize", handle);
  }
  if (!win.ResizeObserver) return;
  const observer = new win.ResizeObserver(handle);
  observer.observe(el, { box: "content-box" });
  return () => observer.disconnect();
}

export function observeElementOffset<S extends Element | Window, I extends Element>(
  instance: VirtualList<S, I>,
  cb: (offset: number, isScrolling: boolean) => void,
): Cleanup {
  const el = instance.scrollElement;
  const win = instance.targetWindow;
  if (!el || !win) return;
  let timer: number | null = null;
  const read = () => readElementOffset(instance);
  const ended = () => {
    timer = null;
    cb(read(), false);
  };
  const useScrollend = instance.options.useScrollendEvent && "onscrollend" in win;
  const onScroll = () => {
    cb(read(), true);
    if (useScrollend) return;
    if (timer !== null) win.clearTimeout(timer);
    timer = win.setTimeout(ended, instance.options.isScrollingResetDelay);
  };
  cb(read(), false);
  el.addEventListener("scroll", onScroll, { passive: true });
  if (useScrollend) el.addEventListener("scrollend", ended, { passive: true });
  return () => {
    el.removeEventListener("scroll", onScroll);
    if (useScrollend) el.removeEventListener("scrollend", ended);
    if (timer !== null) win.clearTimeout(timer);
  };
}

export function scrollToFn<S extends Element | Window, I extends Element>(
  offset: number,
  { adjustments = 0, behavior }: { adjustments?: number; behavior?: ScrollBehaviorOption },
  instance: VirtualList<S, I>,
): void {
  const el = instance.scrollElement;
  if (!el) return;
  const { horizontal, isRtl } = instance.options;
  const to = offset + adjustments;
  // Offsets are read negated in right-to-left, so they are written negated too.
  const value = horizontal && isRtl ? -to : to;
  el.scrollTo({ [horizontal ? "left" : "top"]: value, behavior: behavior as ScrollBehavior });
}

export function measureElement<S extends Element | Window, I extends Element>(
  element: I,
  entry: ResizeObserverEntry | undefined,
  instance: VirtualList<S, I>,
): number {
  const horizontal = instance.options.horizontal;
  const index = instance.indexFromElement(element);
  if (instance.options.useCachedMeasurements) {
    return instance.cachedSize(index) ?? instance.options.estimateSize(index);
  }
  const box = entry?.borderBoxSize?.[0];
  if (box) return Math.round(horizontal ? box.inlineSize : box.blockSize);
  if (!entry) {
    const cached = instance.cachedSize(index);
    if (cached !== undefined) return cached;
  }
  const html = element as unknown as HTMLElement;
  return Math.round(horizontal ? html.offsetWidth : html.offsetHeight);
}

export function defaultRangeExtractor(range: Range): number[] {
  const spread = range.overscan * range.lanes;
  const start = Math.max(range.startIndex - spread, 0);
  const end = Math.min(range.endIndex + spread, range.count - 1);
  const out: number[] = [];
  for (let i = start; i <= end; i++) out.push(i);
  return out;
}

function isIosWindow(win: HostWindow | null): boolean {
  if (!win) return false;
  const nav = win.navigator;
  if (/iPhone|iPod|iPad/.test(nav.userAgent)) return true;
  return nav.platform === "MacIntel" && nav.maxTouchPoints > 0;
}

function supportsOverflowAnchor(win: HostWindow | null): boolean {
  return !!win?.CSS?.supports?.("overflow-anchor", "auto");
}

/** A new fling: the newer velocity at least twice the older and 0.8 px/ms faster, same sign. */
export function isNewFling(samples: readonly { offset: number; at: number }[]): boolean {
  const a = samples[samples.length - 1];
  if (!a) return false;
  const b = newestBefore(samples, a.at - SAMPLE_GAP_MS);
  if (!b) return false;
  const c = newestBefore(samples, b.at - SAMPLE_GAP_MS);
  if (!c) return false;
  const newer = (a.offset - b.offset) / (a.at - b.at);
  const older = (b.offset - c.offset) / (b.at - c.at);
  if (Math.sign(newer) !== Math.sign(older) || newer === 0) return false;
  return Math.abs(newer) >= 2 * Math.abs(older) && Math.abs(newer) - Math.abs(older) >= 0.8;
}

/** Still moving: at least 0.05 px/ms over the last 40 ms or more. */
export function isStillMoving(samples: readonly { offset: number; at: number }[]): boolean {
  const a = samples[samples.length - 1];
  if (!a) return false;
  const b = newestBefore(samples, a.at - SAMPLE_GAP_MS);
  if (!b) return false;
  return Math.abs((a.offset - b.offset) / (a.at - b.at)) >= 0.05;
}

function newestBefore<T extends { at: number }>(samples: readonly T[], at: number): T | undefined {
  for (let i = samples.length - 1; i >= 0; i--) {
    const s = samples[i]!;
    if (s.at <= at) return s;
  }
  return undefined;
}

/**
 * Whether `next` is `prev` with items dropped at the start and items appended
 * at the end (a capped window that slid forwards).
 */
export function slidForwards(
  prevCount: number,
  prevKey: (i: number) => Key,
  nextCount: number,
  nextKey: (i: number) => Key,
): boolean {
  if (nextCount === 0) return false;
  const first = nextKey(0);
  const dropped = new Set<Key>();
  let skip = 0;
  while (skip < prevCount && prevKey(skip) !== first) dropped.add(prevKey(skip++));
  const remaining = prevCount - skip;
  if (remaining < 1 || remaining >= nextCount) return false;
  for (let i = 0; i < remaining; i++) if (prevKey(skip + i) !== nextKey(i)) return false;
  for (let i = remaining; i < nextCount; i++) if (dropped.has(nextKey(i))) return false;
  return true;
}

export interface OffsetReport {
  /** The reported offset in layout coordinates. */
  offset: number;
  scrolling: boolean;
  /** The engine's current layout offset. */
  layoutOffset: number;
  /** The element's maximum scroll offset plus the hold offset. */
  max: number;
  pendingWrite: { target: number; smooth: boolean; lowMaxes: readonly number[] } | null;
  clamped: { target: number; maxAtWrite: number } | null;
}

/** Who moved the view: the engine's own write coming back, or the member or browser. */
export function classifyOffset(r: OffsetReport): OffsetClass {
  const pw = r.pendingWrite;
  if (r.scrolling && !pw && r.offset === r.layoutOffset) return "spurious";
  if (pw && Math.abs(r.offset - pw.target) <= ECHO_TOLERANCE) return "readBack";
  if (
    pw &&
    !pw.smooth &&
    ((pw.target > r.max + CLAMP_SLACK && Math.abs(r.offset - r.max) <= ECHO_TOLERANCE) ||
      pw.lowMaxes.some((m) => Math.abs(r.offset - m) <= ECHO_TOLERANCE))
  ) {
    return "clampedReadBack";
  }
  if (r.clamped && Math.abs(r.offset - r.clamped.maxAtWrite) <= ECHO_TOLERANCE)
    return "clampedEcho";
  return "external";
}

function sameDeps(a: readonly unknown[] | null, b: readonly unknown[]): boolean {
  if (!a || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

const defaultKey = (index: number): Key => index;
const noop = () => {};

function withDefaults<S extends Element | Window, I extends Element>(
  options: VirtualListOptions<S, I>,
): ResolvedOptions<S, I> {
  const base: ResolvedOptions<S, I> = {
    count: 0,
    getScrollElement: () => null,
    estimateSize: () => 0,
    getItemKey: defaultKey,
    overscan: 1,
    horizontal: false,
    isRtl: false,
    paddingStart: 0,
    paddingEnd: 0,
    scrollPaddingStart: 0,
    scrollPaddingEnd: 0,
    scrollMargin: 0,
    gap: 0,
    lanes: 1,
    laneAssignmentMode: "estimate",
    initialOffset: 0,
    initialRect: { width: 0, height: 0 },
    initialMeasurementsCache: [],
    indexAttribute: "data-index",
    rangeExtractor: defaultRangeExtractor,
    measureElement,
    useCachedMeasurements: false,
    anchorTo: "start",
    followOnAppend: false,
    scrollEndThreshold: 1,
    isScrollingResetDelay: 150,
    useScrollendEvent: false,
    useAnimationFrameWithResizeObserver: false,
    enabled: true,
    onChange: noop,
    observeElementRect,
    observeElementOffset,
    scrollToFn,
    debug: false,
  };
  const given = options as unknown as Record<string, unknown>;
  const out = base as unknown as Record<string, unknown>;
  for (const key of Object.keys(given)) if (given[key] !== undefined) out[key] = given[key];
  return base;
}

// ---------------------------------------------------------------------------

export class VirtualList<S extends Element | Window = Element, I extends Element = Element> {
  options!: ResolvedOptions<S, I>;
  scrollElement: S | null = null;
  targetWindow: HostWindow | null = null;
  isScrolling = false;
  scrollDirection: ScrollDirection | null = null;
  scrollRect: Rect;
  range: { startIndex: number; endIndex: number } | null = null;
  /** Optional rule deciding whether a size change is compensated. */
  shouldAdjustScrollPositionOnItemSizeChange:
    ((item: VirtualItem, delta: number, instance: VirtualList<S, I>) => boolean) | undefined =
    undefined;
  /** The inner container given to `containerRef`. */
  containerElement: HTMLElement | null = null;
  /** Set by the React binding: what to do when a row is measured or the container changes. */
  _domHooks: { rowMeasured(el: I): void; container(el: HTMLElement | null): void } | null = null;
  /** True while `measureElement` runs (a row's ref callback during a commit). */
  _inMeasureElement = false;

  private scrollOffset: number;
  private readonly itemSizeCache = new Map<Key, number>();
  private readonly laneAssignments = new Map<number, number>();
  private readonly elementsCache = new Map<Key, I>();
  private rowObserver: ResizeObserver | null = null;
  private rowObserverWindow: HostWindow | null = null;
  private unsubs: (() => void)[] = [];

  // Layout: one lane lives in a flat array (start, size per index) with item
  // records made on first access; several lanes keep one record per item.
  private flat = new Float64Array(0);
  private flatItems = new Map<number, VirtualItem>();
  private laneItems: VirtualItem[] = [];
  /** End of the last item (the largest lane end with several lanes). */
  private layoutEnd = 0;
  /** Starts after this index are stale (sizes are always current). */
  private pendingMin: number | null = null;
  private relayout = true;
  /** The options that shaped the current layout. */
  private layoutShape: Pick<
    ResolvedOptions<S, I>,
    | "count"
    | "paddingStart"
    | "scrollMargin"
    | "getItemKey"
    | "enabled"
    | "lanes"
    | "laneAssignmentMode"
    | "gap"
  > | null = null;
  private layoutVersion = 0;

  /** The inputs of the current range (it is recomputed on every scroll event otherwise). */
  private rangeKey = { layoutVersion: -1, size: 0, offset: 0, lanes: 0, count: 0, enabled: false };
  private indexesDeps: unknown[] | null = null;
  private indexes: number[] = [];
  private itemsDeps: unknown[] | null = null;
  private items: VirtualItem[] = [];
  /** What the last `getVirtualItems` handed out. */
  private rendered: { startIndex: number; endIndex: number; isScrolling: boolean } | null = null;

  _holdOffset = 0;
  pendingWrite: PendingWrite | null = null;
  _clampedAdjustment: { target: number; maxAtWrite: number } | null = null;
  pendingScrollAnchor: PendingAnchor | null = null;
  scrollState: ScrollState | null = null;
  private overscrolled = false;
  private knownMax = 0;
  private lastRawOffset: number | null = null;
  _iosGesture: Gesture = { phase: "none" };
  private momentumStop: MomentumStop | null = null;
  private frameRequest: number | null = null;

  constructor(options: VirtualListOptions<S, I>) {
    this.setOptions(options);
    const initial = this.options.initialOffset;
    this.scrollOffset = typeof initial === "function" ? initial() : initial;
    this.scrollRect = this.options.initialRect;
    for (const item of this.options.initialMeasurementsCache) {
      this.itemSizeCache.set(item.key, item.size);
      if (this.options.lanes > 1) this.laneAssignments.set(item.index, item.lane);
    }
  }

  // -------------------------------------------------------------------------
  // Options

  setOptions(next: VirtualListOptions<S, I>): void {
    const prev = this.options as ResolvedOptions<S, I> | undefined;
    const resolved = withDefaults(next);
    if (
      prev &&
      prev.enabled &&
      resolved.enabled &&
      resolved.anchorTo === "end" &&
      this.scrollElement
    ) {
      this.anchorAcrossUpdate(prev, resolved);
    } else {
      this.options = resolved;
    }
    if (!resolved.enabled) {
      this.itemSizeCache.clear();
      this.laneAssignments.clear();
      this.relayout = true;
    }
  }

  private anchorAcrossUpdate(prev: ResolvedOptions<S, I>, next: ResolvedOptions<S, I>): void {
    const prevCount = prev.count;
    const nextCount = next.count;
    const prevFirst = prevCount > 0 ? prev.getItemKey(0) : undefined;
    const prevLast = prevCount > 0 ? prev.getItemKey(prevCount - 1) : undefined;
    const nextFirst = nextCount > 0 ? next.getItemKey(0) : undefined;
    const nextLast = nextCount > 0 ? next.getItemKey(nextCount - 1) : undefined;
    if (prevCount === nextCount && prevFirst === nextFirst && prevLast === nextLast) {
      this.options = next;
      return;
    }
    // Everything below is measured against the old layout.
    const before = this.getScrollOffset();
    const anchorItem = prevCount > 0 ? this.getVirtualItemForOffset(before) : undefined;
    const anchor = anchorItem
      ? { key: anchorItem.key, index: anchorItem.index, distance: before - anchorItem.start }
      : null;
    const follow =
      !!next.followOnAppend &&
      nextCount > 0 &&
      this.isAtEnd(prev.scrollEndThreshold) &&
      (prevLast !== nextLast || prevCount === 0) &&
      (nextCount > prevCount ||
        slidForwards(prevCount, prev.getItemKey, nextCount, next.getItemKey));

    this.options = next;
    this.relayout = true;
    if (follow) {
      const behavior = next.followOnAppend === true ? "auto" : (next.followOnAppend as "auto");
      this.pendingScrollAnchor = { kind: "follow", behavior };
    }
    if (!anchor || follow || this.isWritePending()) return;
    const index = this.findKey(anchor.key, anchor.index, nextCount - prevCount);
    if (index < 0) return;
    const start = this.measurementStart(index);
    const offset = Math.max(0, start + anchor.distance);
    const delta = offset - this.scrollOffset;
    if (delta === 0) return;
    this.scrollOffset = offset;
    if (this.writesAllowed()) {
      this.pendingScrollAnchor = { kind: "anchor", delta, before };
    } else {
      // The render in progress already reads the held offset.
      this.hold(delta);
    }
  }

  /** The index of `key` in the current list, looking first where it most likely went. */
  private findKey(key: Key, oldIndex: number, shift: number): number {
    const count = this.options.count;
    const getKey = this.options.getItemKey;
    for (const guess of [oldIndex + shift, oldIndex]) {
      if (guess >= 0 && guess < count && getKey(guess) === key) return guess;
    }
    for (let i = 0; i < count; i++) if (getKey(i) === key) return i;
    return -1;
  }

  // -------------------------------------------------------------------------
  // Lifecycle (called by the React binding)

  _didMount(): () => void {
    return () => this.cleanup(true);
  }

  _willUpdate(): void {
    const el = this.options.enabled ? this.options.getScrollElement() : null;
    if (el !== this.scrollElement) {
      this.cleanup(false);
      if (!el) {
        this.maybeNotify(false);
        return;
      }
      this.attach(el);
    }
    this.noteMax();
    this.applyPendingAnchor();
    this.flushHold(true);
    this.retryClampedAdjustment();
  }

  private attach(el: S): void {
    this.scrollElement = el;
    this.targetWindow = windowOf(el);
    const observer = this.getRowObserver();
    if (observer)
      for (const node of this.elementsCache.values()) observer.observe(node, { box: "border-box" });
    this.write(this.getScrollOffset(), 0, "auto");
    const rectOff = this.options.observeElementRect(this, (rect) => {
      this.scrollRect = rect;
      this.maybeNotify(false);
    });
    if (rectOff) this.unsubs.push(rectOff);
    const offsetOff = this.options.observeElementOffset(this, (offset, scrolling) =>
      this.onOffset(offset, scrolling),
    );
    if (offsetOff) this.unsubs.push(offsetOff);
    const target = isWindow(el) ? el : (el as Element);
    const onStart = () => this.onTouchStart();
    const onEnd = () => this.onTouchEnd();
    const opts: AddEventListenerOptions = { capture: true, passive: true };
    target.addEventListener("touchstart", onStart, opts);
    target.addEventListener("touchend", onEnd, opts);
    target.addEventListener("touchcancel", onEnd, opts);
    this.unsubs.push(() => {
      target.removeEventListener("touchstart", onStart, opts);
      target.removeEventListener("touchend", onEnd, opts);
      target.removeEventListener("touchcancel", onEnd, opts);
    });
  }

  private cleanup(unmount: boolean): void {
    for (const off of this.unsubs) off();
    this.unsubs = [];
    this.rowObserver?.disconnect();
    this.rowObserver = null;
    this.rowObserverWindow = null;
    const win = this.targetWindow;
    if (win) {
      if (this.frameRequest !== null) win.cancelAnimationFrame(this.frameRequest);
      const g = this._iosGesture;
      if (g.phase === "tail" && g.timer !== null) win.clearTimeout(g.timer);
    }
    this.frameRequest = null;
    this._iosGesture = { phase: "none" };
    this.restoreMomentumStyle();
    this.scrollState = null;
    this._holdOffset = 0;
    this.overscrolled = false;
    this.pendingWrite = null;
    this._clampedAdjustment = null;
    this.scrollElement = null;
    this.targetWindow = null;
    if (unmount) this.pendingScrollAnchor = null;
  }

  private getRowObserver(): ResizeObserver | null {
    const win = this.targetWindow;
    if (!win?.ResizeObserver) return null;
    if (this.rowObserver && this.rowObserverWindow === win) return this.rowObserver;
    this.rowObserver?.disconnect();
    this.rowObserverWindow = win;
    const observer = new win.ResizeObserver((entries) => {
      if (!this.options.useAnimationFrameWithResizeObserver) this.onRowResize(entries);
      else {
        win.requestAnimationFrame(() => {
          if (this.rowObserver === observer) this.onRowResize(entries);
        });
      }
    });
    this.rowObserver = observer;
    return observer;
  }

  // -------------------------------------------------------------------------
  // Notifications

  private notify(sync: boolean): void {
    this.options.onChange(this, sync);
  }

  /** Asks for a re-render when the range or the scrolling flag differs from the last rendered. */
  private maybeNotify(sync: boolean): void {
    const range = this.calculateRange();
    const n = this.rendered;
    if (
      !n ||
      n.isScrolling !== this.isScrolling ||
      n.startIndex !== (range?.startIndex ?? -1) ||
      n.endIndex !== (range?.endIndex ?? -1)
    ) {
      this.notify(sync);
    }
  }

  // -------------------------------------------------------------------------
  // Layout

  /** A full layout pass when the options that shape it changed. */
  private ensureLayout(): void {
    const o = this.options;
    const shape = this.layoutShape;
    // Compared field by field: this runs on every layout read.
    if (
      !shape ||
      shape.count !== o.count ||
      shape.paddingStart !== o.paddingStart ||
      shape.scrollMargin !== o.scrollMargin ||
      shape.getItemKey !== o.getItemKey ||
      shape.enabled !== o.enabled ||
      shape.lanes !== o.lanes ||
      shape.laneAssignmentMode !== o.laneAssignmentMode ||
      shape.gap !== o.gap
    ) {
      if (shape && shape.lanes !== o.lanes) {
        this.itemSizeCache.clear();
        this.laneAssignments.clear();
      }
      this.layoutShape = {
        count: o.count,
        paddingStart: o.paddingStart,
        scrollMargin: o.scrollMargin,
        getItemKey: o.getItemKey,
        enabled: o.enabled,
        lanes: o.lanes,
        laneAssignmentMode: o.laneAssignmentMode,
        gap: o.gap,
      };
      this.relayout = true;
    }
    if (!this.relayout) return;
    this.relayout = false;
    this.pendingMin = null;
    this.layoutVersion++;
    this.flatItems.clear();
    this.laneItems = [];
    this.layoutEnd = 0;
    if (!o.enabled || o.count === 0) return;
    if (o.lanes > 1) this.layoutLanes();
    else this.layoutOneLane();
  }

  private layoutOneLane(): void {
    const { count, paddingStart, scrollMargin, gap, estimateSize, getItemKey } = this.options;
    if (this.flat.length < count * 2 || this.flat.length > count * 8) {
      this.flat = new Float64Array(count * 2);
    }
    const flat = this.flat;
    const sizes = this.itemSizeCache;
    const keyed = sizes.size > 0;
    let pos = paddingStart + scrollMargin;
    for (let i = 0; i < count; i++) {
      const cached = keyed ? sizes.get(getItemKey(i)) : undefined;
      const size = cached ?? estimateSize(i);
      flat[2 * i] = pos;
      flat[2 * i + 1] = size;
      pos += size + gap;
    }
    this.layoutEnd = pos - gap;
  }

  /**
   * Brings the starts up to date as far as `upTo`. Sizes are written in place
   * when they change; the starts after the smallest changed index are
   * recomputed only as far as someone looks.
   */
  private ensureStarts(upTo: number): void {
    this.ensureLayout();
    const from = this.pendingMin;
    if (from === null || upTo <= from) return;
    const { count, gap } = this.options;
    const last = Math.min(upTo, count - 1);
    const flat = this.flat;
    let pos = flat[2 * from]! + flat[2 * from + 1]! + gap;
    for (let i = from + 1; i <= last; i++) {
      flat[2 * i] = pos;
      pos += flat[2 * i + 1]! + gap;
    }
    this.pendingMin = last >= count - 1 ? null : last;
  }

  /** Records a new size for an index (its key's size is already cached). */
  private setLaidOutSize(index: number, size: number): void {
    this.layoutVersion++;
    if (this.relayout || this.options.lanes > 1) {
      this.relayout = true;
      return;
    }
    this.layoutEnd += size - this.flat[2 * index + 1]!;
    this.flat[2 * index + 1] = size;
    this.pendingMin = Math.min(this.pendingMin ?? index, index);
  }

  private layoutLanes(): void {
    const o = this.options;
    const { count, lanes, paddingStart, scrollMargin, gap } = o;
    const laneEnd = new Array<number>(lanes).fill(0);
    const laneLast = new Array<number>(lanes).fill(-1);
    let filled = 0;
    const items: VirtualItem[] = new Array(count);
    for (let i = 0; i < count; i++) {
      const key = o.getItemKey(i);
      const cached = this.itemSizeCache.get(key);
      const recorded = this.laneAssignments.get(i);
      let lane: number;
      if (recorded !== undefined && recorded < lanes) lane = recorded;
      else if (filled < lanes) lane = i % lanes;
      else {
        lane = 0;
        for (let l = 1; l < lanes; l++) {
          if (
            laneEnd[l]! < laneEnd[lane]! ||
            (laneEnd[l] === laneEnd[lane] && laneLast[l]! < laneLast[lane]!)
          ) {
            lane = l;
          }
        }
      }
      if (recorded === undefined && (o.laneAssignmentMode === "estimate" || cached !== undefined)) {
        this.laneAssignments.set(i, lane);
      }
      const start = laneLast[lane] === -1 ? paddingStart + scrollMargin : laneEnd[lane]! + gap;
      const size = cached ?? o.estimateSize(i);
      if (laneLast[lane] === -1) filled++;
      laneLast[lane] = i;
      laneEnd[lane] = start + size;
      items[i] = { index: i, key, start, size, end: start + size, lane };
    }
    this.laneItems = items;
    for (const item of items) this.layoutEnd = Math.max(this.layoutEnd, item.end);
  }

  /** The laid-out record of an index (unshifted by the hold offset). */
  getMeasurement(index: number): VirtualItem | undefined {
    this.ensureLayout();
    const o = this.options;
    if (!o.enabled || index < 0 || index >= o.count) return undefined;
    if (o.lanes > 1) return this.laneItems[index];
    this.ensureStarts(index);
    const start = this.flat[2 * index]!;
    const size = this.flat[2 * index + 1]!;
    let item = this.flatItems.get(index);
    if (!item || item.start !== start || item.size !== size) {
      item = { index, key: o.getItemKey(index), start, size, end: start + size, lane: 0 };
      this.flatItems.set(index, item);
    }
    return item;
  }

  private measurementStart(index: number): number {
    if (this.options.lanes > 1) {
      this.ensureLayout();
      return this.laneItems[index]?.start ?? 0;
    }
    this.ensureStarts(index);
    return this.flat[2 * index] ?? 0;
  }

  private measurementEnd(index: number): number {
    if (this.options.lanes > 1) {
      this.ensureLayout();
      return this.laneItems[index]?.end ?? 0;
    }
    this.ensureStarts(index);
    return (this.flat[2 * index] ?? 0) + (this.flat[2 * index + 1] ?? 0);
  }

  /** Every laid-out record (built on demand). */
  getMeasurements(): VirtualItem[] {
    const out: VirtualItem[] = [];
    for (let i = 0; i < this.options.count; i++) out.push(this.getMeasurement(i)!);
    return out;
  }

  /** Layout length of the whole list, not reduced by the hold offset. */
  private layoutSize(): number {
    this.ensureLayout();
    const o = this.options;
    if (!o.enabled) return 0;
    const end = o.count === 0 ? o.paddingStart : this.layoutEnd;
    return Math.max(end - o.scrollMargin + o.paddingEnd, 0);
  }

  getTotalSize(): number {
    return Math.max(this.layoutSize() - this._holdOffset, 0);
  }

  cachedSize(index: number): number | undefined {
    if (index < 0 || index >= this.options.count) return undefined;
    return this.itemSizeCache.get(this.options.getItemKey(index));
  }

  // -------------------------------------------------------------------------
  // Range and items

  /** Greatest start at or before the offset (index 0 when none). */
  private findStartIndex(offset: number): number {
    let lo = 0;
    let hi = this.options.count - 1;
    if (this.options.lanes === 1) {
      // Bring stale starts up to date only as far as the offset needs.
      let step = 64;
      while (this.pendingMin !== null && this.measurementStart(this.pendingMin) <= offset) {
        this.ensureStarts(this.pendingMin + step);
        step *= 2;
      }
      if (this.pendingMin !== null) hi = this.pendingMin;
    }
    let found = 0;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (this.measurementStart(mid) <= offset) {
        found = mid;
        lo = mid + 1;
      } else hi = mid - 1;
    }
    return found;
  }

  private calculateRange(): { startIndex: number; endIndex: number } | null {
    this.ensureLayout();
    const o = this.options;
    const size = this.getSize();
    const offset = this.getScrollOffset();
    const key = this.rangeKey;
    if (
      key.layoutVersion === this.layoutVersion &&
      key.size === size &&
      key.offset === offset &&
      key.lanes === o.lanes &&
      key.count === o.count &&
      key.enabled === o.enabled
    ) {
      return this.range;
    }
    this.rangeKey = {
      layoutVersion: this.layoutVersion,
      size,
      offset,
      lanes: o.lanes,
      count: o.count,
      enabled: o.enabled,
    };
    this.range = this.computeRange(size, offset);
    return this.range;
  }

  private computeRange(
    size: number,
    offset: number,
  ): { startIndex: number; endIndex: number } | null {
    const { count, lanes, enabled } = this.options;
    if (!enabled || count === 0 || size === 0) return null;
    if (count <= lanes) return { startIndex: 0, endIndex: count - 1 };
    const last = count - 1;
    const viewEnd = offset + size;
    let startIndex = this.findStartIndex(offset);
    let endIndex = startIndex;
    if (lanes === 1) {
      while (endIndex < last && this.measurementEnd(endIndex) < viewEnd) endIndex++;
      return { startIndex, endIndex };
    }
    // Forwards until every lane reaches the viewport's end, backwards until
    // every lane starts at or before its start.
    const items = this.laneItems;
    const endPerLane = new Array<number>(lanes).fill(-Infinity);
    for (let i = startIndex; i <= last && endPerLane.some((e) => e < viewEnd); i++) {
      const item = items[i]!;
      endPerLane[item.lane] = Math.max(endPerLane[item.lane]!, item.end);
      endIndex = i;
    }
    const startPerLane = new Array<number>(lanes).fill(Infinity);
    for (let i = startIndex; i >= 0 && startPerLane.some((s) => s > offset); i--) {
      const item = items[i]!;
      startPerLane[item.lane] = Math.min(startPerLane[item.lane]!, item.start);
      startIndex = i;
    }
    startIndex = Math.max(0, startIndex - (startIndex % lanes));
    endIndex = Math.min(last, endIndex + (lanes - 1 - (endIndex % lanes)));
    return { startIndex, endIndex };
  }

  getVirtualIndexes(): number[] {
    const range = this.calculateRange();
    const o = this.options;
    const deps = [range, o.overscan, o.rangeExtractor, o.count, o.lanes];
    if (sameDeps(this.indexesDeps, deps)) return this.indexes;
    this.indexesDeps = deps;
    this.indexes = range
      ? o.rangeExtractor({ ...range, overscan: o.overscan, count: o.count, lanes: o.lanes })
      : [];
    return this.indexes;
  }

  getVirtualItems(): VirtualItem[] {
    const indexes = this.getVirtualIndexes();
    this.rendered = {
      startIndex: this.range?.startIndex ?? -1,
      endIndex: this.range?.endIndex ?? -1,
      isScrolling: this.isScrolling,
    };
    const deps = [indexes, this.layoutVersion, this._holdOffset];
    if (sameDeps(this.itemsDeps, deps)) return this.items;
    this.itemsDeps = deps;
    const hold = this._holdOffset;
    const out: VirtualItem[] = [];
    for (const index of indexes) {
      const item = this.getMeasurement(index);
      if (!item) continue;
      out.push(hold === 0 ? item : { ...item, start: item.start - hold, end: item.end - hold });
    }
    this.items = out;
    return out;
  }

  getVirtualItemForOffset(offset: number): VirtualItem | undefined {
    if (this.options.count === 0) return undefined;
    return this.getMeasurement(this.findStartIndex(offset));
  }

  // -------------------------------------------------------------------------
  // Offsets

  getScrollOffset(): number {
    return this.options.enabled ? this.scrollOffset : 0;
  }

  getSize(): number {
    return this.options.horizontal ? this.scrollRect.width : this.scrollRect.height;
  }

  getMaxScrollOffset(): number {
    if (!this.scrollElement) return 0;
    return this.readMax() + this._holdOffset;
  }

  getDistanceFromEnd(): number {
    return this.getMaxScrollOffset() - this.getScrollOffset();
  }

  isAtEnd(threshold: number = this.options.scrollEndThreshold): boolean {
    return this.getDistanceFromEnd() <= threshold;
  }

  getVirtualDistanceFromEnd(): number {
    return (
      this.layoutSize() + this.options.scrollMargin - (this.getScrollOffset() + this.getSize())
    );
  }

  getOffsetForAlignment(toOffset: number, align: ScrollAlignment, itemSize = 0): number {
    const size = this.getSize();
    const offset = this.getScrollOffset();
    let resolved = align;
    if (resolved === "auto") resolved = toOffset >= offset + size ? "end" : "start";
    let to = toOffset;
    if (resolved === "center") to += (itemSize - size) / 2;
    else if (resolved === "end") to -= size;
    return Math.max(0, Math.min(to, Math.max(this.getMaxScrollOffset(), 0)));
  }

  getOffsetForIndex(
    index: number,
    align: ScrollAlignment = "auto",
  ): [number, ScrollAlignment] | undefined {
    const count = this.options.count;
    if (count === 0) return undefined;
    const i = Math.max(0, Math.min(index, count - 1));
    const item = this.getMeasurement(i);
    if (!item) return undefined;
    const o = this.options;
    const size = this.getSize();
    const offset = this.getScrollOffset();
    let resolved = align;
    if (resolved === "auto") {
      if (item.end > offset + size - o.scrollPaddingEnd) resolved = "end";
      else if (item.start <= offset + o.scrollPaddingStart) resolved = "start";
      else return [offset, resolved];
    }
    if (resolved === "end" && i === count - 1) {
      const max = Math.max(this.getMaxScrollOffset(), 0);
      const to = max - o.paddingEnd + o.scrollPaddingEnd;
      return [Math.max(0, Math.min(to, max)), resolved];
    }
    const to =
      resolved === "end" ? item.end + o.scrollPaddingEnd : item.start - o.scrollPaddingStart;
    return [this.getOffsetForAlignment(to, resolved, item.size), resolved];
  }

  // -------------------------------------------------------------------------
  // Measuring rows

  indexFromElement(node: Element): number {
    const attr = this.options.indexAttribute;
    const raw = node.getAttribute(attr);
    if (raw === null) {
      console.warn(`Missing attribute name '${attr}={index}' on measured element.`);
      return -1;
    }
    return Number.parseInt(raw, 10);
  }

  measureElement = (node: I | null): void => {
    if (!node) {
      for (const [key, el] of this.elementsCache) {
        if (!el.isConnected) {
          this.rowObserver?.unobserve(el);
          this.elementsCache.delete(key);
        }
      }
      return;
    }
    const index = this.indexFromElement(node);
    if (!(index >= 0 && index < this.options.count)) return;
    const key = this.options.getItemKey(index);
    const known = this.elementsCache.get(key);
    if (known !== node) {
      const observer = this.getRowObserver();
      if (known) observer?.unobserve(known);
      observer?.observe(node, { box: "border-box" });
      this.elementsCache.set(key, node);
    }
    this._inMeasureElement = true;
    try {
      if (
        node.isConnected &&
        (!this.isScrolling || this.scrollState) &&
        this.measuresDuringCommand(index)
      ) {
        this.handleResize(index, this.options.measureElement(node, undefined, this), false);
      }
      this._domHooks?.rowMeasured(node);
    } finally {
      this._inMeasureElement = false;
    }
  };

  private onRowResize(entries: ResizeObserverEntry[]): void {
    let moved = false;
    let changed = false;
    for (const entry of entries) {
      const node = entry.target as I;
      if (!node.isConnected) {
        this.rowObserver?.unobserve(node);
        for (const [key, el] of this.elementsCache) if (el === node) this.elementsCache.delete(key);
        continue;
      }
      const index = this.indexFromElement(node);
      if (!(index >= 0 && index < this.options.count) || !this.measuresDuringCommand(index))
        continue;
      const result = this.handleResize(index, this.options.measureElement(node, entry, this), true);
      changed ||= result !== null;
      moved ||= result === true;
    }
    if (changed) this.afterResize(moved);
  }

  /** During a smooth command only rows near its target are measured. */
  private measuresDuringCommand(index: number): boolean {
    const st = this.scrollState;
    if (!st || (st.phase !== "smooth" && st.phase !== "smoothLanded")) return true;
    const target = st.index ?? this.getVirtualItemForOffset(st.lastTargetOffset)?.index ?? 0;
    const r = this.range;
    const n = Math.max(this.options.overscan, r ? Math.ceil((r.endIndex - r.startIndex) / 2) : 0);
    return Math.abs(index - target) <= n;
  }

  resizeItem(index: number, size: number): void {
    this.handleResize(index, size, false);
  }

  /** Null when nothing changed, else whether the scroll position moved. */
  private handleResize(index: number, size: number, batched: boolean): boolean | null {
    const item = this.getMeasurement(index);
    if (!item) return null;
    const cached = this.itemSizeCache.get(item.key);
    const delta = size - (cached ?? item.size);
    if (delta === 0) return null;
    const o = this.options;
    const smooth = this.smoothRunning();
    const endAnchored =
      o.anchorTo === "end" && !smooth && this.getVirtualDistanceFromEnd() <= o.scrollEndThreshold;
    const totalBefore = endAnchored ? this.layoutSize() : 0;
    const offset = this.getScrollOffset();
    const above =
      cached === undefined
        ? item.start < offset
        : item.end <= offset && this.scrollDirection !== "backward";

    this.itemSizeCache.set(item.key, size);
    this.setLaidOutSize(index, size);

    let moved = false;
    if (!this.isWritePending()) {
      if (endAnchored) {
        const change = this.layoutSize() - totalBefore;
        if (change !== 0) {
          this.adjustScrollPosition(change);
          moved = true;
        }
      } else if (!smooth) {
        const rule = this.shouldAdjustScrollPositionOnItemSizeChange;
        if (rule ? rule(item, delta, this) : above) {
          this.adjustScrollPosition(delta);
          moved = true;
        }
      }
    }
    if (!batched) this.afterResize(moved);
    return moved;
  }

  private afterResize(moved: boolean): void {
    this.notify(moved);
    this.noteMax();
    this.flushHold(false);
    this.retryClampedAdjustment();
  }

  /** Forget every measured size and lane. */
  measure(): void {
    this.itemSizeCache.clear();
    this.laneAssignments.clear();
    this.relayout = true;
    this.notify(false);
  }

  takeSnapshot(): VirtualItem[] {
    if (this.itemSizeCache.size === 0) return [];
    const out: VirtualItem[] = [];
    const { count, getItemKey } = this.options;
    for (let i = 0; i < count; i++) {
      if (this.itemSizeCache.has(getItemKey(i))) out.push({ ...this.getMeasurement(i)! });
    }
    return out;
  }

  containerRef = (el: HTMLElement | null): void => {
    this.containerElement = el;
    this._domHooks?.container(el);
  };

  // -------------------------------------------------------------------------
  // Writing the scroll position

  private now(): number {
    return this.targetWindow?.performance?.now() ?? Date.now();
  }

  private isIos(): boolean {
    return isIosWindow(this.targetWindow);
  }

  /** A touch or fling in motion (iOS), or an overscroll bounce, forbids writes. */
  writesAllowed(): boolean {
    if (this.overscrolled) return false;
    if (!this.isIos()) return true;
    const phase = this._iosGesture.phase;
    return phase !== "down" && phase !== "tail";
  }

  private smoothRunning(): boolean {
    const phase = this.scrollState?.phase;
    return phase === "smooth" || phase === "smoothLanded";
  }

  /** A non-smooth command has written an offset that has not come back yet. */
  isWritePending(): boolean {
    const pw = this.pendingWrite;
    const st = this.scrollState;
    if (!pw || pw.smooth || !st || st.phase === "queued") return false;
    if (Math.abs(this.scrollOffset - pw.target) <= LAND_TOLERANCE) return false;
    const g = this._iosGesture;
    return !(this.isIos() && g.phase === "down" && g.moved);
  }

  /** The one step every write goes through. */
  /** The element's maximum scroll offset, remembered for the scroll events that follow. */
  private readMax(): number {
    this.knownMax = elementMaxOffset(this);
    return this.knownMax;
  }

  private write(offset: number, adjustment: number, behavior: ScrollBehaviorOption): void {
    this.pendingWrite = {
      target: offset + adjustment,
      smooth: behavior === "smooth",
      lowMaxes: [],
    };
    this.options.scrollToFn(offset - this._holdOffset, { adjustments: adjustment, behavior }, this);
  }

  private rememberIfClamped(target: number): void {
    const max = this.readMax() + this._holdOffset;
    if (target > max + CLAMP_SLACK) this._clampedAdjustment = { target, maxAtWrite: max };
  }

  /** An offset command's target moves with every correction. */
  private moveOffsetTarget(delta: number): void {
    const st = this.scrollState;
    if (st && st.index === null) st.lastTargetOffset += delta;
  }

  /** Keeps a correction back from the element. */
  private hold(delta: number): void {
    this._holdOffset += delta;
    this.moveOffsetTarget(delta);
  }

  /** The target a running non-smooth command wrote, if one runs. */
  private nonSmoothTarget(): number | null {
    const st = this.scrollState;
    return st && (st.phase === "instant" || st.phase === "smoothFinishing")
      ? st.lastTargetOffset
      : null;
  }

  private adjustScrollPosition(delta: number): void {
    if (!this.writesAllowed()) {
      this.hold(delta);
      this.scrollOffset += delta;
      return;
    }
    this.moveOffsetTarget(delta);
    const current = this.getScrollOffset();
    this.write(current, delta, "auto");
    this.rememberIfClamped(current + delta);
    this.scrollOffset = Math.max(0, this.scrollOffset + delta);
  }

  private flushHold(inLayout: boolean): void {
    if (this._holdOffset === 0 || !this.scrollElement || !this.writesAllowed()) return;
    const st = this.scrollState;
    if (st?.phase === "smooth") return;
    this._holdOffset = 0;
    if (this.scrollOffset < 0) this.scrollOffset = 0;
    this.notify(!inLayout);
    const target = this.nonSmoothTarget() ?? this.scrollOffset;
    this.write(target, 0, "auto");
    this.rememberIfClamped(target);
  }

  private retryClampedAdjustment(): void {
    const clamped = this._clampedAdjustment;
    if (!clamped || !this.writesAllowed()) return;
    const max = this.readMax() + this._holdOffset;
    if (max <= clamped.maxAtWrite + CLAMP_SLACK) return;
    this.write(clamped.target, 0, "auto");
    if (clamped.target > max + CLAMP_SLACK)
      this._clampedAdjustment = { target: clamped.target, maxAtWrite: max };
    else this._clampedAdjustment = null;
  }

  /** Notes the element's maximum while a write waits above it (a clamp coming back). */
  private noteMax(): void {
    const pw = this.pendingWrite;
    if (!pw || !this.scrollElement || !this.isWritePending()) return;
    const max = this.readMax() + this._holdOffset;
    if (max < pw.target && pw.lowMaxes[pw.lowMaxes.length - 1] !== max) pw.lowMaxes.push(max);
  }

  private applyPendingAnchor(): void {
    const anchor = this.pendingScrollAnchor;
    if (!anchor || !this.scrollElement) return;
    this.pendingScrollAnchor = null;
    if (anchor.kind === "follow") {
      this.scrollToEnd({ behavior: anchor.behavior });
      return;
    }
    if (!this.writesAllowed()) {
      this.hold(anchor.delta);
      this.notify(false);
      return;
    }
    const st = this.scrollState;
    if (st && st.phase === "smooth" && st.lastTargetOffset !== anchor.before) return;
    this.moveOffsetTarget(anchor.delta);
    this.write(this.scrollOffset, 0, "auto");
  }

  // -------------------------------------------------------------------------
  // Reading the scroll position

  /** Classifies an offset the element reports and stores it. */
  private onOffset(raw: number, scrolling: boolean): OffsetClass {
    const pw = this.pendingWrite;
    // Reading the maximum can force a layout: only when a clamp or a bounce is possible.
    const needsMax = !!pw && !pw.smooth;
    let elementMax = needsMax ? this.readMax() : this.knownMax;
    if (!needsMax && scrolling && raw > elementMax + 1) elementMax = this.readMax();
    const wasOverscrolled = this.overscrolled;
    this.overscrolled = raw < 0 || (scrolling && raw > elementMax + 1);
    const prevRaw = this.lastRawOffset;
    this.lastRawOffset = raw;
    const anchor = this.pendingScrollAnchor;
    let offset = raw + this._holdOffset + (anchor?.kind === "anchor" ? anchor.delta : 0);
    const max = elementMax + this._holdOffset;
    const clamped = this._clampedAdjustment;
    const st = this.scrollState;

    const cls = classifyOffset({
      offset,
      scrolling,
      layoutOffset: this.scrollOffset,
      max,
      pendingWrite: pw,
      clamped,
    });
    if (cls === "spurious") return cls;
    if (cls === "readBack") offset = pw!.target;
    // A clamped write came back: an index command aims at what can be reached.
    if (cls === "clampedReadBack" && st && st.index !== null && offset < max - ECHO_TOLERANCE) {
      st.lastTargetOffset = offset;
    }

    if (
      cls === "external" &&
      st &&
      st.index !== null &&
      st.phase !== "queued" &&
      st.phase !== "smooth" &&
      st.phase !== "smoothFinishing" &&
      Math.abs(offset - st.lastTargetOffset) > LAND_TOLERANCE &&
      Math.abs(offset - this.currentTarget(st)) > LAND_TOLERANCE
    ) {
      this.cancelScroll();
    }
    this.pendingWrite = null;
    if (clamped && Math.abs(offset - clamped.maxAtWrite) >= ECHO_TOLERANCE) {
      this._clampedAdjustment = null;
    }
    const prevDirection = this.scrollDirection;
    if (!scrolling) this.scrollDirection = null;
    else if (offset > this.scrollOffset) this.scrollDirection = "forward";
    else if (offset < this.scrollOffset) this.scrollDirection = "backward";
    this.scrollOffset = offset;
    this.isScrolling = scrolling;

    const queued = this.scrollState;
    if (queued?.phase === "queued" && cls === "external" && scrolling) {
      if (this.overscrolled || wasOverscrolled) queued.samples = [];
      else {
        const at = this.now();
        queued.samples.push({ offset: raw, at });
        queued.samples = queued.samples.filter((s) => s.at >= at - SAMPLE_WINDOW_MS);
        const reversed =
          prevDirection !== null &&
          this.scrollDirection !== null &&
          prevDirection !== this.scrollDirection;
        if (reversed || isNewFling(queued.samples)) this.cancelScroll();
      }
    }
    if (this.trackTouchOffset(raw, prevRaw, cls !== "external", scrolling)) {
      if (this.scrollState?.phase === "queued") this.cancelScroll();
    }
    this.flushHold(false);
    this.scheduleFrame();
    this.maybeNotify(scrolling);
    return cls;
  }

  // -------------------------------------------------------------------------
  // Touch tracking (iOS momentum scrolling)

  private onTouchStart(): void {
    this.endTail();
    this._iosGesture = { phase: "down", moved: false };
  }

  private onTouchEnd(): void {
    const g = this._iosGesture;
    const moved = g.phase === "down" ? g.moved : false;
    this._iosGesture = { phase: "none" };
    if (!this.isIos()) return;
    this.openTail(moved, moved);
  }

  private openTail(moved: boolean, awaitingFling: boolean): void {
    this._iosGesture = {
      phase: "tail",
      moved,
      awaitingFling,
      timer: this.startTailTimer(),
      lastRaw: this.readRaw(),
    };
  }

  private startTailTimer(): number | null {
    const win = this.targetWindow;
    return win ? win.setTimeout(() => this.onTailTimer(), TAIL_MS) : null;
  }

  private readRaw(): number {
    return readElementOffset(this);
  }

  private endTail(): void {
    const g = this._iosGesture;
    if (g.phase === "tail" && g.timer !== null) this.targetWindow?.clearTimeout(g.timer);
    if (g.phase === "tail" || g.phase === "lateFling") this._iosGesture = { phase: "none" };
  }

  /** Tells the tracker about an offset; true when a finger drag is moving. */
  private trackTouchOffset(
    raw: number,
    prevRaw: number | null,
    own: boolean,
    scrolling: boolean,
  ): boolean {
    const g = this._iosGesture;
    if (!scrolling) return false;
    if (g.phase === "down") {
      if (!own && raw !== prevRaw) {
        g.moved = true;
        return true;
      }
      return false;
    }
    if (g.phase === "tail") {
      if (g.timer !== null) this.targetWindow?.clearTimeout(g.timer);
      g.timer = this.startTailTimer();
      g.awaitingFling = false;
      g.moved = g.moved || !own;
      return false;
    }
    if (g.phase === "lateFling") {
      if (this.now() > g.until) this._iosGesture = { phase: "none" };
      else if (!own && raw !== prevRaw) this.openTail(true, false);
    }
    return false;
  }

  private onTailTimer(): void {
    const g = this._iosGesture;
    if (g.phase !== "tail") return;
    g.timer = null;
    const st = this.scrollState;
    const raw = this.readRaw();
    if (st?.phase === "queued" && !this.isWritePending() && Math.abs(raw - g.lastRaw) >= 1) {
      g.lastRaw = raw;
      st.samples.push({ offset: raw, at: this.now() });
      g.timer = this.startTailTimer();
      return;
    }
    this._iosGesture = g.awaitingFling
      ? { phase: "lateFling", until: this.now() + LATE_FLING_MS }
      : { phase: "none" };
    if (st?.phase === "queued" && isStillMoving(st.samples)) this.cancelScroll();
    this.flushHold(false);
    if (this.scrollState?.phase === "queued") this.writeQueued(this.scrollState);
    this.retryClampedAdjustment();
  }

  private stopMomentum(done: () => void): void {
    if (this.momentumStop) {
      this.momentumStop.done = done;
      return;
    }
    const el = this.scrollElement;
    const win = this.targetWindow;
    if (!el || !win) return;
    const target = (
      isWindow(el) ? (el.document.scrollingElement ?? el.document.documentElement) : el
    ) as HTMLElement;
    const property = this.options.horizontal ? "overflow-x" : "overflow-y";
    const stop: MomentumStop = {
      element: target,
      property,
      value: target.style.getPropertyValue(property),
      priority: target.style.getPropertyPriority(property),
      frame: null,
      done,
    };
    target.style.setProperty(property, "hidden", "important");
    this.momentumStop = stop;
    stop.frame = win.requestAnimationFrame(() => {
      stop.frame = win.requestAnimationFrame(() => {
        stop.frame = null;
        const style = target.style;
        if (
          style.getPropertyValue(property) === "hidden" &&
          style.getPropertyPriority(property) === "important"
        ) {
          style.setProperty(property, stop.value, stop.priority);
        }
        this.momentumStop = null;
        stop.done();
      });
    });
  }

  private restoreMomentumStyle(): void {
    const stop = this.momentumStop;
    if (!stop) return;
    this.momentumStop = null;
    if (stop.frame !== null) this.targetWindow?.cancelAnimationFrame(stop.frame);
    stop.element.style.setProperty(stop.property, stop.value, stop.priority);
  }

  private onMomentumStopped(): void {
    const st = this.scrollState;
    const g = this._iosGesture;
    if (st?.phase !== "queued" || g.phase !== "tail" || !g.moved || this.overscrolled) return;
    this.endTail();
    this.flushHold(false);
    this.writeQueued(st);
  }

  private writeQueued(st: ScrollState): void {
    const target = this.currentTarget(st);
    st.lastTargetOffset = target;
    this.startPhase(st, target);
  }

  // -------------------------------------------------------------------------
  // Scroll commands

  private clearForCommand(): void {
    this.pendingScrollAnchor = null;
    this._clampedAdjustment = null;
  }

  scrollToIndex(index: number, { align = "auto", behavior = "auto" }: ScrollToOptions = {}): void {
    this.clearForCommand();
    if (!this.targetWindow) return;
    const count = this.options.count;
    if (count === 0) return;
    const i = Math.max(0, Math.min(index, count - 1));
    const found = this.getOffsetForIndex(i, align);
    if (!found) return;
    this.startCommand({ index: i, align: found[1], toEnd: false, behavior }, found[0], true);
  }

  scrollToOffset(
    offset: number,
    { align = "start", behavior = "auto" }: ScrollToOptions = {},
  ): void {
    this.clearForCommand();
    if (!this.targetWindow) return;
    const target = this.getOffsetForAlignment(offset, align);
    this.startCommand({ index: null, align, toEnd: false, behavior }, target, true);
  }

  scrollBy(delta: number, { behavior = "auto" }: { behavior?: ScrollBehaviorOption } = {}): void {
    this.clearForCommand();
    if (!this.targetWindow) return;
    const base = this.nonSmoothTarget() ?? this.getScrollOffset();
    const target = this.getOffsetForAlignment(base + delta, "start");
    this.startCommand({ index: null, align: "start", toEnd: false, behavior }, target, false);
  }

  scrollToEnd({ behavior = "auto" }: { behavior?: ScrollBehaviorOption } = {}): void {
    const count = this.options.count;
    if (count === 0) {
      this.scrollToOffset(Math.max(this.getTotalSize() - this.getSize(), 0), { behavior });
      return;
    }
    this.clearForCommand();
    if (!this.targetWindow) return;
    const target = Math.max(this.getMaxScrollOffset(), 0);
    this.startCommand({ index: count - 1, align: "end", toEnd: true, behavior }, target, true);
  }

  cancelScroll(): void {
    this.scrollState = null;
    if (this.frameRequest !== null) this.targetWindow?.cancelAnimationFrame(this.frameRequest);
    this.frameRequest = null;
  }

  private startCommand(
    cmd: {
      index: number | null;
      align: ScrollAlignment;
      toEnd: boolean;
      behavior: ScrollBehaviorOption;
    },
    target: number,
    absolute: boolean,
  ): void {
    if (!this.scrollElement) return;
    const st: ScrollState = {
      ...cmd,
      startedAt: this.now(),
      lastTargetOffset: target,
      stableFrames: 0,
      phase: "queued",
      samples: [],
    };
    const g = this._iosGesture;
    if (
      absolute &&
      this.isIos() &&
      g.phase === "tail" &&
      g.moved &&
      supportsOverflowAnchor(this.targetWindow)
    ) {
      this.scrollState = st;
      this.stopMomentum(() => this.onMomentumStopped());
      this.scheduleFrame();
      return;
    }
    if (absolute) this.endTail();
    this.scrollState = st;
    this.startPhase(st, target);
  }

  private startPhase(st: ScrollState, target: number): void {
    if (st.behavior === "smooth") {
      const landed =
        st.index !== null && Math.abs(target - this.getScrollOffset()) <= LAND_TOLERANCE;
      st.phase = landed ? "smoothLanded" : "smooth";
    } else st.phase = "instant";
    this.write(target, 0, st.behavior);
    this.scheduleFrame();
  }

  private currentTarget(st: ScrollState): number {
    if (st.toEnd) return Math.max(this.getMaxScrollOffset(), 0);
    if (st.index !== null)
      return this.getOffsetForIndex(st.index, st.align)?.[0] ?? st.lastTargetOffset;
    return st.lastTargetOffset;
  }

  private scheduleFrame(): void {
    const win = this.targetWindow;
    if (this.frameRequest !== null || !this.scrollState || !win) return;
    this.frameRequest = win.requestAnimationFrame(() => {
      this.frameRequest = null;
      this.commandFrame();
    });
  }

  private commandFrame(): void {
    const st = this.scrollState;
    if (!st || !this.scrollElement) return;
    if (this.now() - st.startedAt > COMMAND_TIMEOUT_MS) {
      this.endCommand();
      return;
    }
    if (st.phase === "queued") {
      this.scheduleFrame();
      return;
    }
    this.ensureLayout();
    const target = this.currentTarget(st);
    const required =
      st.index === null ? 1 : this.options.useAnimationFrameWithResizeObserver ? 3 : 2;
    const offset = this.getScrollOffset();
    if (target === st.lastTargetOffset && Math.abs(offset - target) <= LAND_TOLERANCE) {
      if (st.phase === "smooth") st.phase = "smoothLanded";
      else if (st.phase === "smoothFinishing") st.phase = "instant";
      st.stableFrames++;
      if (st.stableFrames >= required) {
        if (offset !== target) this.write(target, 0, "auto");
        this.endCommand();
        return;
      }
    } else {
      st.stableFrames = 0;
      if (target !== st.lastTargetOffset) {
        const viewport = this.getSize() || FALLBACK_VIEWPORT;
        const far =
          (st.phase === "smooth" || st.phase === "smoothLanded") &&
          Math.abs(target - st.lastTargetOffset) > viewport;
        st.lastTargetOffset = target;
        if (far) {
          st.phase = "smooth";
          this.write(target, 0, "smooth");
        } else {
          if (st.phase === "smooth") st.phase = "smoothFinishing";
          else if (st.phase === "smoothLanded") st.phase = "instant";
          this.write(target, 0, "auto");
        }
      }
    }
    this.scheduleFrame();
  }

  /** Drops the command; rows it kept from measuring are measured now. */
  private endCommand(): void {
    const wasSmooth = this.smoothRunning();
    this.scrollState = null;
    if (!wasSmooth) return;
    for (const node of this.elementsCache.values()) {
      if (!node.isConnected) continue;
      const index = this.indexFromElement(node);
      if (index >= 0 && index < this.options.count && this.cachedSize(index) === undefined) {
        this.measureElement(node);
      }
    }
  }
}
