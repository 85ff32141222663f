import { afterEach, describe, expect, test, vi } from "vitest";
import {
  VirtualList,
  isNewFling,
  isStillMoving,
  readElementOffset,
  scrollToFn,
  slidForwards,
  type VirtualListOptions,
} from "./VirtualList";
import { createHarness, type Harness } from "./testing/fakeScroller";

type Opts = Partial<VirtualListOptions<Element, Element>>;

/** An engine with no element: layout only. */
function bare(count: number, sizes: number[], extra: Opts = {}) {
  const list = new VirtualList<Element, Element>({
    count,
    getScrollElement: () => null,
    estimateSize: (i) => sizes[i] ?? 50,
    ...extra,
  });
  return list;
}

let harness: Harness | null = null;
afterEach(() => {
  harness?.destroy();
  harness = null;
});
function open(init: Parameters<typeof createHarness>[0]): Harness {
  harness = createHarness(init);
  return harness;
}

describe("one-lane layout", () => {
  test.each([
    { name: "plain", opts: {}, starts: [0, 10, 30], total: 60 },
    {
      name: "padding at both ends",
      opts: { paddingStart: 5, paddingEnd: 7 },
      starts: [5, 15, 35],
      total: 72,
    },
    { name: "gap between items", opts: { gap: 4 }, starts: [0, 14, 38], total: 68 },
    {
      name: "scroll margin shifts items but not the size",
      opts: { scrollMargin: 100, paddingStart: 5 },
      starts: [105, 115, 135],
      total: 65,
    },
  ])("$name", ({ opts, starts, total }) => {
    const list = bare(3, [10, 20, 30], opts);
    expect(list.getMeasurements().map((m) => m.start)).toEqual(starts);
    expect(list.getTotalSize()).toBe(total);
  });

  test.each([
    { opts: {}, total: 0 },
    { opts: { paddingStart: 10, paddingEnd: 5 }, total: 15 },
    { opts: { paddingStart: 10, scrollMargin: 50 }, total: 0 },
  ])("an empty list is as long as its padding, never negative: %o", ({ opts, total }) => {
    expect(bare(0, [], opts).getTotalSize()).toBe(total);
  });

  test("a measured size replaces the estimate and moves only the items after it", () => {
    const list = bare(4, [10, 10, 10, 10]);
    list.resizeItem(1, 25);
    expect(list.getMeasurements().map((m) => [m.start, m.size])).toEqual([
      [0, 10],
      [10, 25],
      [35, 10],
      [45, 10],
    ]);
  });

  test("sizes changed in any order, read in between, give the layout of a fresh pass", () => {
    let seed = 7;
    const rand = (n: number) => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return seed % n;
    };
    const list = bare(500, [], { gap: 3, paddingStart: 11 });
    for (let step = 0; step < 300; step++) {
      list.resizeItem(rand(500), 10 + rand(90));
      const probe = rand(3);
      if (probe === 0) list.getMeasurement(rand(500));
      if (probe === 1) list.getVirtualItemForOffset(rand(30000));
      if (probe === 2) list.getTotalSize();
    }
    const fresh = bare(500, [], {
      gap: 3,
      paddingStart: 11,
      initialMeasurementsCache: list.takeSnapshot(),
    });
    expect(list.getMeasurements()).toEqual(fresh.getMeasurements());
    expect(list.getTotalSize()).toBe(fresh.getTotalSize());
  });

  test("sizes follow the item key, not the index", () => {
    let keys = ["a", "b", "c"];
    const opts = (k: string[]): VirtualListOptions<Element, Element> => ({
      count: k.length,
      getScrollElement: () => null,
      estimateSize: () => 10,
      getItemKey: (i) => k[i]!,
    });
    const list = new VirtualList(opts(keys));
    list.resizeItem(1, 40); // "b"
    keys = ["z", "a", "b", "c"];
    list.setOptions(opts(keys));
    expect(list.getMeasurements().map((m) => m.size)).toEqual([10, 10, 40, 10]);
  });

  test("measure() forgets every size; a snapshot seeds another engine", () => {
    const list = bare(3, [10, 10, 10]);
    list.resizeItem(0, 30);
    list.resizeItem(2, 50);
    const snapshot = list.takeSnapshot();
    expect(snapshot.map((m) => m.index)).toEqual([0, 2]);
    const seeded = bare(3, [10, 10, 10], { initialMeasurementsCache: snapshot });
    expect(seeded.getTotalSize()).toBe(90);
    list.measure();
    expect(list.getTotalSize()).toBe(30);
  });

  test("a disabled list reports nothing and forgets its sizes", () => {
    const list = bare(3, [10, 10, 10]);
    list.resizeItem(0, 30);
    list.setOptions({
      count: 3,
      getScrollElement: () => null,
      estimateSize: () => 10,
      enabled: false,
    });
    expect(list.getTotalSize()).toBe(0);
    expect(list.getVirtualItems()).toEqual([]);
    expect(list.getScrollOffset()).toBe(0);
    list.setOptions({ count: 3, getScrollElement: () => null, estimateSize: () => 10 });
    expect(list.getTotalSize()).toBe(30);
  });
});

describe("several lanes", () => {
  const placed = (list: VirtualList<Element, Element>) =>
    list.getMeasurements().map((m) => [m.lane, m.start]);

  test.each([
    {
      name: "fills lanes in turn, then the lane that ends first",
      sizes: [100, 50, 70, 30, 80],
      gap: 0,
      expected: [
        [0, 0],
        [1, 0],
        [1, 50],
        [0, 100],
        [1, 120],
      ],
      total: 200,
    },
    {
      name: "equal ends go to the lane whose last item comes first",
      sizes: [50, 50, 50, 50],
      gap: 0,
      expected: [
        [0, 0],
        [1, 0],
        [0, 50],
        [1, 50],
      ],
      total: 100,
    },
    {
      name: "gap between items of a lane",
      sizes: [50, 20, 50],
      gap: 10,
      expected: [
        [0, 0],
        [1, 0],
        [1, 30],
      ],
      total: 80,
    },
  ])("$name", ({ sizes, gap, expected, total }) => {
    const list = bare(sizes.length, sizes, { lanes: 2, gap });
    expect(placed(list)).toEqual(expected);
    expect(list.getTotalSize()).toBe(total);
  });

  test.each([
    { mode: "estimate" as const, lane: 0, start: 200 },
    { mode: "measured" as const, lane: 1, start: 50 },
  ])("an unmeasured item keeps its lane only in $mode mode", ({ mode, lane, start }) => {
    const list = bare(4, [50, 50, 50, 50], { lanes: 2, laneAssignmentMode: mode });
    expect(list.getMeasurement(2)?.lane).toBe(0);
    list.resizeItem(0, 200);
    expect(list.getMeasurement(2)).toMatchObject({ lane, start });
  });

  test("changing the number of lanes clears sizes and lays out afresh", () => {
    const list = bare(4, [50, 50, 50, 50], { lanes: 2 });
    list.resizeItem(0, 200);
    list.setOptions({ count: 4, getScrollElement: () => null, estimateSize: () => 50, lanes: 3 });
    expect(placed(list)).toEqual([
      [0, 0],
      [1, 0],
      [2, 0],
      [0, 50],
    ]);
  });

  test("a list with fewer items than lanes renders all its items", () => {
    const h = open({ count: 2, lanes: 3, estimate: 50, viewport: 500 });
    expect(h.list.getVirtualItems().map((i) => i.index)).toEqual([0, 1]);
  });

  test("the rendered range covers whole rows of every lane", () => {
    const h = open({ count: 90, lanes: 3, estimate: 50, viewport: 200, overscan: 0 });
    h.userScroll(500);
    const indexes = h.list.getVirtualItems().map((i) => i.index);
    // rows 10 to 13 (500 to 700) of three items each
    expect(indexes[0]).toBe(30);
    expect(indexes[indexes.length - 1]).toBe(41);
  });
});

describe("visible range", () => {
  test.each([
    { offset: 0, overscan: 1, first: 0, last: 10 },
    { offset: 275, overscan: 2, first: 3, last: 17 },
    { offset: 4500, overscan: 1, first: 89, last: 99 },
    { offset: 1000, overscan: 0, first: 20, last: 29 },
  ])(
    "offset $offset, overscan $overscan: items $first to $last",
    ({ offset, overscan, first, last }) => {
      const h = open({ count: 100, estimate: 50, viewport: 500, overscan });
      h.userScroll(offset);
      const indexes = h.list.getVirtualItems().map((i) => i.index);
      expect([indexes[0], indexes[indexes.length - 1]]).toEqual([first, last]);
      expect(indexes.length).toBe(last - first + 1);
    },
  );

  test("nothing is rendered while the viewport has no size", () => {
    const h = open({ count: 100, estimate: 50, viewport: 0 });
    expect(h.list.getVirtualItems()).toEqual([]);
  });

  test("a range extractor decides which indexes are rendered", () => {
    const h = open({
      count: 100,
      estimate: 50,
      viewport: 500,
      overscan: 0,
      rangeExtractor: (r) => [
        0,
        ...Array.from({ length: r.endIndex - r.startIndex + 1 }, (_, i) => r.startIndex + i),
      ],
    });
    h.userScroll(2000);
    expect(h.list.getVirtualItems().map((i) => i.index)).toEqual([
      0, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
    ]);
  });

  test("the item for an offset is the one whose start is the greatest at or before it", () => {
    const list = bare(3, [10, 20, 30]);
    expect([-5, 0, 9, 10, 29, 30, 500].map((o) => list.getVirtualItemForOffset(o)?.index)).toEqual([
      0, 0, 0, 1, 1, 2, 2,
    ]);
  });
});

describe("alignment", () => {
  // 100 rows of 50 in a viewport of 500: the maximum offset is 4500.
  test.each([
    { index: 25, align: "auto", opts: {}, expected: [1000, "auto"] },
    { index: 40, align: "auto", opts: {}, expected: [1550, "end"] },
    { index: 5, align: "auto", opts: {}, expected: [250, "start"] },
    { index: 40, align: "start", opts: {}, expected: [2000, "start"] },
    { index: 40, align: "center", opts: {}, expected: [1775, "center"] },
    { index: 40, align: "end", opts: {}, expected: [1550, "end"] },
    { index: 0, align: "end", opts: {}, expected: [0, "end"] },
    { index: 98, align: "start", opts: {}, expected: [4500, "start"] },
    { index: 99, align: "end", opts: {}, expected: [4500, "end"] },
    { index: 40, align: "start", opts: { scrollPaddingStart: 20 }, expected: [1980, "start"] },
    { index: 40, align: "end", opts: { scrollPaddingEnd: 30 }, expected: [1580, "end"] },
    { index: 29, align: "auto", opts: { scrollPaddingEnd: 30 }, expected: [1030, "end"] },
    { index: 20, align: "auto", opts: { scrollPaddingStart: 30 }, expected: [970, "start"] },
    {
      index: 99,
      align: "end",
      opts: { paddingEnd: 10, scrollPaddingEnd: 30 },
      expected: [4510, "end"],
    },
    { index: 99, align: "end", opts: { paddingEnd: 40 }, expected: [4500, "end"] },
  ] as const)("index $index align $align $opts", ({ index, align, opts, expected }) => {
    const h = open({ count: 100, estimate: 50, viewport: 500, ...opts });
    h.userScroll(1000);
    expect(h.list.getOffsetForIndex(index, align)).toEqual(expected);
  });

  test.each([
    { to: 1200, align: "auto", size: 0, expected: 1200 },
    { to: 1600, align: "auto", size: 0, expected: 1100 },
    { to: 2000, align: "center", size: 100, expected: 1800 },
    { to: -50, align: "start", size: 0, expected: 0 },
    { to: 9000, align: "start", size: 0, expected: 4500 },
  ] as const)("offset $to align $align", ({ to, align, size, expected }) => {
    const h = open({ count: 100, estimate: 50, viewport: 500 });
    h.userScroll(1000);
    expect(h.list.getOffsetForAlignment(to, align, size)).toBe(expected);
  });

  test("distances to the end", () => {
    const h = open({ count: 100, estimate: 50, viewport: 500, paddingEnd: 20 });
    h.userScroll(4400);
    expect(h.list.getDistanceFromEnd()).toBe(120);
    expect(h.list.getVirtualDistanceFromEnd()).toBe(120);
    expect(h.list.isAtEnd()).toBe(false);
    expect(h.list.isAtEnd(120)).toBe(true);
  });
});

describe("rows", () => {
  test("a row without its index attribute is ignored with a warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const h = open({ count: 10, estimate: 50, viewport: 500, indexAttribute: "data-row" });
    expect(warn).toHaveBeenCalledWith(
      "Missing attribute name 'data-row={index}' on measured element.",
    );
    expect(h.list.getTotalSize()).toBe(500);
  });

  test("rows are measured when attached and when the observer reports a new size", () => {
    const h = open({ count: 10, estimate: 50, sizes: (i) => (i === 3 ? 80 : 50), viewport: 500 });
    expect(h.list.getMeasurement(3)?.size).toBe(80);
    h.resizeRow(3, 120);
    h.frame();
    expect(h.list.getMeasurement(4)?.start).toBe(50 * 3 + 120);
  });
});

describe("right to left", () => {
  test("horizontal offsets are negated both ways", () => {
    const writes: unknown[] = [];
    const el = {
      scrollLeft: -120,
      scrollTo: (o: unknown) => writes.push(o),
    } as unknown as Element;
    const list = new VirtualList<Element, Element>({
      count: 10,
      getScrollElement: () => el,
      estimateSize: () => 50,
      horizontal: true,
      isRtl: true,
    });
    list.scrollElement = el;
    expect(readElementOffset(list)).toBe(120);
    scrollToFn(200, { adjustments: 10, behavior: "auto" }, list);
    expect(writes).toEqual([{ left: -210, behavior: "auto" }]);
  });
});

describe("motion samples", () => {
  const at = (pairs: [number, number][]) => pairs.map(([t, offset]) => ({ at: t, offset }));
  test.each([
    {
      name: "speeding up past twice and by 0.8 px/ms",
      s: at([
        [0, 0],
        [40, 10],
        [80, 110],
      ]),
      fling: true,
    },
    {
      name: "steady",
      s: at([
        [0, 0],
        [40, 40],
        [80, 80],
      ]),
      fling: false,
    },
    {
      name: "twice as fast but by less than 0.8 px/ms",
      s: at([
        [0, 0],
        [40, 10],
        [80, 30],
      ]),
      fling: false,
    },
    {
      name: "reversed",
      s: at([
        [0, 0],
        [40, 40],
        [80, -100],
      ]),
      fling: false,
    },
    {
      name: "too few samples",
      s: at([
        [0, 0],
        [40, 100],
      ]),
      fling: false,
    },
    {
      name: "samples too close in time",
      s: at([
        [0, 0],
        [20, 10],
        [40, 110],
      ]),
      fling: false,
    },
  ])("new fling: $name", ({ s, fling }) => {
    expect(isNewFling(s)).toBe(fling);
  });

  test.each([
    {
      s: at([
        [0, 0],
        [40, 2],
      ]),
      moving: true,
    },
    {
      s: at([
        [0, 0],
        [40, 1],
      ]),
      moving: false,
    },
    {
      s: at([
        [0, 0],
        [30, 50],
      ]),
      moving: false,
    },
    {
      s: at([
        [0, 0],
        [10, 50],
        [50, 48],
      ]),
      moving: true,
    },
  ])("still moving %#", ({ s, moving }) => {
    expect(isStillMoving(s)).toBe(moving);
  });
});

describe("slid forwards", () => {
  const k = (...keys: string[]) => [keys.length, (i: number) => keys[i]!] as const;
  test.each([
    {
      name: "dropped at the start, appended at the end",
      prev: k("a", "b", "c"),
      next: k("b", "c", "d", "e"),
      slid: true,
    },
    { name: "same length window", prev: k("a", "b", "c"), next: k("b", "c", "d"), slid: true },
    { name: "only dropped", prev: k("a", "b", "c"), next: k("b", "c"), slid: false },
    { name: "nothing left of the old list", prev: k("a", "b"), next: k("c", "d"), slid: false },
    { name: "order changed", prev: k("a", "b", "c"), next: k("c", "b", "d"), slid: false },
    {
      name: "a dropped key comes back",
      prev: k("a", "b", "c"),
      next: k("b", "c", "a"),
      slid: false,
    },
    { name: "empty new list", prev: k("a"), next: k(), slid: false },
  ])("$name", ({ prev, next, slid }) => {
    expect(slidForwards(prev[0], prev[1], next[0], next[1])).toBe(slid);
  });
});
