// The message controls: posts as anyone, post answers without an index, a
// room's history floor and filled rooms.

import { describe, expect, it } from "vitest";
import { useLocalService } from "./vitestHarness";

const control = useLocalService();

async function engine(token: string, path: string, init: RequestInit = {}) {
  const res = await fetch(`${control.origins.engine}${path}`, {
    ...init,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
  });
  return {
    status: res.status,
    body: (await res.json().catch(() => null)) as Record<string, unknown>,
  };
}

const ROOM = "/v1/spaces/northwind/rooms/random/messages";

describe("message controls", () => {
  it("posts as an agent, stored like a real post", async () => {
    const alice = await control.signIn();
    const posted = await control.post({
      room: "random",
      sender: "nw-atlas",
      text: "hi",
      mentions: ["nw-alice"],
    });
    const page = await engine(alice.token, `${ROOM}?limit=1`);
    const [entry] = page.body.entries as {
      global_index: number;
      sender: string;
      payload: { mentions: string[] };
    }[];
    expect([entry!.global_index, entry!.sender, entry!.payload.mentions]).toEqual([
      posted.global_index,
      "nw-atlas",
      ["nw-alice"],
    ]);
  });

  it("answers the next posts without an index, for as many as asked", async () => {
    const alice = await control.signIn();
    await control.answerPosts("random", "no-index", 2);
    const post = (id: string) =>
      engine(alice.token, ROOM, {
        method: "POST",
        body: JSON.stringify({ message_id: id, parts: [{ kind: "text", text: id }] }),
      });
    const answers = [await post("a"), await post("b"), await post("c")];
    expect(answers.map((a) => typeof a.body.global_index)).toEqual([
      "undefined",
      "undefined",
      "number",
    ]);
  });

  it("serves a room's history from its floor and its first kept index", async () => {
    const alice = await control.signIn();
    await control.setRoomHistory("random", { dropBefore: 10 });
    const floored = await engine(alice.token, `${ROOM}?limit=500`);
    expect(floored.body.first_available_index).toBe(10);
    const all = floored.body.entries as { timestamp_ms: number }[];
    const floor = all[5]!.timestamp_ms;
    await control.setRoomHistory("random", { floorMs: floor });
    const page = await engine(alice.token, `${ROOM}?limit=500`);
    expect(page.body.history_floor_ms).toBe(floor);
    expect(
      (page.body.entries as { timestamp_ms: number }[]).every((e) => e.timestamp_ms >= floor),
    ).toBe(true);
  });

  it("fills a room with varied entries", async () => {
    const alice = await control.signIn();
    const filled = await control.fillRoom("random", 40);
    expect(filled.to - filled.from).toBe(39);
    const page = await engine(alice.token, `${ROOM}?limit=40`);
    const entries = page.body.entries as {
      payload: { mentions: string[]; reply_to?: number; parts: { text: string }[] };
      reactions: unknown[];
    }[];
    expect(entries.some((e) => e.payload.mentions.length > 0)).toBe(true);
    expect(entries.some((e) => typeof e.payload.reply_to === "number")).toBe(true);
    expect(entries.some((e) => e.reactions.length > 0)).toBe(true);
    expect(entries.some((e) => e.payload.parts[0]!.text.includes("```"))).toBe(true);
  });
});
