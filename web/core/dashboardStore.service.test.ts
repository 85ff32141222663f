import { describe, expect, it, vi } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { DashboardStore } from "./dashboardStore";
import { quietDashboardEffects } from "./testing/dashboardEffects";
import { joinRoomCall } from "./roomCalls";

const control = useLocalService();

const effects = () =>
  quietDashboardEffects({
    showDesktopNotification: vi.fn(),
    applyBadgeCount: vi.fn(),
    notifyRoomJoined: vi.fn(),
  });

/** A started store of a signed-in demo member, with the client's error toasts. */
async function startedStore(before?: () => Promise<unknown>) {
  const { who, onError } = await signedInEngine(control);
  await before?.();
  const store = new DashboardStore({
    space: who.space,
    me: who.agentId,
    signedIn: true,
    effects: effects(),
  });
  store.start();
  return { who, onError, store };
}

describe("the dashboard store against the local service", () => {
  it("loads the seeded rooms, members, schedules and presence", async () => {
    const { store } = await startedStore();
    await vi.waitFor(() => expect(store.getAgents().loading).toBe(false));
    store.onConnected();

    const { rooms, roomsByKind, schedules, schedulesError } = store.getRooms();
    expect(rooms.map((r) => r.room_id)).toEqual(
      expect.arrayContaining(["general", "engineering", "task-upload-retries"]),
    );
    expect(roomsByKind.task.map((r) => r.room_id)).toContain("task-upload-retries");
    expect(roomsByKind.dm.length).toBeGreaterThan(0);
    expect(store.getRoomSnapshot("general")?.last_message?.text).toEqual(expect.any(String));
    expect(store.getAgents().agents.map((a) => a.agent_id)).toContain("nw-atlas");
    expect([schedules?.[0]?.name, schedules?.[0]?.target_agent, schedulesError]).toEqual([
      "Daily standup summary",
      "nw-scout",
      null,
    ]);
    await vi.waitFor(() => expect(store.getAgents().onlineAgents.has("nw-atlas")).toBe(true));

    const [list] = await control.requests({ path: "/v1/spaces/northwind/rooms" });
    expect(list!.rawQuery).toBe("include_steps=true&is_template=all&include_public=true");
    store.stop();
  });

  it("keeps the schedules away and says so when they fail to load", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { store } = await startedStore(() =>
      control.script({ path: "/v1/spaces/northwind/schedules", status: 500, times: 1 }),
    );
    await vi.waitFor(() => expect(store.getAgents().loading).toBe(false));
    expect([store.getRooms().schedules, store.getRooms().schedulesError]).toEqual([
      null,
      "Failed to load schedules",
    ]);
    store.stop();
  });

  it("treats joining a room the member is already in as success, without a toast", async () => {
    const { who, onError, store } = await startedStore();
    expect(await joinRoomCall(who.space, "general")).toBe("already");
    expect(await store.joinRoom("general")).toBe(true);
    expect(onError).not.toHaveBeenCalled();
    store.stop();
  });
});
