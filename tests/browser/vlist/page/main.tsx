// Test page: one list under `useVirtualList`, driven from the browser test
// through `window.vlistTest`.

import { useCallback, useRef, useSyncExternalStore } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { FollowOnAppend, VirtualList } from "../../../../web/ui/VirtualList";
import { useVirtualList } from "../../../../web/ui/useVirtualList";

export interface Row {
  id: string;
  h: number;
}

export interface PageConfig {
  rows: Row[];
  estimate: number;
  viewport: number;
  overscan?: number;
  anchorTo?: "start" | "end";
  followOnAppend?: FollowOnAppend;
  directDomUpdates?: boolean;
}

let rows: Row[] = [];
const listeners = new Set<() => void>();
function setRows(next: Row[]): void {
  rows = next;
  for (const l of listeners) l();
}
const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => listeners.delete(l);
};
const getRows = () => rows;

let current: VirtualList<HTMLDivElement, HTMLDivElement> | null = null;

function TestList({ config }: { config: PageConfig }) {
  const items = useSyncExternalStore(subscribe, getRows);
  const scrollRef = useRef<HTMLDivElement>(null);
  const getItemKey = useCallback((i: number) => items[i]!.id, [items]);
  const direct = !!config.directDomUpdates;
  const list = useVirtualList<HTMLDivElement, HTMLDivElement>({
    count: items.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => config.estimate,
    getItemKey,
    overscan: config.overscan,
    anchorTo: config.anchorTo,
    followOnAppend: config.followOnAppend,
    directDomUpdates: direct,
  });
  current = list;
  return (
    <div
      ref={scrollRef}
      id="scroller"
      style={{
        height: config.viewport,
        width: 400,
        overflowY: "auto",
        position: "relative",
        overflowAnchor: "none",
      }}
    >
      <div
        ref={list.containerRef}
        style={{
          position: "relative",
          width: "100%",
          height: direct ? undefined : list.getTotalSize(),
        }}
      >
        {list.getVirtualItems().map((v) => {
          const row = items[v.index]!;
          return (
            <div
              key={v.key}
              ref={list.measureElement}
              data-index={v.index}
              data-id={row.id}
              style={{
                position: "absolute",
                top: 0,
                left: 0,
                right: 0,
                height: row.h,
                boxSizing: "border-box",
                borderBottom: "1px solid #ccc",
                transform: direct ? undefined : `translateY(${v.start}px)`,
              }}
            >
              {row.id}
            </div>
          );
        })}
      </div>
    </div>
  );
}

let root: Root | null = null;

const api = {
  mount(config: PageConfig): void {
    root?.unmount();
    rows = config.rows;
    root = createRoot(document.getElementById("root")!);
    root.render(<TestList config={config} />);
  },
  list: () => current!,
  rows: () => rows,
  setRows,
  setHeight(id: string, h: number): void {
    setRows(rows.map((r) => (r.id === id ? { ...r, h } : r)));
  },
  /** What the member sees: scroll position and each drawn row's top relative to the viewport. */
  probe() {
    const scroller = document.getElementById("scroller")!;
    const top = scroller.getBoundingClientRect().top;
    const drawn = [...scroller.querySelectorAll<HTMLElement>("[data-id]")].map((el) => ({
      id: el.dataset.id!,
      top: el.getBoundingClientRect().top - top,
      height: el.getBoundingClientRect().height,
    }));
    drawn.sort((a, b) => a.top - b.top);
    return {
      scrollTop: scroller.scrollTop,
      max: scroller.scrollHeight - scroller.clientHeight,
      height: scroller.clientHeight,
      rows: drawn,
    };
  },
};

declare global {
  interface Window {
    vlistTest: typeof api;
  }
}
window.vlistTest = api;
