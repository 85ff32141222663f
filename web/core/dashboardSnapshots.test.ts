import { describe, expect, it, vi } from "vitest";
import type { DashboardCalls } from "./dashboardStore";
import { quietDashboardEffects } from "./testing/dashboardEffects";

const snapshots = vi.hoisted(() => ({
  data: {} as Record<string, unknown>,
  written: [] as [string, unknown][],
}));
vi.mock("./encryptedCache", () => ({
  readSnapshot: async (_space: string, name: string) =>
    name in snapshots.data ? { data: snapshots.data[name], at: 1 } : null,
  writeSnapshot: (_space: string, name: string, _v: number, data: unknown) =>
    snapshots.written.push([name, data]),
  cachedSpace: () => null,
  dropCachedRoom: async () => {},
  purgeSenderFromCache: async () => {},
}));

const { DashboardStore } = await import("./dashboardStore");

const effects = quietDashboardEffects();

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

describe("snapshots, then fresh lists", () => {
  it("shows the snapshots at once and replaces them with the fetched lists", async () => {
    snapshots.data = {
      rooms: [
        { id: "old", name: "old", unread_count: 2 },
        { id: "gone", status: "archived" },
      ],
      agents: [{ agent_id: "a1", name: "Ann" }],
      schedules: [{ room_id: "old", name: "Standup", enabled: true }],
    };
    snapshots.written = [];
    const rooms = deferred<unknown[]>();
    const schedules = deferred<unknown[]>();
    const calls = {
      listRooms: () => rooms.promise,
      fetchAgents: async () => [
        { agent_id: "a1", name: "Ann" },
        { agent_id: "a2", name: "Bo" },
      ],
      fetchSchedules: () => schedules.promise,
      fetchPresence: async () => [],
    } as unknown as DashboardCalls;
    const store = new DashboardStore({ space: "s", me: "me", signedIn: true, effects, calls });
    store.start();

    await vi.waitFor(() => expect(store.getRooms().rooms.map((r) => r.room_id)).toEqual(["old"]));
    expect(store.getRooms().schedules?.[0]?.name).toBe("Standup");

    vi.spyOn(console, "error").mockImplementation(() => {});
    schedules.reject(new Error("down"));
    rooms.resolve([
      {
        id: "new",
        name: "new",
        kind: {
          type: "steps",
          steps: [{ id: "s1", description: "Ship it\nthe details", status: "pending" }],
        },
      },
    ]);
    await vi.waitFor(() => expect(store.getAgents().loading).toBe(false));

    expect(store.getRooms().rooms.map((r) => r.room_id)).toEqual(["new"]);
    expect(store.getAgents().agents).toHaveLength(2);
    // A failed load keeps the schedules that came from the snapshot.
    expect([store.getRooms().schedules?.length, store.getRooms().schedulesError]).toEqual([
      1,
      null,
    ]);
    const written = Object.fromEntries(snapshots.written);
    expect(written.rooms).toEqual([
      {
        id: "new",
        name: "new",
        kind: { type: "steps", steps: [{ id: "s1", status: "pending", description: "Ship it" }] },
      },
    ]);
    store.stop();
  });
});
