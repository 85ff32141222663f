import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Entry } from "./entry";
import type { MessagePage, MessagePageRequest } from "./roomMessages";

const pages = vi.hoisted(() => ({
  answer: (_req: MessagePageRequest): MessagePage => ({}),
  asked: [] as MessagePageRequest[],
}));
vi.mock("./roomMessages", () => ({
  listMessages: async (_s: string, _r: string, req: MessagePageRequest) => {
    pages.asked.push(req);
    return pages.answer(req);
  },
}));

const cache = vi.hoisted(() => ({
  cachedSpace: () => "s",
  dropCachedRoom: vi.fn(async () => {}),
  purgeSenderFromCache: vi.fn(async () => {}),
}));
vi.mock("./encryptedCache", () => cache);

const {
  applyEntryToMemory,
  applyReactionEvent,
  canAddReaction,
  canReact,
  catchUpRoom,
  clearRoomMemory,
  confirmPending,
  findPendingMatch,
  hasEntry,
  indexOfGlobalIndex,
  insertEntrySorted,
  mergeEntry,
  rememberRoomScroll,
  RoomMessageMemory,
  RoomScrollMemory,
  toggleReactionLocal,
} = await import("./roomSync");

const PENDING = 1_700_000_000_000;

function entry(index: number, fields: Partial<Entry> & { text?: string; id?: string } = {}): Entry {
  const { text, id, ...rest } = fields;
  return {
    global_index: index,
    sender: "ann",
    timestamp_ms: 1000 + index,
    payload: {
      type: "message",
      ...(id ? { message_id: id } : {}),
      parts: text === undefined ? [] : [{ kind: "text", text }],
    },
    ...rest,
  };
}

function system(index: number, kind: string, agent: string): Entry {
  return {
    global_index: index,
    sender: "system",
    timestamp_ms: 1000 + index,
    payload: { type: "system", kind, agent_id: agent },
  };
}

const indexes = (list: readonly Entry[]) => list.map((e) => e.global_index);

describe("list functions", () => {
  it("inserts after equal indexes and appends past the end", () => {
    const list = [entry(1), entry(3, { text: "a" })];
    const tie = entry(3, { text: "b" });
    const placed = insertEntrySorted(list, tie);
    expect(placed[2]).toBe(tie);
    expect(indexes(insertEntrySorted(list, entry(9)))).toEqual([1, 3, 9]);
    expect(indexes(insertEntrySorted(list, entry(2)))).toEqual([1, 2, 3]);
  });

  it("finds confirmed entries by index and never a pending one", () => {
    const list = [entry(1), entry(4), entry(7), entry(PENDING, { id: "p" })];
    expect([4, 7, 5, PENDING].map((i) => indexOfGlobalIndex(list, i))).toEqual([1, 2, -1, -1]);
  });

  it.each([
    ["by message id even when the text differs", entry(5, { id: "m2", text: "other" }), 2],
    ["else the oldest pending with the same sender and text", entry(5, { text: "hi" }), 1],
    ["not another sender's", entry(5, { text: "hi", sender: "bob" }), -1],
    ["none when the id is unknown and the text differs", entry(5, { id: "zz", text: "x" }), -1],
  ])("matches a pending twin %s", (_name, server, expected) => {
    const list = [
      entry(1),
      entry(PENDING + 1, { id: "m1", text: "hi" }),
      entry(PENDING + 2, { id: "m2", text: "hey" }),
      entry(PENDING + 3, { id: "m3", text: "hi" }),
    ];
    expect(findPendingMatch(list, server)).toBe(expected);
  });

  it("knows an entry by its index or by a pending message id", () => {
    const list = [entry(2), entry(PENDING, { id: "m" })];
    expect(hasEntry(list, entry(2))).toBe(true);
    expect(hasEntry(list, entry(9, { id: "m" }))).toBe(true);
    expect(hasEntry(list, entry(9))).toBe(false);
  });

  const pending = () => [entry(1), entry(PENDING, { id: "m", text: "hello" })];
  const streamed = entry(2, { id: "m", text: "hello" });
  it.each([
    ["confirm, then stream", (l: Entry[]) => mergeEntry(confirmPending(l, "m", 2), streamed)],
    ["stream, then confirm", (l: Entry[]) => confirmPending(mergeEntry(l, streamed), "m", 2)],
  ])("%s ends with one entry", (_name, run) => {
    expect(indexes(run(pending()))).toEqual([1, 2]);
  });

  it("leaves lists unchanged for unknown ids and already-known entries", () => {
    const list = [entry(1, { id: "a" }), entry(2, { id: "b" })];
    expect(confirmPending(list, "nope", 5)).toBe(list);
    expect(mergeEntry(list, entry(2, { id: "b" }))).toBe(list);
    expect(mergeEntry(list, entry(2, { id: "other", timestamp_ms: 5 }))).toBe(list);
  });

  it("replaces an edited entry (same id, other time)", () => {
    const list = [entry(1, { id: "a" }), entry(2, { id: "b" })];
    const edited = entry(2, { id: "b", timestamp_ms: 99, text: "new" });
    const merged = mergeEntry(list, edited);
    expect(merged[1]).toBe(edited);
    expect(merged).toHaveLength(2);
  });
});

describe("memories", () => {
  beforeEach(() => clearRoomMemory());

  it("keeps the last 500 entries of a record and the 20 most recently used rooms", () => {
    const many = Array.from({ length: 600 }, (_, i) => entry(i + 1));
    RoomMessageMemory.set("big", { messages: many, hasMore: false });
    const big = RoomMessageMemory.get("big")!;
    expect([big.messages.length, big.messages[0]!.global_index, big.hasMore]).toEqual([
      500,
      101,
      true,
    ]);

    for (let i = 0; i < 19; i += 1)
      RoomMessageMemory.set(`r${i}`, { messages: [], hasMore: false });
    RoomMessageMemory.get("big");
    RoomMessageMemory.set("r19", { messages: [], hasMore: false });
    expect(RoomMessageMemory.get("r0")).toBeUndefined();
    expect(RoomMessageMemory.get("big")).toBeDefined();
  });

  it("drops the least recently stored scroll anchor past 20 rooms", () => {
    for (let i = 0; i <= 20; i += 1)
      rememberRoomScroll(`r${i}`, { globalIndex: i, offsetFromTop: 0, atBottom: true });
    expect(RoomScrollMemory.get("r0")).toBeUndefined();
    expect(RoomScrollMemory.get("r20")?.globalIndex).toBe(20);
  });

  it("takes stream entries in, replacing the pending twin and skipping known indexes", () => {
    RoomMessageMemory.set("r", {
      messages: [entry(1), entry(PENDING, { id: "m", text: "yo" })],
      hasMore: false,
    });
    applyEntryToMemory("r", {
      global_index: 2,
      sender: "ann",
      payload: { type: "message", message_id: "m" },
    });
    applyEntryToMemory("r", { global_index: 1, sender: "bob", payload: { type: "message" } });
    applyEntryToMemory("r", { global_index: 3, sender: "bob" });
    const list = RoomMessageMemory.get("r")!.messages;
    expect(indexes(list)).toEqual([1, 2, 3]);
    expect(list[0]!.sender).toBe("ann");
    expect(list[2]!.payload).toEqual({ type: "message", message_id: "idx-3", parts: [] });
    expect(typeof list[2]!.timestamp_ms).toBe("number");
  });

  it("removes an excluded member's entries and forgets a room whose member is restored", () => {
    RoomMessageMemory.set("r", {
      messages: [entry(1, { sender: "a" }), entry(2, { sender: "b" })],
      hasMore: false,
    });
    applyEntryToMemory("r", system(3, "member_excluded", "a"));
    expect(RoomMessageMemory.get("r")!.messages.map((e) => e.sender)).toEqual(["b", "system"]);
    expect(cache.purgeSenderFromCache).toHaveBeenCalledWith("s", "r", "a");
    applyEntryToMemory("r", system(4, "member_restored", "a"));
    expect(RoomMessageMemory.get("r")).toBeUndefined();
    expect(cache.dropCachedRoom).toHaveBeenCalledWith("s", "r");
  });
});

describe("catchUpRoom", () => {
  beforeEach(() => {
    pages.asked = [];
  });

  const run = (count: number) => Array.from({ length: count }, (_, i) => entry(101 + i));
  const cached = Array.from({ length: 5 }, (_, i) => entry(96 + i));

  it.each([
    ["gap", (): MessagePage => ({ first_available_index: 150, entries: [] })],
    ["too-many", (): MessagePage => ({ entries: run(201) })],
    [
      "restored",
      (req: MessagePageRequest): MessagePage =>
        req.from_index ? { entries: [entry(101), system(102, "member_restored", "x")] } : {},
    ],
    ["floor", (): MessagePage => ({ entries: [], history_floor_ms: 10_000_000 })],
  ])("resets with %s", async (reason, answer) => {
    pages.answer = answer;
    expect(await catchUpRoom("s", "r", cached, 100)).toEqual({ kind: "reset", reason });
  });

  it("follows pages and extends to the newest page when it joins", async () => {
    pages.answer = (req) => {
      if (req.before_index !== undefined)
        return { entries: [entry(112), entry(108), entry(109), entry(110), entry(111)].reverse() };
      if (req.from_index === 101) return { entries: run(5), has_more: true, next_index: 106 };
      return { entries: [entry(106), entry(107), entry(108)], has_more: false };
    };
    const result = await catchUpRoom("s", "r", [...cached, entry(PENDING)], 100);
    expect(result.kind === "ok" && [indexes(result.messages).slice(-3), result.to]).toEqual([
      [110, 111, 112],
      112,
    ]);
    expect(result.kind === "ok" && result.messages.length).toBe(17);
    expect(pages.asked.map((p) => p.from_index ?? "newest")).toEqual([101, 106, "newest"]);
  });

  it("keeps to when the newest page lies wholly above, and drops excluded senders", async () => {
    pages.answer = (req) =>
      req.before_index !== undefined
        ? { entries: [entry(300), entry(301)] }
        : { entries: [entry(101, { sender: "eve" }), system(102, "member_excluded", "eve")] };
    const withEve = [entry(99, { sender: "eve" }), entry(100)];
    const result = await catchUpRoom("s", "r", withEve, 100);
    expect(result).toMatchObject({ kind: "ok", to: 102, excluded: ["eve"], floorMs: 0 });
    expect(result.kind === "ok" && indexes(result.messages)).toEqual([100, 102]);
  });
});

describe("reactions", () => {
  const items = [
    { emoji: "👍", count: 2, reacted: true },
    { emoji: "😂", count: 1, reacted: false },
  ];
  const event = (
    fields: Partial<{ emoji: string; agent_id: string; action: "add" | "remove"; count: number }>,
  ) => ({
    emoji: "👍",
    agent_id: "bob",
    action: "add" as const,
    count: 3,
    ...fields,
  });

  it.each([
    ["count 0 removes the emoji", event({ count: 0 }), [["😂", 1, false]]],
    ["a negative count counts as 0", event({ count: -2 }), [["😂", 1, false]]],
    [
      "another member keeps my flag",
      event({ action: "remove", count: 1 }),
      [
        ["👍", 1, true],
        ["😂", 1, false],
      ],
    ],
    [
      "my remove clears it",
      event({ agent_id: "me", action: "remove", count: 1 }),
      [
        ["👍", 1, false],
        ["😂", 1, false],
      ],
    ],
    [
      "a new emoji of mine",
      event({ emoji: "🙏", agent_id: "me", count: 1 }),
      [
        ["👍", 2, true],
        ["😂", 1, false],
        ["🙏", 1, true],
      ],
    ],
    [
      "a new emoji of another",
      event({ emoji: "🙏", count: 1 }),
      [
        ["👍", 2, true],
        ["😂", 1, false],
        ["🙏", 1, false],
      ],
    ],
  ])("event: %s", (_name, e, expected) => {
    const flat = applyReactionEvent(items, e, "me").map((i) => [i.emoji, i.count, i.reacted]);
    expect(flat).toEqual(expected);
  });

  it.each([
    [
      "on, already reacted",
      "👍",
      true,
      [
        ["👍", 2, true],
        ["😂", 1, false],
      ],
    ],
    [
      "on, raises",
      "😂",
      true,
      [
        ["👍", 2, true],
        ["😂", 2, true],
      ],
    ],
    [
      "on, appends",
      "🙏",
      true,
      [
        ["👍", 2, true],
        ["😂", 1, false],
        ["🙏", 1, true],
      ],
    ],
    [
      "off, lowers",
      "👍",
      false,
      [
        ["👍", 1, false],
        ["😂", 1, false],
      ],
    ],
  ])("toggle: %s", (_name, emoji, on, expected) => {
    expect(toggleReactionLocal(items, emoji, on).map((i) => [i.emoji, i.count, i.reacted])).toEqual(
      expected,
    );
  });

  it("removes my only reaction when toggled off", () => {
    expect(toggleReactionLocal([{ emoji: "x", count: 1, reacted: true }], "x", false)).toEqual([]);
  });

  it("refuses a 21st distinct emoji but not a repeat", () => {
    const full = Array.from({ length: 20 }, (_, i) => ({
      emoji: `e${i}`,
      count: 1,
      reacted: false,
    }));
    expect([
      canAddReaction(full, "new"),
      canAddReaction(full, "e3"),
      canAddReaction(items, "new"),
    ]).toEqual([false, true, true]);
  });

  it.each([
    ["a message", entry(3), true],
    ["a system entry", system(3, "member_joined", "a"), false],
    ["a pending entry", entry(PENDING), false],
    ["the system sender", entry(3, { sender: "system" }), false],
  ])("canReact: %s", (_name, e, expected) => {
    expect(canReact(e)).toBe(expected);
  });
});
