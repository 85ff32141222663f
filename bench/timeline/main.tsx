// Benchmark page: the room timeline (`MessageList` under `useRoomScroll`)
// over seeded entries, and the same rows under the peer virtualizers,
// chosen by the query (?impl=ours|tanstack|virtuoso|virtua). The driver
// hands the entries in and talks to the page through `window.timelineBench`.

import "../../web/ui/styles.css";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { Virtuoso } from "react-virtuoso";
import { VList, type VListHandle } from "virtua";
import type { Entry } from "../../web/core/entry";
import { rememberBlobUrl } from "../../web/core/uploads";
import { loadHighlighter } from "../../web/conversations/highlighter";
import { CODE_LANGUAGES } from "../../web/conversations/markdownRules";
import { MessageList, TimelineRow } from "../../web/conversations/MessageList";
import type { SenderInfo } from "../../web/conversations/MessageParts";
import { useRoomScroll } from "../../web/conversations/useRoomScroll";
import type { ScrollPosition } from "../../web/conversations/useRoomMessages";

const impl = new URLSearchParams(location.search).get("impl") ?? "ours";
const ESTIMATE = 80;
const OVERSCAN = 10;
const ME = "nw-alice";
const NAMES: Record<string, SenderInfo> = {
  "nw-alice": { name: "Alice Martin", agent_type: "user" },
  "nw-bruno": { name: "Bruno Silva", agent_type: "user" },
  "nw-chen": { name: "Chen Wei", agent_type: "user" },
  "nw-atlas": { name: "Atlas", agent_type: "bot" },
  "nw-scout": { name: "Scout", agent_type: "bot" },
};
const info = (id: string): SenderInfo => NAMES[id] ?? { name: id };
const noop = () => {};
/** Marks the next scroll as the member's (ours tells code scrolls from gestures). */
let markGesture: () => void = noop;
const toggle = () => {};

function Row({ entries, index }: { entries: Entry[]; index: number }) {
  const msg = entries[index]!;
  const prev = index > 0 ? entries[index - 1]! : null;
  const who = info(msg.sender);
  return (
    <TimelineRow
      layout="desktop"
      msg={msg}
      prevMsg={prev}
      isOwn={msg.sender === ME}
      senderName={who.name}
      senderType={who.agent_type}
      onReply={noop}
      onToggleReaction={toggle}
      roomId="bench"
    />
  );
}

const scrollerStyle = { height: "100vh", overflowY: "auto", overflowAnchor: "none" } as const;

function Ours({ entries }: { entries: Entry[] }) {
  const refs = useRef({
    scrollAnchor: { current: null as ScrollPosition | null },
    stickToBottomRef: { current: true },
    initialScrollDone: { current: false },
    loadingOlderRef: { current: false },
    hasMoreRef: { current: false },
  });
  const scroll = useRoomScroll({
    room: "bench",
    visibleMessages: entries,
    loading: false,
    highlightedMessageIndex: null,
    loadOlderMessages: async () => {},
    ...refs.current,
  });
  markGesture = scroll.markUserScroll;
  return (
    <div
      id="scroller"
      ref={scroll.setScrollContainer}
      onScroll={scroll.handleScroll}
      style={scrollerStyle}
    >
      <MessageList
        layout="desktop"
        messages={entries}
        agentId={ME}
        getAgentInfo={info}
        virtualItems={scroll.virtualizer.getVirtualItems()}
        totalSize={scroll.virtualizer.getTotalSize()}
        measureElement={scroll.virtualizer.measureElement}
        onReply={noop}
        onToggleReaction={toggle}
        roomId="bench"
      />
    </div>
  );
}

function Tanstack({ entries }: { entries: Entry[] }) {
  const ref = useRef<HTMLDivElement>(null);
  const list = useVirtualizer({
    count: entries.length,
    getScrollElement: () => ref.current,
    estimateSize: () => ESTIMATE,
    getItemKey: (i) => entries[i]!.global_index,
    overscan: OVERSCAN,
  });
  // A timeline opens at its newest entry.
  useLayoutEffect(() => list.scrollToIndex(entries.length - 1, { align: "end" }), []); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <div id="scroller" ref={ref} style={scrollerStyle}>
      <div style={{ height: list.getTotalSize(), position: "relative" }}>
        {list.getVirtualItems().map((v) => (
          <div
            key={v.key as number}
            ref={list.measureElement}
            data-index={v.index}
            style={{
              position: "absolute",
              top: 0,
              left: 0,
              width: "100%",
              transform: `translateY(${v.start}px)`,
            }}
          >
            <Row entries={entries} index={v.index} />
          </div>
        ))}
      </div>
    </div>
  );
}

function VirtuosoList({ entries }: { entries: Entry[] }) {
  return (
    <Virtuoso
      id="scroller"
      style={{ height: "100vh" }}
      totalCount={entries.length}
      computeItemKey={(i) => entries[i]!.global_index}
      defaultItemHeight={ESTIMATE}
      initialTopMostItemIndex={entries.length - 1}
      increaseViewportBy={OVERSCAN * ESTIMATE}
      itemContent={(i) => <Row entries={entries} index={i} />}
    />
  );
}

function VirtuaList({ entries }: { entries: Entry[] }) {
  const ref = useRef<VListHandle>(null);
  useLayoutEffect(() => ref.current?.scrollToIndex(entries.length - 1, { align: "end" }), []); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <VList
      ref={ref}
      id="scroller"
      style={{ height: "100vh" }}
      data={entries}
      itemSize={ESTIMATE}
      bufferSize={OVERSCAN * ESTIMATE}
    >
      {(entry: Entry, i: number) => <Row key={entry.global_index} entries={entries} index={i} />}
    </VList>
  );
}

function App({ entries }: { entries: Entry[] }) {
  const [list] = useState(entries);
  if (impl === "tanstack") return <Tanstack entries={list} />;
  if (impl === "virtuoso") return <VirtuosoList entries={list} />;
  if (impl === "virtua") return <VirtuaList entries={list} />;
  return <Ours entries={list} />;
}

const frame = () => new Promise<number>((done) => requestAnimationFrame(done));
const frames = async (n: number) => {
  for (let i = 0; i < n; i++) await frame();
};
const scroller = () => document.getElementById("scroller")!;

/** A small image drawn in the page, served as the local copy of every image upload. */
async function localImage(): Promise<string> {
  const canvas = document.createElement("canvas");
  canvas.width = 320;
  canvas.height = 180;
  const g = canvas.getContext("2d")!;
  g.fillStyle = "#6d5dfc";
  g.fillRect(0, 0, 320, 180);
  g.fillStyle = "#fff";
  g.fillRect(40, 40, 240, 100);
  const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), "image/png"));
  return URL.createObjectURL(blob);
}

const bench = {
  impl,
  async preload(imageIds: string[]): Promise<void> {
    await Promise.all(CODE_LANGUAGES.map((l) => loadHighlighter(l)));
    const url = await localImage();
    for (const id of imageIds) rememberBlobUrl(id, url);
  },
  async mount(entries: Entry[]): Promise<number> {
    const t0 = performance.now();
    flushSync(() => createRoot(document.getElementById("root")!).render(<App entries={entries} />));
    await frames(2);
    while (!document.querySelector("[data-message-row]")) await frame();
    return performance.now() - t0;
  },
  max: () => scroller().scrollHeight - scroller().clientHeight,
  /**
   * One scroll step: set the offset, wait two frames; answers the time that
   * took. Two more frames follow, untimed, so that work a list leaves for
   * later still falls inside the step for the driver's work counters.
   */
  async step(offset: number): Promise<number> {
    const t0 = performance.now();
    markGesture();
    scroller().scrollTop = offset;
    await frames(2);
    const ms = performance.now() - t0;
    await frames(2);
    return ms;
  },
  offset: () => scroller().scrollTop,
  settle: () => frames(8),
};

declare global {
  interface Window {
    timelineBench: typeof bench;
  }
}
window.timelineBench = bench;
document.body.dataset.ready = "1";
