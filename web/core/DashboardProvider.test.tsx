import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { EntryEvent } from "./streamEvents";

const stream = vi.hoisted(() => ({
  entries: new Set<(event: EntryEvent) => void>(),
}));
const blocks = vi.hoisted(() => ({
  loadBlocks: vi.fn(async () => {}),
  resetBlocks: vi.fn(),
  ids: new Set<string>(),
}));
const badge = vi.hoisted(() => ({ applyBadgeCount: vi.fn() }));

vi.mock("./AuthProvider", () => ({
  useAuthState: () => ({ token: "t", space: "north", agentId: "me" }),
}));
vi.mock("./SSEManagerProvider", () => {
  const none = () => ({ unsubscribe: () => {} });
  return {
    useSSEManager: () => ({
      status: "connected",
      error: null,
      subscriptionEpoch: 1,
      subscribeToAllEntries: (cb: (event: EntryEvent) => void) => {
        stream.entries.add(cb);
        return { unsubscribe: () => stream.entries.delete(cb) };
      },
      subscribeToPresence: none,
      subscribeToStepsUpdates: none,
      subscribeToWorkUpdates: none,
      subscribeToAgentUpdates: none,
    }),
  };
});
vi.mock("./roomCalls", () => ({
  listRooms: async () => [{ id: "general", name: "General", last_activity_at: 1_750_000_000_000 }],
  fetchAgents: async () => [{ agent_id: "bob", name: "Bob", username: "bobby" }],
  fetchSchedules: async () => [],
  fetchPresence: async () => [],
  listRoomThreads: async () => [],
  createDmRoom: async () => null,
  joinRoomCall: async () => "joined",
}));
vi.mock("./blocksStore", () => ({
  loadBlocks: blocks.loadBlocks,
  resetBlocks: blocks.resetBlocks,
  getBlocksSnapshot: () => ({ ids: blocks.ids }),
  subscribeBlocks: () => () => {},
  isAgentBlocked: () => false,
  waitForBlocksLoaded: async () => true,
}));
vi.mock("./appBadge", () => badge);
vi.mock("./encryptedCache", () => ({
  readSnapshot: async () => null,
  writeSnapshot: () => {},
  cachedSpace: () => null,
}));

const {
  DashboardProvider,
  useDashboardActions,
  useDashboardActionsOptional,
  useDashboardAgents,
  useDashboardMandates,
  useDashboardRooms,
  useDashboardRoomsOptional,
  useMentionDirectory,
} = await import("./DashboardProvider");

function Rooms() {
  const { rooms } = useDashboardRooms();
  const { agents, currentAgentId } = useDashboardAgents();
  const directory = useMentionDirectory();
  return (
    <p>
      {rooms.map((r) => `${r.room_id}:${r.unread_count}`).join(",")} | {agents.length} |{" "}
      {currentAgentId} | {directory.byId.get("bob")}
    </p>
  );
}

describe("DashboardProvider", () => {
  it.each([
    ["useDashboardRooms", useDashboardRooms],
    ["useDashboardAgents", useDashboardAgents],
    ["useDashboardActions", useDashboardActions],
    ["useDashboardMandates", useDashboardMandates],
  ])("%s throws outside the provider", (name, hook) => {
    function Probe() {
      hook();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow(`${name} must be used within DashboardProvider`);
  });

  it("gives null or an empty directory from the optional hooks outside", () => {
    let seen: unknown[] = [];
    function Probe() {
      seen = [
        useDashboardRoomsOptional(),
        useDashboardActionsOptional(),
        useMentionDirectory().byId.size,
      ];
      return null;
    }
    render(<Probe />);
    expect(seen).toEqual([null, null, 0]);
  });

  it("loads the lists, follows live entries, and cleans up on unmount", async () => {
    const view = render(
      <DashboardProvider user={null} org={null}>
        <Rooms />
      </DashboardProvider>,
    );
    await screen.findByText("general:0 | 1 | me | bobby");
    expect(blocks.loadBlocks).toHaveBeenCalled();

    act(() => {
      for (const deliver of stream.entries)
        deliver({
          room_id: "general",
          entry: {
            global_index: 3,
            sender: "bob",
            timestamp_ms: 1_750_000_100_000,
            payload: { type: "message", parts: [{ kind: "text", text: "hi" }] },
          },
        });
    });
    await screen.findByText("general:1 | 1 | me | bobby");
    expect(badge.applyBadgeCount).toHaveBeenLastCalledWith(1);

    view.unmount();
    expect(badge.applyBadgeCount).toHaveBeenLastCalledWith(0);
    expect(blocks.resetBlocks).toHaveBeenCalled();
    expect(stream.entries.size).toBe(0);
  });
});
