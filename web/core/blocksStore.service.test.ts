import { beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { AccountError, fetchBlocks } from "./account";
import {
  blockAgent,
  getBlocksSnapshot,
  isAgentBlocked,
  isBlockedMessageShown,
  loadBlocks,
  resetBlocks,
  showBlockedMessage,
  unblockAgent,
  waitForBlocksLoaded,
} from "./blocksStore";
import { setClientEnvironment } from "./clientEnvironment";
import { logger } from "./logger";
import { SESSION_TOKEN_KEY } from "./sessionToken";

const control = useLocalService();

beforeEach(async () => {
  resetBlocks();
  const who = await control.signIn();
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
});

const shownIds = () => getBlocksSnapshot().list.map((b) => b.agent_id);
const serverIds = async () => (await fetchBlocks()).blocked.map((b) => b.agent_id);

describe("blocked senders", () => {
  it("show a block at once and keep it once the server confirmed it", async () => {
    await loadBlocks();
    expect(getBlocksSnapshot()).toMatchObject({ list: [], loaded: true, error: false });
    const done = blockAgent("nw-atlas");
    expect(isAgentBlocked("nw-atlas")).toBe(true);
    await done;
    await blockAgent("nw-scout");
    expect(shownIds()).toEqual(["nw-scout", "nw-atlas"]);
    expect((await serverIds()).sort()).toEqual(["nw-atlas", "nw-scout"]);
    await unblockAgent("nw-atlas");
    expect(shownIds()).toEqual(["nw-scout"]);
    await loadBlocks(true);
    expect(shownIds()).toEqual(["nw-scout"]);
  });

  it("roll a failed block back and hand the error to the caller", async () => {
    await loadBlocks();
    await control.script({ origin: "app", method: "PUT", path: "/api/me/blocks/*", status: 500 });
    const done = blockAgent("nw-atlas");
    expect(isAgentBlocked("nw-atlas")).toBe(true);
    await expect(done).rejects.toBeInstanceOf(AccountError);
    expect(isAgentBlocked("nw-atlas")).toBe(false);
    expect(await serverIds()).toEqual([]);
  });

  it("put a failed unblock's record back", async () => {
    await loadBlocks();
    await blockAgent("nw-atlas");
    const before = getBlocksSnapshot().list;
    await control.script({
      origin: "app",
      method: "DELETE",
      path: "/api/me/blocks/*",
      status: 503,
    });
    const done = unblockAgent("nw-atlas");
    expect(isAgentBlocked("nw-atlas")).toBe(false);
    await expect(done).rejects.toMatchObject({ status: 503 });
    expect(getBlocksSnapshot().list).toEqual(before);
  });

  it("keep a block confirmed while an older list fetch was under way", async () => {
    await control.script({
      origin: "app",
      method: "GET",
      path: "/api/me/blocks",
      status: 200,
      body: { blocked: [{ agent_id: "nw-scout", blocked_at: "2026-01-01T00:00:00Z" }] },
      delayMs: 300,
    });
    const load = loadBlocks();
    await blockAgent("nw-atlas");
    await load;
    expect(shownIds()).toEqual(["nw-atlas", "nw-scout"]);
  });

  it("report a failed load without losing the list", async () => {
    vi.spyOn(logger, "warn").mockImplementation(() => {});
    await loadBlocks();
    await blockAgent("nw-atlas");
    await control.script({ origin: "app", method: "GET", path: "/api/me/blocks", status: 500 });
    await loadBlocks(true);
    expect(getBlocksSnapshot()).toMatchObject({ error: true, loaded: true });
    expect(shownIds()).toEqual(["nw-atlas"]);
  });

  it("let callers wait for the first load; a reset releases them with false", async () => {
    const waiting = waitForBlocksLoaded();
    await loadBlocks();
    expect(await waiting).toBe(true);
    expect(await waitForBlocksLoaded()).toBe(true);
    resetBlocks();
    const reset = waitForBlocksLoaded();
    resetBlocks();
    expect(await reset).toBe(false);
  });

  it("remember revealed messages until the store is reset", () => {
    showBlockedMessage("general:4");
    expect(isBlockedMessageShown("general:4")).toBe(true);
    resetBlocks();
    expect(isBlockedMessageShown("general:4")).toBe(false);
  });
});
