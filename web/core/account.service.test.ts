import { describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import {
  AccountError,
  deleteAccount,
  deleteBlock,
  fetchBlocks,
  putBlock,
  reportMessage,
} from "./account";
import { setClientEnvironment } from "./clientEnvironment";
import { SESSION_TOKEN_KEY } from "./sessionToken";

const control = useLocalService();

async function signedIn() {
  const who = await control.signIn();
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  await control.clearRequests();
  return who;
}

const report = { space_id: "northwind", room_id: "general", index: 3, reason: "spam" as const };

describe("reportMessage", () => {
  it.each([
    ["a long note, cut to its first 1000 characters", ` ${"n".repeat(1500)}`, "n".repeat(1000)],
    ["a note of spaces, left out", "    ", undefined],
    ["no note", undefined, undefined],
  ])("sends %s", async (_name, note, sent) => {
    await signedIn();
    const { id } = await reportMessage({ ...report, ...(note === undefined ? {} : { note }) });
    expect(id).toMatch(/^rp_/);
    const [call] = await control.requests({ path: "/api/reports" });
    expect(call!.body).toEqual({ ...report, ...(sent === undefined ? {} : { note: sent }) });
  });

  it.each([
    [
      "a message of another space",
      { ...report, space_id: "harbor" },
      "That message is in another workspace. Open it there and try again.",
    ],
    [
      "a message that is not there",
      { ...report, index: 99999 },
      "That message can’t be reported from here.",
    ],
  ])("raises AccountError for %s", async (_name, body, message) => {
    await signedIn();
    const error = await reportMessage(body).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AccountError);
    expect((error as AccountError).message).toBe(message);
  });

  it("answers an id of a number as text, and '' without one", async () => {
    await signedIn();
    await control.script(
      { path: "/api/reports", status: 200, body: { id: 17 } },
      { path: "/api/reports", status: 200, body: {} },
    );
    expect(await reportMessage(report)).toEqual({ id: "17" });
    expect(await reportMessage(report)).toEqual({ id: "" });
  });
});

describe("deleteAccount", () => {
  it("raises the mismatch text for another address, and the sole-owner spaces", async () => {
    await signedIn();
    const mismatch = (await deleteAccount("someone@else.test").catch(
      (e: unknown) => e,
    )) as AccountError;
    expect([mismatch.code, mismatch.message]).toEqual([
      "confirm_mismatch",
      "That isn’t your account’s email.",
    ]);
    const owner = (await deleteAccount("alice@northwind.test").catch(
      (e: unknown) => e,
    )) as AccountError;
    expect(owner.code).toBe("sole_owner");
    expect(owner.spaces).toEqual([{ space_id: "northwind", name: "Northwind Labs" }]);
    const [call] = await control.requests({ path: "/api/me" });
    expect([call!.method, call!.body]).toEqual(["DELETE", { confirm: "someone@else.test" }]);
  });
});

describe("blocks", () => {
  it("block, list and unblock, with the agent id encoded", async () => {
    await signedIn();
    await putBlock("nw-scout");
    await putBlock("odd/id?");
    expect((await fetchBlocks()).blocked.map((b) => b.agent_id)).toEqual(["odd/id?", "nw-scout"]);
    await deleteBlock("odd/id?");
    expect((await fetchBlocks()).blocked.map((b) => b.agent_id)).toEqual(["nw-scout"]);
    expect(
      (await control.requests({ path: "/api/me/blocks/*" })).map((r) => [r.method, r.path]),
    ).toEqual([
      ["PUT", "/api/me/blocks/nw-scout"],
      ["PUT", "/api/me/blocks/odd%2Fid%3F"],
      ["DELETE", "/api/me/blocks/odd%2Fid%3F"],
    ]);
  });

  it("drops list items without a string agent_id, and reads a missing list as empty", async () => {
    await signedIn();
    await control.script(
      {
        path: "/api/me/blocks",
        status: 200,
        body: { blocked: [{ agent_id: "a", blocked_at: "2024-01-01" }, { agent_id: 5 }, null] },
      },
      { path: "/api/me/blocks", status: 200, body: {} },
    );
    expect(await fetchBlocks()).toEqual({ blocked: [{ agent_id: "a", blocked_at: "2024-01-01" }] });
    expect(await fetchBlocks()).toEqual({ blocked: [] });
  });
});
