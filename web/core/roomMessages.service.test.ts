import { describe, expect, it } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { ApiError } from "./apiError";
import { engineJson, jsonInit, withFriendlyMessage } from "./engineJson";
import {
  commitReadOffset,
  getReadOffsets,
  getTyping,
  listMessages,
  postRoomMessage,
  setReaction,
  setTyping,
} from "./roomMessages";

const control = useLocalService();

const signedIn = () => signedInEngine(control);

describe("engineJson", () => {
  it.each([
    ["a 204", { status: 204 }, undefined],
    ["an empty 200", { status: 200, text: "" }, undefined],
    ["a JSON 200", { status: 200, body: { a: [1] } }, { a: [1] }],
  ])("resolves %s", async (_name, script, value) => {
    await signedIn();
    await control.script({ path: "/v1/spaces/northwind/presence", ...script });
    expect(await engineJson("/v1/spaces/northwind/presence")).toEqual(value);
  });

  it.each([
    [{ status: 404, body: { error: { message: "Room not found" } } }, 404, "Room not found"],
    [{ status: 409, body: { error: "Already there" } }, 409, "Already there"],
    [{ status: 500, text: "<html>" }, 500, "Error 500"],
  ])("raises ApiError for %j", async (script, status, message) => {
    const { onError } = await signedIn();
    await control.script({ path: "/v1/spaces/northwind/presence", ...script });
    const error = await engineJson("/v1/spaces/northwind/presence").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect([
      (error as ApiError).name,
      (error as ApiError).status,
      (error as ApiError).message,
    ]).toEqual(["ApiError", status, message]);
    expect(onError.mock.calls).toEqual([[message]]);
  });

  it("builds JSON request inits whose extra headers win", () => {
    const init = jsonInit(
      "PATCH",
      { name: "ops" },
      { headers: { "Content-Type": "application/merge-patch+json", "X-A": "1" }, silent: true },
    );
    expect(init.method).toBe("PATCH");
    expect(init.body).toBe('{"name":"ops"}');
    expect(init.silent).toBe(true);
    const headers = new Headers(init.headers);
    expect(headers.get("Content-Type")).toBe("application/merge-patch+json");
    expect(headers.get("X-A")).toBe("1");
    expect(new Headers(jsonInit("POST", {}).headers).get("Content-Type")).toBe("application/json");
  });

  it.each([
    [new ApiError(500, "Error 500"), "Could not save.", new ApiError(500, "Could not save.")],
    [new ApiError(404, "Room not found"), "Could not save.", new ApiError(404, "Room not found")],
    [new ApiError(500, "Error 500 x"), "Could not save.", new ApiError(500, "Error 500 x")],
  ])("withFriendlyMessage(%o)", (error, text, expected) => {
    const out = withFriendlyMessage(error, text) as ApiError;
    expect([out.status, out.message]).toEqual([expected.status, expected.message]);
  });
});

describe("room-message calls", () => {
  it("read pages with the limit first, then from_index or before_index", async () => {
    await signedIn();
    const newest = await listMessages("northwind", "engineering", { limit: 5 });
    expect(newest.entries).toHaveLength(5);
    expect(newest.has_more).toBe(true);
    const from = await listMessages("northwind", "engineering", { limit: 3, from_index: 10 });
    expect((from.entries as { global_index: number }[]).map((e) => e.global_index)).toEqual([
      10, 11, 12,
    ]);
    await listMessages("northwind", "engineering", { limit: 2, before_index: 9007199254740991 });
    expect((await control.requests()).map((r) => r.rawQuery)).toEqual([
      "limit=5",
      "limit=3&from_index=10",
      "limit=2&before_index=9007199254740991",
    ]);
  });

  it("encode ids put into paths, so an id cannot change which request is sent", async () => {
    await signedIn();
    for (const [space, room] of [
      ["northwind", "general/../../harbor"],
      ["northwind", "a?b=c#d"],
      ["north wind", "ü"],
    ] as const) {
      await getTyping(space, room, { silent: true }).catch(() => undefined);
    }
    expect((await control.requests()).map((r) => [r.path, r.rawQuery])).toEqual([
      ["/v1/spaces/northwind/rooms/general%2F..%2F..%2Fharbor/typing", ""],
      ["/v1/spaces/northwind/rooms/a%3Fb%3Dc%23d/typing", ""],
      ["/v1/spaces/north%20wind/rooms/%C3%BC/typing", ""],
    ]);
  });

  it("post a message, and its index confirms it", async () => {
    await signedIn();
    const answer = (await postRoomMessage("northwind", "general", {
      message_id: "m-1",
      parts: [{ kind: "text", text: "hello **there**" }],
      mentions: ["nw-atlas"],
    })) as { global_index: number };
    const page = await listMessages("northwind", "general", { limit: 1 });
    expect(
      (page.entries as { global_index: number; payload: { message_id: string } }[])[0],
    ).toMatchObject({
      global_index: answer.global_index,
      payload: { message_id: "m-1" },
    });
  });

  it("commit offsets and typing silently, and read them back", async () => {
    const { who, onError } = await signedIn();
    await commitReadOffset("northwind", "general", 80);
    await setTyping("northwind", "general", true);
    expect((await getReadOffsets("northwind", "general")).offsets).toContainEqual(
      expect.objectContaining({ agent_id: who.agentId, index: 80 }),
    );
    expect((await getTyping("northwind", "general")).typing).toEqual([who.agentId]);
    await control.script(
      { path: "*/offset", status: 500, body: {} },
      { path: "*/typing", method: "POST", status: 503, body: {} },
    );
    await expect(commitReadOffset("northwind", "general", 81)).rejects.toBeInstanceOf(ApiError);
    await expect(setTyping("northwind", "general", false)).rejects.toBeInstanceOf(ApiError);
    expect(onError).not.toHaveBeenCalled();
  });

  it("set and remove a reaction with the emoji encoded", async () => {
    const { who } = await signedIn();
    const on = await setReaction("northwind", "general", 3, "👍", true);
    expect(on).toContainEqual(
      expect.objectContaining({
        emoji: "👍",
        reacted: true,
        agents: expect.arrayContaining([who.agentId]),
      }),
    );
    await setReaction("northwind", "general", 3, "👍", false);
    const [put, del] = await control.requests();
    expect([put!.method, put!.path]).toEqual([
      "PUT",
      "/v1/spaces/northwind/rooms/general/messages/3/reactions/%F0%9F%91%8D",
    ]);
    expect(del!.method).toBe("DELETE");
    await control.script({ path: "*/reactions/*", status: 200, body: { ok: true } });
    expect(await setReaction("northwind", "general", 3, "🎉", true)).toBeNull();
  });
});
