// Benchmark page: the same row component under our list and under the peer
// virtualizers, chosen by the query (?impl=ours|tanstack|virtuoso|virtua&count=N).
// The driver talks to it through `window.bench`.

import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useRef, useState, type Key, type RefObject } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { Virtuoso } from "react-virtuoso";
import { VList } from "virtua";
import { useVirtualList } from "../../web/ui/useVirtualList";

interface Item {
  id: number;
  h: number;
}

/** Seeded variable heights, 24 to 160 px. */
function heightOf(id: number): number {
  let x = Math.imul(id + 0x9e3779b9, 2654435761) >>> 0;
  x ^= x >>> 15;
  x = Math.imul(x, 2246822519) >>> 0;
  x ^= x >>> 13;
  return 24 + (x % 137);
}

const params = new URLSearchParams(location.search);
const impl = params.get("impl") ?? "ours";
const count = Number(params.get("count") ?? "10000");
const ESTIMATE = 80;
const OVERSCAN = 4;
let firstId = 0;
const initial: Item[] = Array.from({ length: count }, (_, i) => ({ id: i, h: heightOf(i) }));

const Row = memo(function Row({ item }: { item: Item }) {
  return (
    <div className="row" data-row={item.id} style={{ height: item.h }}>
      Row {item.id} · {item.h}px
    </div>
  );
});

const scrollerStyle = { height: "100vh", overflowY: "auto", overflowAnchor: "none" } as const;

/** The markup both engines with the same surface render into. */
function Positioned(props: {
  scrollRef: RefObject<HTMLDivElement | null>;
  total: number;
  rows: { key: Key; index: number; start: number }[];
  measure: (el: HTMLDivElement | null) => void;
  items: Item[];
}) {
  return (
    <div ref={props.scrollRef} id="scroller" style={scrollerStyle}>
      <div style={{ height: props.total, position: "relative" }}>
        {props.rows.map((v) => (
          <div
            key={v.key}
            ref={props.measure}
            data-index={v.index}
            style={{
              position: "absolute",
              top: 0,
              left: 0,
              width: "100%",
              transform: `translateY(${v.start}px)`,
            }}
          >
            <Row item={props.items[v.index]!} />
          </div>
        ))}
      </div>
    </div>
  );
}

function Ours({ items }: { items: Item[] }) {
  const ref = useRef<HTMLDivElement>(null);
  const getItemKey = useCallback((i: number) => items[i]!.id, [items]);
  const list = useVirtualList<HTMLDivElement, HTMLDivElement>({
    count: items.length,
    getScrollElement: () => ref.current,
    estimateSize: () => ESTIMATE,
    getItemKey,
    overscan: OVERSCAN,
    anchorTo: "end",
  });
  return (
    <Positioned
      scrollRef={ref}
      total={list.getTotalSize()}
      rows={list.getVirtualItems()}
      measure={list.measureElement}
      items={items}
    />
  );
}

function Tanstack({ items }: { items: Item[] }) {
  const ref = useRef<HTMLDivElement>(null);
  const getItemKey = useCallback((i: number) => items[i]!.id, [items]);
  const list = useVirtualizer({
    count: items.length,
    getScrollElement: () => ref.current,
    estimateSize: () => ESTIMATE,
    getItemKey,
    overscan: OVERSCAN,
  });
  return (
    <Positioned
      scrollRef={ref}
      total={list.getTotalSize()}
      rows={list.getVirtualItems()}
      measure={list.measureElement}
      items={items}
    />
  );
}

const VIRTUOSO_FIRST = 10_000_000;

function VirtuosoList({ items }: { items: Item[] }) {
  return (
    <Virtuoso
      id="scroller"
      style={{ height: "100vh" }}
      data={items}
      firstItemIndex={VIRTUOSO_FIRST + (items[0]?.id ?? 0)}
      computeItemKey={(_, item) => item.id}
      defaultItemHeight={ESTIMATE}
      itemContent={(_, item) => <Row item={item} />}
    />
  );
}

function VirtuaList({ items, shift }: { items: Item[]; shift: boolean }) {
  return (
    <VList id="scroller" style={{ height: "100vh" }} data={items} shift={shift} itemSize={ESTIMATE}>
      {(item: Item) => <Row key={item.id} item={item} />}
    </VList>
  );
}

let setState: (s: { items: Item[]; shift: boolean }) => void = () => {};
let state = { items: initial, shift: false };

function App() {
  const [s, set] = useState(state);
  setState = (next) => {
    state = next;
    set(next);
  };
  if (impl === "tanstack") return <Tanstack items={s.items} />;
  if (impl === "virtuoso") return <VirtuosoList items={s.items} />;
  if (impl === "virtua") return <VirtuaList items={s.items} shift={s.shift} />;
  return <Ours items={s.items} />;
}

const frame = () => new Promise<number>((done) => requestAnimationFrame(done));
const frames = async (n: number) => {
  for (let i = 0; i < n; i++) await frame();
};
const scroller = () => document.getElementById("scroller")!;

async function mount(): Promise<number> {
  const t0 = performance.now();
  flushSync(() => createRoot(document.getElementById("root")!).render(<App />));
  await frames(2);
  while (!document.querySelector("[data-row]")) await frame();
  return performance.now() - t0;
}

const bench = {
  ready: mount(),
  impl,
  max: () => scroller().scrollHeight - scroller().clientHeight,
  /**
   * One scroll step: set the offset, wait two frames; answers the time that
   * took. Two more frames follow, untimed, so that work a list leaves for
   * later still falls inside the step for the driver's work counters.
   */
  async step(offset: number): Promise<number> {
    const t0 = performance.now();
    scroller().scrollTop = offset;
    await frames(2);
    const ms = performance.now() - t0;
    await frames(2);
    return ms;
  },
  offset: () => scroller().scrollTop,
  rows: () => document.querySelectorAll("[data-row]").length,
  settle: () => frames(8),
  topRow(): { id: number; top: number } {
    const top = scroller().getBoundingClientRect().top;
    const rows = [...document.querySelectorAll<HTMLElement>("[data-row]")]
      .map((el) => ({ id: Number(el.dataset.row), top: el.getBoundingClientRect().top - top }))
      .filter((r) => r.top >= 0)
      .sort((a, b) => a.top - b.top);
    return rows[0]!;
  },
  rowTop(id: number): number | null {
    const el = document.querySelector<HTMLElement>(`[data-row="${id}"]`);
    return el ? el.getBoundingClientRect().top - scroller().getBoundingClientRect().top : null;
  },
  prepend(n: number): void {
    const older = Array.from({ length: n }, (_, k) => {
      const id = firstId - n + k;
      return { id, h: heightOf(id + 1_000_000_000) };
    });
    firstId -= n;
    setState({ items: [...older, ...state.items], shift: true });
  },
};

declare global {
  interface Window {
    bench: typeof bench;
  }
}
window.bench = bench;
