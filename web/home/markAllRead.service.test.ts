import { describe, expect, it, vi } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import type { RoomListEntry } from "../core/dashboardRules";
import { readSpaceThreadPage } from "../core/threadRecords";
import { markAllRead } from "./inboxHooks";

const control = useLocalService();

async function unreadThreads(token: string) {
  const answer = await fetch(
    `${control.origins.engine}/v1/spaces/northwind/threads?scope=unread&limit=100`,
    { headers: { Authorization: `Bearer ${token}` } },
  );
  return readSpaceThreadPage(await answer.json()).threads;
}

const discussion = (room_id: string) => ({ room_id, unread_count: 2 }) as RoomListEntry;

async function run(token: string) {
  const threads = await unreadThreads(token);
  const reloadThreads = vi.fn(async () => {});
  const refreshRooms = vi.fn(async () => {});
  await control.clearRequests();
  const text = await markAllRead({
    space: "northwind",
    threads,
    discussions: [discussion("random")],
    latest: new Map(),
    reloadThreads,
    refreshRooms,
    stillOpen: () => true,
  });
  return { threads, text, reloadThreads, refreshRooms };
}

const commits = () => control.requests({ path: "*/offset", method: "POST" });

describe("Mark all read", () => {
  it("commits one offset per unread thread and discussion, and the threads are read after", async () => {
    const { who } = await signedInEngine(control);
    const { threads, text, reloadThreads, refreshRooms } = await run(who.token);
    expect(threads.map((t) => t.threadRoomId)).toEqual(
      expect.arrayContaining(["thread.general.13", "thread.dm.nw-alice.nw-bruno.2"]),
    );
    expect(text).toBe("");
    const paths = (await commits()).map((r) => r.path);
    expect(paths.sort()).toEqual(
      [...threads.map((t) => t.threadRoomId), "random"]
        .map((room) => `/v1/spaces/northwind/rooms/${room}/offset`)
        .sort(),
    );
    expect(await unreadThreads(who.token)).toEqual([]);
    expect(reloadThreads).toHaveBeenCalledTimes(1);
    expect(refreshRooms).toHaveBeenCalledTimes(1);
  });

  it("reports the one thread whose read fails and still reloads threads and rooms", async () => {
    const { who } = await signedInEngine(control);
    await control.script({
      method: "GET",
      path: "/v1/spaces/northwind/rooms/thread.general.13/messages",
      status: 500,
      body: { error: { code: "internal", message: "boom" } },
    });
    const { threads, text, reloadThreads, refreshRooms } = await run(who.token);
    expect(text).toBe("Couldn't mark 1 item read. Try again.");
    expect((await commits()).length).toBe(threads.length);
    expect(reloadThreads).toHaveBeenCalledTimes(1);
    expect(refreshRooms).toHaveBeenCalledTimes(1);
  });
});
