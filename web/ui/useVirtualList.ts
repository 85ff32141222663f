// React binding of the list virtualizer: one engine per component, given the
// new options on every render and re-rendered when it reports a change.

import { useLayoutEffect, useReducer, useState } from "react";
import { flushSync } from "react-dom";
import { VirtualList, type VirtualListOptions } from "./VirtualList";

export interface UseVirtualListOptions<
  S extends Element | Window,
  I extends Element,
> extends VirtualListOptions<S, I> {
  /** Re-render synchronously for changes marked sync (rows never lag the scroll). */
  useFlushSync?: boolean;
  /** Size the container and position rows straight in the DOM. */
  directDomUpdates?: boolean;
  /** "transform" (translate3d); any other value positions rows by top or left. */
  directDomUpdatesMode?: string;
}

interface Binding<S extends Element | Window, I extends Element> {
  options: UseVirtualListOptions<S, I>;
  onChange: (instance: VirtualList<S, I>, sync: boolean) => void;
  instance: VirtualList<S, I>;
  rendered: { startIndex: number; endIndex: number; isScrolling: boolean } | null;
  rows: Set<I>;
  positions: WeakMap<Element, number>;
  size: number | null;
}

function applyContainerSize<S extends Element | Window, I extends Element>(b: Binding<S, I>): void {
  const el = b.instance.containerElement;
  if (!el) return;
  const size = b.instance.getTotalSize();
  if (b.size === size) return;
  b.size = size;
  if (b.options.horizontal) el.style.width = `${size}px`;
  else el.style.height = `${size}px`;
}

function positionRow<S extends Element | Window, I extends Element>(
  b: Binding<S, I>,
  row: I,
  start: number,
): void {
  const pos = start - (b.options.scrollMargin ?? 0);
  if (b.positions.get(row) === pos) return;
  b.positions.set(row, pos);
  const style = (row as unknown as HTMLElement).style;
  const horizontal = !!b.options.horizontal;
  if ((b.options.directDomUpdatesMode ?? "transform") === "transform") {
    style.transform = horizontal ? `translate3d(${pos}px, 0, 0)` : `translate3d(0, ${pos}px, 0)`;
  } else if (horizontal) style.left = `${pos}px`;
  else style.top = `${pos}px`;
}

function rowIndex<S extends Element | Window, I extends Element>(
  b: Binding<S, I>,
  row: Element,
): number {
  const raw = row.getAttribute(b.options.indexAttribute ?? "data-index");
  return raw === null ? -1 : Number.parseInt(raw, 10);
}

function applyPositions<S extends Element | Window, I extends Element>(b: Binding<S, I>): void {
  const byIndex = new Map<number, number>();
  for (const item of b.instance.getVirtualItems()) byIndex.set(item.index, item.start);
  for (const row of b.rows) {
    if (!row.isConnected) {
      b.rows.delete(row);
      continue;
    }
    const start = byIndex.get(rowIndex(b, row));
    if (start !== undefined) positionRow(b, row, start);
  }
}

function engineOptions<S extends Element | Window, I extends Element>(
  options: UseVirtualListOptions<S, I>,
  onChange: (instance: VirtualList<S, I>, sync: boolean) => void,
): VirtualListOptions<S, I> {
  const {
    useFlushSync: _flush,
    directDomUpdates: _direct,
    directDomUpdatesMode: _mode,
    ...rest
  } = options;
  return { ...rest, onChange };
}

function createBinding<S extends Element | Window, I extends Element>(
  options: UseVirtualListOptions<S, I>,
  rerender: () => void,
): Binding<S, I> {
  const onChange = (instance: VirtualList<S, I>, sync: boolean) => {
    const o = b.options;
    if (o.directDomUpdates) {
      // Positions go straight to the DOM; React renders only for a new range.
      applyContainerSize(b);
      applyPositions(b);
      const range = instance.range;
      const now = {
        startIndex: range?.startIndex ?? -1,
        endIndex: range?.endIndex ?? -1,
        isScrolling: instance.isScrolling,
      };
      const last = b.rendered;
      const same =
        !!last &&
        last.startIndex === now.startIndex &&
        last.endIndex === now.endIndex &&
        last.isScrolling === now.isScrolling;
      if (same) {
        o.onChange?.(instance, sync);
        return;
      }
      b.rendered = now;
    }
    // A row's ref callback runs inside a commit, where React cannot flush.
    if ((o.useFlushSync ?? true) && sync && !instance._inMeasureElement) flushSync(rerender);
    else rerender();
    o.onChange?.(instance, sync);
  };
  const b: Binding<S, I> = {
    options,
    onChange,
    instance: new VirtualList<S, I>(engineOptions(options, onChange)),
    rendered: null,
    rows: new Set<I>(),
    positions: new WeakMap<Element, number>(),
    size: null,
  };
  b.instance._domHooks = {
    rowMeasured(row) {
      if (!b.options.directDomUpdates) return;
      b.rows.add(row);
      const index = rowIndex(b, row);
      const item = b.instance.getVirtualItems().find((it) => it.index === index);
      if (item) positionRow(b, row, item.start);
    },
    container() {
      b.size = null;
      if (b.options.directDomUpdates) applyContainerSize(b);
    },
  };
  return b;
}

/** The list engine of this component: the same instance for its whole life. */
export function useVirtualList<S extends Element | Window, I extends Element = Element>(
  options: UseVirtualListOptions<S, I>,
): VirtualList<S, I> {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const [b] = useState(() => createBinding(options, rerender));
  b.options = options;
  const instance = b.instance;
  instance.setOptions(engineOptions(options, b.onChange));

  useLayoutEffect(() => instance._didMount(), [instance]);
  useLayoutEffect(() => {
    if (b.options.directDomUpdates) applyContainerSize(b);
    instance._willUpdate();
    if (b.options.directDomUpdates) applyPositions(b);
  });
  return instance;
}
