import { describe, expect, it } from "vitest";
import { applyAgentUpdate, readAgentUpdate, readAvatar } from "./avatarRecords";

const HASH = "0123456789abcdef".repeat(4);
const AVATAR = { hash: HASH, mime: "image/webp", updated_at_ms: 5 };

describe("readAvatar", () => {
  it.each([
    [AVATAR, AVATAR],
    [
      { hash: HASH, mime: "image/png" },
      { hash: HASH, mime: "image/png", updated_at_ms: 0 },
    ],
    [{ hash: HASH.toUpperCase(), mime: "image/png" }, null],
    [{ hash: HASH.slice(1), mime: "image/png" }, null],
    [{ hash: HASH, mime: "image/gif" }, null],
    [null, null],
    ["avatar", null],
    [[AVATAR], null],
  ])("%j reads as %j", (value, expected) => {
    expect(readAvatar(value)).toEqual(expected);
  });
});

describe("readAgentUpdate", () => {
  it.each([
    [{ agent_id: "a" }, "s1", { space_id: "s1", agent_id: "a" }],
    [{ agent_id: "a", space_id: "s2" }, "s1", { space_id: "s2", agent_id: "a" }],
    [{ agent_id: "a" }, null, null],
    [{ agent_id: "" }, "s1", null],
    [
      { agent_id: "a", name: "", username: null, avatar: { hash: "bad" } },
      "s1",
      { space_id: "s1", agent_id: "a", username: null, avatar: null },
    ],
    [
      { agent_id: "a", name: "Atlas", username: "atlas", avatar: AVATAR },
      "s1",
      { space_id: "s1", agent_id: "a", name: "Atlas", username: "atlas", avatar: AVATAR },
    ],
  ])("%j in space %j reads as %j", (value, space, expected) => {
    expect(readAgentUpdate(value, space)).toEqual(expected);
  });
});

describe("applyAgentUpdate", () => {
  const agents = [
    { agent_id: "a", name: "Atlas", username: "atlas", avatar: AVATAR },
    { agent_id: "b", name: "Nova", username: null },
  ];
  const update = (fields: object) => ({ space_id: "s1", agent_id: "a", ...fields });

  it.each([
    ["an absent agent", { agent_id: "zz" }],
    [
      "the same fields",
      { name: "Atlas", username: "atlas", avatar: { ...AVATAR, updated_at_ms: 9 } },
    ],
    ["no fields", {}],
  ])("keeps the list itself for %s", (_what, fields) => {
    expect(applyAgentUpdate(agents, update(fields))).toBe(agents);
  });

  it("replaces only the given fields; a null avatar removes the photo", () => {
    const next = applyAgentUpdate(agents, update({ avatar: null, username: null }));
    expect(next).not.toBe(agents);
    expect(next[0]).toEqual({ agent_id: "a", name: "Atlas", username: null, avatar: null });
    expect(next[1]).toBe(agents[1]);
  });

  it("counts a missing avatar as none", () => {
    expect(applyAgentUpdate(agents, { space_id: "s", agent_id: "b", avatar: null })).toBe(agents);
  });
});
