import { afterEach, describe, expect, test } from "vitest";
import { classifyOffset, type OffsetReport } from "./VirtualList";
import { createHarness, type Harness, type HarnessOptions } from "./testing/fakeScroller";

let harness: Harness | null = null;
afterEach(() => {
  harness?.destroy();
  harness = null;
});
function open(init: HarnessOptions): Harness {
  harness = createHarness(init);
  return harness;
}

/** Deterministic uneven sizes between 20 and 200. */
function uneven(seed: number) {
  return (i: number) => 20 + ((i * 7919 + seed * 104729) % 181);
}

describe("size changes above the viewport", () => {
  test.each([
    { name: "grows", size: 130 },
    { name: "shrinks", size: 10 },
  ])("a measured row above that $name keeps the visible row in place", ({ size }) => {
    const h = open({ count: 200, estimate: 50, viewport: 500 });
    h.userScroll(1010);
    h.idle();
    expect(h.screenTop(20)).toBe(-10);
    h.resizeRow(19, size);
    h.frame();
    expect(h.screenTop(20)).toBe(-10);
    expect(h.scroller.scrollTop).toBe(1010 + size - 50);
  });

  test("a row above growing while the member scrolls backwards does not shift the view", () => {
    const h = open({ count: 200, estimate: 50, sizes: () => 60, viewport: 500, overscan: 3 });
    h.userScroll(1000);
    h.idle();
    h.userScroll(h.scroller.scrollTop - 10); // still scrolling, backwards
    const row = h.topRow().index + 2;
    const top = h.screenTop(row)!;
    const above = h.topRow().index - 2;
    expect(h.list.cachedSize(above)).toBe(60);
    h.list.resizeItem(above, 90);
    expect(h.screenTop(row)).toBe(top + 30);
    h.userScroll(h.scroller.scrollTop + 10); // forwards now: compensated
    h.list.resizeItem(above - 1, 90);
    expect(h.screenTop(row)).toBe(top + 20);
  });

  test("rows first measured above the viewport are compensated while jumping into estimated rows", () => {
    const h = open({ count: 500, estimate: 50, sizes: uneven(1), viewport: 500 });
    h.list.scrollToOffset(10000);
    h.frame();
    const anchor = h.topRow();
    const top = h.screenTop(anchor.index);
    h.settle();
    h.frame(5);
    expect(h.topRow().index).toBe(anchor.index);
    expect(h.screenTop(anchor.index)).toBe(top);
  });

  test("the callback decides instead of the position rule", () => {
    const h = open({ count: 200, estimate: 50, viewport: 500 });
    h.list.shouldAdjustScrollPositionOnItemSizeChange = (item) => item.index !== 18;
    h.userScroll(1000);
    h.idle();
    h.list.resizeItem(18, 80);
    expect(h.list.getScrollOffset()).toBe(1000);
    h.list.resizeItem(40, 80); // below, but the callback says yes
    expect(h.list.getScrollOffset()).toBe(1030);
  });

  test("end-anchored at the end: the distance to the end stays the same", () => {
    const h = open({ count: 50, estimate: 50, viewport: 500, anchorTo: "end" });
    h.userScroll(2000);
    h.idle();
    expect(h.list.isAtEnd()).toBe(true);
    h.resizeRow(45, 120);
    h.frame();
    expect(h.scroller.scrollTop).toBe(h.scroller.max);
    expect(h.screenTop(49)).toBe(450);
  });

  test("a write beyond the current maximum is repeated when the content grows", () => {
    // The compensation for row 5 asks for more than the element can scroll yet.
    const h = open({ count: 20, estimate: 50, viewport: 500 });
    h.userScroll(500);
    h.idle();
    const grow = h.list.getTotalSize() + 200;
    // The container grows only with the next render; the write comes first.
    h.list.resizeItem(5, 250);
    expect(h.list.getTotalSize()).toBe(grow);
    h.frame(3);
    expect(h.scroller.scrollTop).toBe(700);
    expect(h.list.getScrollOffset()).toBe(700);
    expect(h.screenTop(10)).toBe(0);
  });
});

describe("scroll offset classification", () => {
  const base: OffsetReport = {
    offset: 1000,
    scrolling: true,
    layoutOffset: 900,
    max: 2000,
    pendingWrite: null,
    clamped: null,
  };
  const write = (target: number, smooth = false, lowMaxes: number[] = []) => ({
    target,
    smooth,
    lowMaxes,
  });
  test.each([
    { name: "the same offset again", r: { offset: 900 }, cls: "spurious" },
    {
      name: "the same offset at the end of scrolling",
      r: { offset: 900, scrolling: false },
      cls: "external",
    },
    { name: "a member scroll", r: {}, cls: "external" },
    { name: "the written offset", r: { pendingWrite: write(1001.4) }, cls: "readBack" },
    { name: "a smooth write arriving", r: { pendingWrite: write(999, true) }, cls: "readBack" },
    { name: "short of the written offset", r: { pendingWrite: write(1002) }, cls: "external" },
    {
      name: "a write past the maximum clamped to it",
      r: { offset: 1999, max: 2000, pendingWrite: write(2300) },
      cls: "clampedReadBack",
    },
    {
      name: "clamped to a lower maximum seen meanwhile",
      r: { offset: 1500, pendingWrite: write(1900, false, [1200, 1501]) },
      cls: "clampedReadBack",
    },
    {
      name: "a smooth write is never taken as clamped",
      r: { offset: 1999, max: 2000, pendingWrite: write(2300, true) },
      cls: "external",
    },
    {
      name: "the maximum of a clamped adjustment",
      r: { offset: 1499, clamped: { target: 1700, maxAtWrite: 1500 } },
      cls: "clampedEcho",
    },
    {
      name: "away from the maximum of a clamped adjustment",
      r: { offset: 1400, clamped: { target: 1700, maxAtWrite: 1500 } },
      cls: "external",
    },
  ] as const)("$name: $cls", ({ r, cls }) => {
    expect(classifyOffset({ ...base, ...r })).toBe(cls);
  });
});

describe("scroll commands", () => {
  test.each([
    { align: "start" as const, estimate: 50, seed: 1 },
    { align: "center" as const, estimate: 50, seed: 2 },
    { align: "end" as const, estimate: 50, seed: 3 },
    { align: "start" as const, estimate: 400, seed: 4 },
    { align: "end" as const, estimate: 10, seed: 5 },
  ])(
    "scrollToIndex far away ($align, estimate $estimate) lands exactly on the row",
    ({ align, estimate, seed }) => {
      const h = open({ count: 2000, estimate, sizes: uneven(seed), viewport: 500 });
      h.list.scrollToIndex(1500, { align });
      h.settle();
      expect(h.list.scrollState).toBeNull();
      const item = h.list.getMeasurement(1500)!;
      expect(item.size).toBe(uneven(seed)(1500));
      const top = h.screenTop(1500)!;
      const expected = { start: 0, center: (500 - item.size) / 2, end: 500 - item.size }[align];
      expect(top).toBe(expected);
    },
  );

  test("rows that grow a frame after they appear still end aligned to the end", () => {
    const h = open({ count: 2000, estimate: 50, sizes: uneven(8), viewport: 500, growLater: 40 });
    h.list.scrollToIndex(1200, { align: "end" });
    h.settle();
    const item = h.list.getMeasurement(1200)!;
    expect(item.size).toBe(uneven(8)(1200) + 40);
    expect(h.screenTop(1200)! + item.size).toBe(500);
  });

  test("a size change before the command's write comes back does not undo the write", () => {
    const h = open({ count: 2000, estimate: 50, viewport: 500 });
    h.userScroll(50000);
    h.idle();
    h.list.scrollToIndex(100, { align: "start" });
    h.list.resizeItem(999, 80); // above the old view, below the target
    h.settle();
    expect(h.screenTop(100)).toBe(0);
  });

  test("a smooth scrollToIndex lands exactly too", () => {
    const h = open({ count: 2000, estimate: 50, sizes: uneven(7), viewport: 500 });
    h.list.scrollToIndex(900, { align: "start", behavior: "smooth" });
    expect(h.scroller.writes.at(-1)?.behavior).toBe("smooth");
    h.settle();
    expect(h.screenTop(900)).toBe(0);
  });

  test.each([
    {
      name: "by more than a viewport re-issues a smooth scroll",
      grow: 900,
      phase: "smooth",
      behavior: "smooth",
    },
    {
      name: "by less finishes with immediate writes",
      grow: 200,
      phase: "smoothFinishing",
      behavior: "auto",
    },
  ])("a smooth command whose target moves $name", ({ grow, phase, behavior }) => {
    const h = open({ count: 1000, estimate: 50, viewport: 500 });
    h.list.scrollToIndex(400, { align: "start", behavior: "smooth" });
    h.frame(2);
    expect(h.list.scrollState?.phase).toBe("smooth");
    const writes = h.scroller.writes.length;
    h.list.resizeItem(1, 50 + grow); // far above: moves the target only
    h.frame();
    expect(h.list.scrollState?.phase).toBe(phase);
    expect(h.scroller.writes.slice(writes).map((w) => [w.top, w.behavior])).toEqual([
      [20000 + grow, behavior],
    ]);
    h.settle();
    expect(h.screenTop(400)).toBe(0);
  });

  test("a member scrolling away cancels an index command", () => {
    const h = open({ count: 1000, estimate: 50, viewport: 500 });
    h.list.scrollToIndex(500, { align: "start" });
    h.userScroll(3000);
    expect(h.list.scrollState).toBeNull();
    h.frame(10);
    expect(h.scroller.scrollTop).toBe(3000);
  });

  test("a member scroll during an offset command is not fought; the command ends after 5 s", () => {
    const h = open({ count: 1000, estimate: 50, viewport: 500 });
    h.list.scrollToOffset(20000);
    h.userScroll(3000);
    const writes = h.scroller.writes.length;
    h.frame(240); // about 4 s
    expect(h.list.scrollState).not.toBeNull();
    expect(h.scroller.writes.length).toBe(writes);
    h.frame(80);
    expect(h.list.scrollState).toBeNull();
    expect(h.scroller.scrollTop).toBe(3000);
  });

  test("scrollBy adds to the target of a command still running", () => {
    const h = open({ count: 1000, estimate: 50, viewport: 500 });
    h.list.scrollBy(100);
    h.list.scrollBy(100);
    h.settle();
    expect(h.scroller.scrollTop).toBe(200);
    h.list.scrollBy(-50);
    h.settle();
    expect(h.scroller.scrollTop).toBe(150);
  });

  test("scrollToEnd follows the end while rows far larger than their estimate are measured", () => {
    const h = open({ count: 300, estimate: 20, sizes: () => 100, viewport: 500 });
    h.list.scrollToEnd();
    h.settle();
    expect(h.list.getTotalSize()).toBeGreaterThan(6000);
    expect(h.scroller.scrollTop).toBe(h.scroller.max);
    expect(h.screenTop(299)).toBe(400);
  });

  test("scrollToEnd of an empty list goes to the end of its padding", () => {
    const h = open({ count: 0, estimate: 20, viewport: 500, paddingStart: 700 });
    h.list.scrollToEnd();
    h.settle();
    expect(h.scroller.scrollTop).toBe(200);
  });

  test("cancelScroll drops the command", () => {
    const h = open({ count: 1000, estimate: 50, viewport: 500 });
    h.list.scrollToIndex(500, { behavior: "smooth" });
    h.frame();
    h.list.cancelScroll();
    const writes = h.scroller.writes.length;
    h.list.resizeItem(450, 900); // below the view: it would only move the target
    h.frame(10);
    expect(h.scroller.writes.length).toBe(writes);
  });

  test("a command without an element is dropped", () => {
    const h = open({ count: 1000, estimate: 50, viewport: 500, getScrollElement: () => null });
    h.list.scrollToIndex(500);
    expect(h.list.scrollState).toBeNull();
  });

  test("during a smooth command only rows near its target are measured", () => {
    const h = open({ count: 1000, estimate: 50, sizes: () => 80, viewport: 500 });
    h.list.scrollToIndex(600, { align: "start", behavior: "smooth" });
    h.frame(3); // in flight somewhere around the middle
    const passing = h.list.getVirtualItems().map((i) => i.index);
    expect(passing.every((i) => h.list.cachedSize(i) === undefined)).toBe(true);
    h.settle();
    expect(h.screenTop(600)).toBe(0);
    // rows kept from measuring are measured once the command is over
    for (const item of h.list.getVirtualItems()) expect(h.list.cachedSize(item.index)).toBe(80);
  });
});

describe("iOS momentum", () => {
  function flinging(): Harness {
    const h = open({ count: 1000, estimate: 50, viewport: 500, ios: true });
    h.userScroll(1000);
    h.idle();
    h.touchStart();
    h.userScroll(1010);
    h.touchEnd();
    h.userScroll(1100); // momentum
    return h;
  }

  test("rows resized during a fling keep their screen positions; the correction waits for its end", () => {
    const h = flinging();
    const writes = h.scroller.writes.length;
    const top = h.screenTop(25);
    h.list.resizeItem(19, 90);
    h.list.resizeItem(18, 70);
    expect(h.scroller.writes.length).toBe(writes);
    expect(h.list._holdOffset).toBe(60);
    expect(h.screenTop(25)).toBe(top);
    h.userScroll(1150); // momentum goes on, rows stay put
    expect(h.screenTop(25)).toBe(top! - 50);
    h.win.advance(200); // the tail closes
    expect(h.list._holdOffset).toBe(0);
    expect(h.scroller.scrollTop).toBe(1210);
    expect(h.screenTop(25)).toBe(top! - 50);
  });

  test("scrollToIndex during a fling stops the momentum first and lands after it", () => {
    const h = flinging();
    const writes = h.scroller.writes.length;
    h.list.scrollToIndex(500, { align: "start" });
    expect(h.list.scrollState?.phase).toBe("queued");
    expect(h.scroller.style.getPropertyValue("overflow-y")).toBe("hidden");
    expect(h.scroller.style.getPropertyPriority("overflow-y")).toBe("important");
    expect(h.scroller.writes.length).toBe(writes);
    h.frame(2);
    expect(h.scroller.style.getPropertyValue("overflow-y")).toBe("");
    expect(h.scroller.writes.length).toBe(writes + 1);
    h.settle();
    expect(h.screenTop(500)).toBe(0);
  });

  test.each([
    {
      name: "a direction change",
      act: (h: Harness) => h.userScroll(1050),
    },
    {
      name: "a fresh drag",
      act: (h: Harness) => {
        h.touchStart();
        h.userScroll(1120);
      },
    },
  ])("$name cancels a queued command", ({ act }) => {
    const h = flinging();
    h.list.scrollToIndex(500, { align: "start" });
    act(h);
    expect(h.list.scrollState).toBeNull();
    h.frame(10);
    expect(h.scroller.scrollTop).toBeLessThan(2000);
  });

  test("older items prepended during a fling are held back too", () => {
    let keys = Array.from({ length: 100 }, (_, i) => `m${i}`);
    const h = open({
      count: 100,
      estimate: 50,
      viewport: 500,
      ios: true,
      anchorTo: "end",
      getItemKey: (i) => keys[i]!,
    });
    h.userScroll(1000);
    h.idle();
    h.touchStart();
    h.userScroll(1010);
    h.touchEnd();
    h.userScroll(1100);
    const writes = h.scroller.writes.length;
    const top = h.screenTop(25);
    keys = [...Array.from({ length: 10 }, (_, i) => `old${i}`), ...keys];
    h.update({ count: keys.length, getItemKey: (i) => keys[i]! });
    expect(h.scroller.writes.length).toBe(writes);
    expect(h.screenTop(35)).toBe(top);
    h.win.advance(200);
    expect(h.scroller.scrollTop).toBe(1600);
    expect(h.screenTop(35)).toBe(top);
  });

  test("an overscroll bounce holds corrections back until it is over", () => {
    const h = open({ count: 50, estimate: 50, viewport: 500 });
    h.userScroll(2000);
    h.idle();
    h.scroller.bounce(2040);
    h.frame();
    const writes = h.scroller.writes.length;
    const top = h.screenTop(45);
    h.list.resizeItem(30, 80);
    expect(h.scroller.writes.length).toBe(writes);
    expect(h.screenTop(45)).toBe(top);
    h.userScroll(2000); // back from the bounce
    expect(h.scroller.scrollTop).toBe(2030);
    expect(h.screenTop(45)).toBe(250);
  });

  test("off iOS nothing is held back", () => {
    const h = open({ count: 1000, estimate: 50, viewport: 500 });
    h.userScroll(1000);
    h.touchStart();
    h.userScroll(1010);
    h.touchEnd();
    h.list.resizeItem(19, 90);
    expect(h.list._holdOffset).toBe(0);
    expect(h.scroller.scrollTop).toBe(1050);
  });
});

describe("end anchoring", () => {
  function chat(count: number, extra: Partial<HarnessOptions> = {}) {
    let keys = Array.from({ length: count }, (_, i) => `m${i}`);
    const h = open({
      count,
      estimate: 50,
      viewport: 500,
      anchorTo: "end",
      getItemKey: (i) => keys[i]!,
      ...extra,
    });
    return {
      h,
      keys: () => keys,
      set(next: string[]) {
        keys = next;
        h.update({ count: next.length, getItemKey: (i) => keys[i]! });
      },
    };
  }

  test("appending while at the end follows smoothly to the new end", () => {
    const c = chat(30, { followOnAppend: "smooth" });
    c.h.list.scrollToEnd();
    c.h.settle();
    c.set([...c.keys(), "new"]);
    expect(c.h.scroller.writes.at(-1)).toEqual({ top: 1050, behavior: "smooth" });
    c.h.settle();
    expect(c.h.scroller.scrollTop).toBe(c.h.scroller.max);
    expect(c.h.screenTop(30)).toBe(450);
  });

  test("appending while not at the end keeps the visible item in place", () => {
    const c = chat(30, { followOnAppend: "smooth" });
    c.h.userScroll(400);
    c.h.idle();
    c.set([...c.keys(), "new"]);
    c.h.settle();
    expect(c.h.scroller.scrollTop).toBe(400);
    expect(c.h.screenTop(8)).toBe(0);
  });

  test("prepending older items keeps the visible item in place", () => {
    const c = chat(30);
    c.h.userScroll(410);
    c.h.idle();
    const older = Array.from({ length: 20 }, (_, i) => `old${i}`);
    c.set([...older, ...c.keys()]);
    c.h.frame(3);
    expect(c.h.topRow()).toEqual({ index: 28, into: 10 });
    expect(c.h.scroller.scrollTop).toBe(1410);
  });

  test("a capped window that drops items at the start while appending still follows", () => {
    const c = chat(30, { followOnAppend: true });
    c.h.list.scrollToEnd();
    c.h.settle();
    c.set([...c.keys().slice(3), "n1", "n2", "n3"]);
    c.h.settle();
    expect(c.h.list.isAtEnd()).toBe(true);
    expect(c.h.screenTop(29)).toBe(450);
  });

  test("without following, appending at the end keeps the last item where it was", () => {
    const c = chat(30);
    c.h.list.scrollToEnd();
    c.h.settle();
    c.set([...c.keys(), "new"]);
    c.h.settle();
    expect(c.h.screenTop(29)).toBe(450);
    expect(c.h.list.isAtEnd()).toBe(false);
  });
});
