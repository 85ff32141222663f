import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EngineRoom } from "./dashboardRules";
import { DashboardStore, type DashboardCalls, type DashboardEffects } from "./dashboardStore";
import type { Entry } from "./entry";
import { clearRoomMemory, RoomMessageMemory } from "./roomSync";
import type { EntryEvent } from "./streamEvents";

const T0 = 1_750_000_000_000;

function engineRoom(id: string, fields: Record<string, unknown> = {}): EngineRoom {
  return {
    id,
    name: id,
    kind: { type: "channel" },
    last_activity_at: T0,
    unread_count: 0,
    ...fields,
  };
}

function live(
  room: string,
  index: number,
  fields: Partial<Entry> = {},
  parent?: string,
): EntryEvent {
  return {
    room_id: room,
    ...(parent ? { parent_room_id: parent } : {}),
    entry: {
      global_index: index,
      sender: "bob",
      timestamp_ms: T0 + index * 1000,
      payload: { type: "message", parts: [{ kind: "text", text: `m${index}` }] },
      ...fields,
    },
  };
}

interface Setup {
  store: DashboardStore;
  calls: DashboardCalls;
  effects: DashboardEffects & { focused: boolean };
  rooms: { list: EngineRoom[] };
  threads: { answer: unknown[] };
  agents: { answer: unknown[] };
}

function setup(rooms: EngineRoom[]): Setup {
  const state = { list: rooms };
  const agents = { answer: [{ agent_id: "bob", name: "Bob" }] as unknown[] };
  const threads = { answer: [] as unknown[] };
  const calls: DashboardCalls = {
    listRooms: vi.fn(async () => state.list),
    fetchAgents: vi.fn(async () => agents.answer),
    fetchSchedules: vi.fn(async () => []),
    fetchPresence: vi.fn(async () => ["bob"]),
    listRoomThreads: vi.fn(async () => threads.answer),
    createDmRoom: vi.fn(async () => ({ meta: { id: "dm.me.bob" } })),
    joinRoomCall: vi.fn(async () => "joined" as const),
    probeSkillSets: vi.fn(async () => {}),
    listAgentSkillSets: vi.fn(async () => []),
    listAllAgentSkillSets: vi.fn(async () => ({})),
  };
  const effects = {
    focused: true,
    shouldNotify: vi.fn(() => false),
    showDesktopNotification: vi.fn(),
    isAppFocused: () => effects.focused,
    applyBadgeCount: vi.fn(),
    isAgentBlocked: () => false,
    waitForBlocksLoaded: async () => true,
    notifyRoomJoined: vi.fn(),
    setAvatarIndex: vi.fn(),
    forgetAgentPhoto: vi.fn(),
  };
  const store = new DashboardStore({ space: "s", me: "me", signedIn: true, effects, calls });
  return { store, calls, effects, rooms: state, threads, agents };
}

async function started(rooms: EngineRoom[]): Promise<Setup> {
  const s = setup(rooms);
  s.store.start();
  await vi.waitFor(() => expect(s.store.getRooms().rooms.length).toBe(rooms.length));
  return s;
}

const room = (s: Setup, id: string) => s.store.getRoomSnapshot(id)!;
const flush = () => Promise.resolve();

beforeEach(() => clearRoomMemory());
afterEach(() => vi.useRealTimers());

describe("live entries", () => {
  it("counts another member's entry, and not its replay after a reconnect", async () => {
    const s = await started([engineRoom("general")]);
    s.store.ingestEntry(live("general", 5));
    await flush();
    expect(room(s, "general").unread_count).toBe(1);
    expect(room(s, "general").last_message?.text).toBe("m5");

    // The reconnect's list fetch knows the entry; the stream replays it.
    s.rooms.list = [engineRoom("general", { last_activity_at: T0 + 5000, unread_count: 1 })];
    await s.store.refreshRooms();
    s.store.ingestEntry(live("general", 6, { timestamp_ms: T0 + 5000 }));
    await flush();
    expect(room(s, "general").unread_count).toBe(1);
  });

  it("ignores an index at or below the last one seen, and one already in the room memory", async () => {
    const s = await started([engineRoom("general"), engineRoom("design")]);
    s.store.ingestEntry(live("general", 5));
    s.store.ingestEntry(live("general", 5));
    s.store.ingestEntry(live("general", 4));
    RoomMessageMemory.set("design", { messages: [live("design", 9).entry], hasMore: false });
    s.store.ingestEntry(live("design", 9));
    await flush();
    expect([room(s, "general").unread_count, room(s, "design").unread_count]).toEqual([1, 0]);
  });

  it("changes no counts before the room list is loaded, but still fills the room memory", async () => {
    const s = setup([engineRoom("general")]);
    RoomMessageMemory.set("general", { messages: [], hasMore: false });
    s.store.ingestEntry(live("general", 1));
    await flush();
    expect(s.store.getRooms().rooms).toEqual([]);
    expect(RoomMessageMemory.get("general")!.messages).toHaveLength(1);
  });

  it("keeps a live count and activity when a list fetch that started earlier ends later", async () => {
    const s = await started([engineRoom("general")]);
    let answer!: (rooms: EngineRoom[]) => void;
    vi.mocked(s.calls.listRooms).mockImplementationOnce(
      () => new Promise((done) => (answer = done)),
    );
    const fetch = s.store.refreshRooms();
    s.store.ingestEntry(live("general", 7));
    await flush();
    answer([engineRoom("general", { last_activity_at: T0 + 1000, unread_count: 0 })]);
    await fetch;
    expect(room(s, "general")).toMatchObject({ unread_count: 1, last_activity_at: T0 + 7000 });
  });

  it("shows 0 for a room read through its activity even when the engine counts unread", async () => {
    const s = await started([engineRoom("general", { unread_count: 3 })]);
    s.store.markRoomRead("general");
    s.rooms.list = [engineRoom("general", { unread_count: 3 })];
    await s.store.refreshRooms();
    expect(room(s, "general").unread_count).toBe(0);
  });

  it("does not count my own entries, system entries, or entries of the focused open room", async () => {
    const s = await started([engineRoom("general"), engineRoom("design")]);
    s.store.setActiveRoom("design");
    s.store.ingestEntry(live("general", 1, { sender: "me" }));
    s.store.ingestEntry(live("general", 2, { payload: { type: "system", kind: "member_joined" } }));
    s.store.ingestEntry(live("design", 3));
    await flush();
    expect([room(s, "general").unread_count, room(s, "design").unread_count]).toEqual([0, 0]);
    expect(room(s, "design").read_through_at).toBe(T0 + 3000);
  });
});

describe("thread replies", () => {
  const thread = "thread.general.4";

  it("waits for the membership answer, then refreshes the list for the engine's count", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const s = await started([engineRoom("general")]);
    s.threads.answer = [{ id: thread, meta: { anchor_index: 4 }, participating: true }];
    s.store.ingestEntry(live(thread, 1, {}, "general"));
    await flush();
    expect(room(s, "general").thread_unread_count).toBe(0);
    expect(s.calls.listRoomThreads).toHaveBeenCalledWith(
      "s",
      "general",
      { anchor_from: 4, anchor_to: 4 },
      { silent: true },
    );
    s.rooms.list = [
      engineRoom("general", { thread_unread_count: 1, thread_activity_at: T0 + 1000 }),
    ];
    await vi.advanceTimersByTimeAsync(500);
    expect(room(s, "general").thread_unread_count).toBe(1);

    // Now known as mine: the next reply counts at once.
    s.store.ingestEntry(live(thread, 2, {}, "general"));
    await flush();
    expect(room(s, "general").thread_unread_count).toBe(2);
  });

  it("counts replies in my threads; not when the engine says I am outside", async () => {
    const s = await started([engineRoom("general")]);
    s.store.setActiveThread(thread);
    s.store.setActiveThread(null);
    s.store.ingestEntry(live(thread, 1, {}, "general"));
    s.threads.answer = [{ id: "thread.general.8", anchor_index: 8, participating: false }];
    s.store.ingestEntry(live("thread.general.8", 1, {}, "general"));
    await vi.waitFor(() => expect(s.calls.listRoomThreads).toHaveBeenCalledTimes(1));
    s.store.ingestEntry(live("thread.general.8", 2, {}, "general"));
    await flush();
    expect(room(s, "general").thread_unread_count).toBe(1);
  });

  it("counts open-thread replies while unfocused and takes them back when focus returns", async () => {
    const s = await started([engineRoom("general")]);
    s.store.setActiveThread(thread);
    s.effects.focused = false;
    s.store.ingestEntry(live(thread, 1, {}, "general"));
    s.store.ingestEntry(live(thread, 2, {}, "general"));
    await flush();
    expect(room(s, "general").thread_unread_count).toBe(2);
    s.effects.focused = true;
    s.store.handleAppFocus();
    expect(room(s, "general").thread_unread_count).toBe(0);
  });
});

describe("badge", () => {
  it("sums unread channels and DMs and every room's thread replies, leaving muted rooms out", async () => {
    const s = await started([
      engineRoom("general", { unread_count: 2, thread_unread_count: 1 }),
      engineRoom("quiet", { unread_count: 5, muted: true, thread_unread_count: 4 }),
      engineRoom("dm.me.bob", { unread_count: 1 }),
      engineRoom("task-1", { kind: { type: "task" }, unread_count: 7, thread_unread_count: 3 }),
    ]);
    expect(s.effects.applyBadgeCount).toHaveBeenLastCalledWith(2 + 1 + 1 + 3);
    s.store.setBlocked(new Set(["bob"]));
    expect(s.effects.applyBadgeCount).toHaveBeenLastCalledWith(2 + 1 + 3);
    expect(s.store.getRooms().roomsByKind.dm).toEqual([]);
    s.store.stop();
    expect(s.effects.applyBadgeCount).toHaveBeenLastCalledWith(0);
  });
});

describe("work updates and missing rooms", () => {
  it("removes a deleted work, and refreshes once for rooms missing from the list", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const s = await started([engineRoom("general"), engineRoom("w1", { kind: { type: "steps" } })]);
    s.store.onWorkUpdate({ space_id: "s", room_id: "w1", status: "deleted", kind: null });
    expect(s.store.getRoomSnapshot("w1")).toBeUndefined();

    const before = vi.mocked(s.calls.listRooms).mock.calls.length;
    s.store.onWorkUpdate({
      space_id: "s",
      room_id: "w2",
      status: "active",
      kind: { type: "steps" },
    });
    s.store.ingestEntry(live("new-room", 1));
    await vi.advanceTimersByTimeAsync(999);
    expect(s.calls.listRooms).toHaveBeenCalledTimes(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.calls.listRooms).toHaveBeenCalledTimes(before + 1);

    // Still missing after that refresh: never asked for again.
    s.store.ingestEntry(live("new-room", 2));
    await vi.advanceTimersByTimeAsync(2000);
    expect(s.calls.listRooms).toHaveBeenCalledTimes(before + 1);
  });
});

describe("room refreshes and reconnects", () => {
  it("runs one follow-up for calls made while a refresh runs", async () => {
    const s = await started([engineRoom("general")]);
    const before = vi.mocked(s.calls.listRooms).mock.calls.length;
    await Promise.all([s.store.refreshRooms(), s.store.refreshRooms(), s.store.refreshRooms()]);
    expect(s.calls.listRooms).toHaveBeenCalledTimes(before + 2);
  });

  it("loads presence on every connection and the room list 500 ms after every one but the first", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const s = await started([engineRoom("general")]);
    const before = vi.mocked(s.calls.listRooms).mock.calls.length;
    s.store.onConnected();
    await vi.advanceTimersByTimeAsync(600);
    expect(s.calls.listRooms).toHaveBeenCalledTimes(before);
    expect(s.store.getAgents().onlineAgents.has("bob")).toBe(true);
    s.store.onConnected();
    await vi.advanceTimersByTimeAsync(500);
    expect(s.calls.listRooms).toHaveBeenCalledTimes(before + 1);
    expect(s.calls.fetchPresence).toHaveBeenCalledTimes(2);
  });
});

describe("agents and their photos", () => {
  const photo = (c: string) => ({ hash: c.repeat(64), mime: "image/png", updated_at_ms: 1 });
  const OLD = photo("a");
  const NEW = photo("b");

  async function withAgents(answer: unknown[]): Promise<Setup> {
    const s = setup([engineRoom("general")]);
    s.agents.answer = answer;
    s.store.start();
    await vi.waitFor(() => expect(s.store.getAgents().agents).toHaveLength(answer.length));
    vi.mocked(s.effects.setAvatarIndex).mockClear();
    return s;
  }
  const agent = (s: Setup, id: string) => s.store.getAgents().agents.find((a) => a.agent_id === id);

  it("takes a new photo from the stream, re-indexes, and drops the old photo no one uses", async () => {
    const s = await withAgents([{ agent_id: "atlas", name: "Atlas", avatar: OLD }]);
    s.store.patchAgentLocal({ space_id: "s", agent_id: "atlas", avatar: NEW });
    expect(agent(s, "atlas")?.avatar).toEqual(NEW);
    expect(s.effects.setAvatarIndex).toHaveBeenCalledWith(s.store.getAgents().agents);
    expect(s.effects.forgetAgentPhoto).toHaveBeenCalledExactlyOnceWith("s", OLD.hash);

    // A removed photo falls back to the drawn avatar; the new one goes as well.
    s.store.patchAgentLocal({ space_id: "s", agent_id: "atlas", avatar: null });
    expect(agent(s, "atlas")?.avatar).toBeNull();
    expect(s.effects.forgetAgentPhoto).toHaveBeenLastCalledWith("s", NEW.hash);
  });

  it("keeps a photo that another agent still shows", async () => {
    const s = await withAgents([
      { agent_id: "atlas", name: "Atlas", avatar: OLD },
      { agent_id: "nova", name: "Nova", avatar: OLD },
    ]);
    s.store.patchAgentLocal({ space_id: "s", agent_id: "atlas", avatar: NEW });
    expect(agent(s, "atlas")?.avatar).toEqual(NEW);
    expect(s.effects.setAvatarIndex).toHaveBeenCalledOnce();
    expect(s.effects.forgetAgentPhoto).not.toHaveBeenCalled();
  });

  it("renames from the stream, and changes nothing for another space or an unchanged agent", async () => {
    const s = await withAgents([{ agent_id: "atlas", name: "Atlas", username: "atlas" }]);
    const before = s.store.getAgents().agents;
    s.store.patchAgentLocal({ space_id: "other", agent_id: "atlas", name: "Elsewhere" });
    s.store.patchAgentLocal({ space_id: "s", agent_id: "atlas", name: "Atlas", username: "atlas" });
    s.store.patchAgentLocal({ space_id: "s", agent_id: "ghost", name: "Ghost" });
    expect(s.store.getAgents().agents).toBe(before);
    expect(s.effects.setAvatarIndex).not.toHaveBeenCalled();

    s.store.patchAgentLocal({ space_id: "s", agent_id: "atlas", name: "Atlas II", username: null });
    expect(agent(s, "atlas")).toMatchObject({ name: "Atlas II", username: null });
    expect(s.store.getMentionDirectory().byId.get("atlas")).toBe("atlas");
  });

  it("drops the photos of a list refresh's changed and departed agents", async () => {
    const s = await withAgents([
      { agent_id: "atlas", name: "Atlas", avatar: OLD },
      { agent_id: "nova", name: "Nova", avatar: photo("c") },
    ]);
    s.agents.answer = [{ agent_id: "atlas", name: "Atlas", avatar: NEW }];
    await s.store.refreshAgents();
    expect(s.effects.setAvatarIndex).toHaveBeenCalledWith(s.store.getAgents().agents);
    expect(vi.mocked(s.effects.forgetAgentPhoto).mock.calls).toEqual([
      ["s", OLD.hash],
      ["s", "c".repeat(64)],
    ]);
  });
});

describe("notifications", () => {
  it("asks with the entry's facts and shows the sender's name in the room", async () => {
    const s = await started([engineRoom("general", { name: "General" })]);
    vi.mocked(s.effects.shouldNotify).mockReturnValue(true);
    s.store.ingestEntry(live("general", 3, { payload: { type: "message", mentions: ["me"] } }));
    expect(s.effects.shouldNotify).toHaveBeenCalledWith(
      expect.objectContaining({
        sender: "bob",
        myAgentId: "me",
        mentions: ["me"],
        replayed: false,
        roomsLoaded: true,
      }),
    );
    await vi.waitFor(() =>
      expect(s.effects.showDesktopNotification).toHaveBeenCalledWith({
        sender: "Bob",
        roomName: "General",
        path: "/dashboard/rooms/general",
      }),
    );
  });
});

describe("actions", () => {
  it("returns an existing DM, else creates one", async () => {
    const s = await started([engineRoom("dm.bob.me")]);
    expect(await s.store.createDm("bob")).toBe("dm.bob.me");
    expect(await s.store.createDm("eve")).toBe("dm.me.bob");
    expect(s.calls.createDmRoom).toHaveBeenCalledWith("s", "eve");
  });

  it("joins, refreshes and tells the listeners; a failure answers false", async () => {
    const s = await started([engineRoom("general")]);
    expect(await s.store.joinRoom("design")).toBe(true);
    expect(s.effects.notifyRoomJoined).toHaveBeenCalledWith("design");
    vi.mocked(s.calls.joinRoomCall).mockRejectedValueOnce(new Error("nope"));
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await s.store.joinRoom("x")).toBe(false);
  });
});
