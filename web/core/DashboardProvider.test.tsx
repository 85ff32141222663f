import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AgentUpdate } from "./avatarRecords";
import type { EntryEvent, MandateUpdate } from "./streamEvents";
import { indexedAvatarOf, photoUrlOf, seedAgentPhoto } from "../ui/agentPhotoStore";

const OLD = { hash: "a".repeat(64), mime: "image/png", updated_at_ms: 1 };
const NEW = { hash: "b".repeat(64), mime: "image/webp", updated_at_ms: 2 };

const stream = vi.hoisted(() => ({
  entries: new Set<(event: EntryEvent) => void>(),
  agentUpdates: new Set<(event: AgentUpdate) => void>(),
  mandates: new Set<(event: MandateUpdate) => void>(),
}));
const cache = vi.hoisted(() => ({
  writeCacheRecord: vi.fn(async () => {}),
  deleteCacheRecord: vi.fn(async () => {}),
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
      subscribeToAgentUpdates: (cb: (event: AgentUpdate) => void) => {
        stream.agentUpdates.add(cb);
        return { unsubscribe: () => stream.agentUpdates.delete(cb) };
      },
      subscribeToMandateUpdates: (cb: (event: MandateUpdate) => void) => {
        stream.mandates.add(cb);
        return { unsubscribe: () => stream.mandates.delete(cb) };
      },
    }),
  };
});
vi.mock("./roomCalls", () => ({
  listRooms: async () => [{ id: "general", name: "General", last_activity_at: 1_750_000_000_000 }],
  fetchAgents: async () => [{ agent_id: "bob", name: "Bob", username: "bobby", avatar: OLD }],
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
  readCacheRecord: async () => null,
  writeCacheRecord: cache.writeCacheRecord,
  deleteCacheRecord: cache.deleteCacheRecord,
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

afterEach(() => vi.unstubAllGlobals());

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

  it("follows agent updates of its space into the list and the photo store", async () => {
    vi.stubGlobal(
      "URL",
      Object.assign(class extends URL {}, {
        createObjectURL: () => "blob:old-photo",
        revokeObjectURL: () => {},
      }),
    );
    await seedAgentPhoto("north", OLD, new Blob([new Uint8Array([1])], { type: "image/png" }));
    function Bob() {
      const bob = useDashboardAgents().agents.find((a) => a.agent_id === "bob");
      return <p>{`${bob?.name} ${bob?.avatar?.hash.slice(0, 1) ?? "none"}`}</p>;
    }
    const view = render(
      <DashboardProvider user={null} org={null}>
        <Bob />
      </DashboardProvider>,
    );
    await screen.findByText("Bob a");
    expect(indexedAvatarOf("bob")).toEqual(OLD);
    expect(photoUrlOf(OLD.hash)).toBe("blob:old-photo");

    const deliver = (update: AgentUpdate) =>
      act(() => stream.agentUpdates.forEach((cb) => cb(update)));
    deliver({ space_id: "harbor", agent_id: "bob", name: "Someone else", avatar: NEW });
    expect(screen.getByText("Bob a")).toBeTruthy();

    deliver({ space_id: "north", agent_id: "bob", name: "Robert", avatar: NEW });
    await screen.findByText("Robert b");
    expect(indexedAvatarOf("bob")).toEqual(NEW);
    expect(photoUrlOf(OLD.hash)).toBeUndefined();
    expect(cache.deleteCacheRecord).toHaveBeenCalledWith("north", `avatar:${OLD.hash}`);

    view.unmount();
    expect(stream.agentUpdates.size).toBe(0);
  });

  it("counts the mandate updates of each agent from the stream", async () => {
    function Counts() {
      const { mandateVersions, mandatesSupported } = useDashboardMandates();
      return (
        <p>{`${mandateVersions.atlas ?? 0} ${mandateVersions.scout ?? 0} ${mandatesSupported}`}</p>
      );
    }
    const view = render(
      <DashboardProvider user={null} org={null}>
        <Counts />
      </DashboardProvider>,
    );
    expect(screen.getByText("0 0 true")).toBeTruthy();
    const deliver = (agent: string) =>
      act(() => stream.mandates.forEach((cb) => cb({ agent_id: agent, revision: 2, hash: "h" })));
    deliver("atlas");
    deliver("atlas");
    deliver("scout");
    await screen.findByText("2 1 true");
    view.unmount();
    expect(stream.mandates.size).toBe(0);
  });
});
