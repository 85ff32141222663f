import { describe, expect, it } from "vitest";
import type { Agent } from "../core/dashboardRules";
import type { SkillSet } from "../skills/skillSetRules";
import { cardAgentRows, placeCard, resolveHandle } from "./handleCardRules";

const agent = (agent_id: string, username: string | null): Agent => ({
  agent_id,
  name: agent_id,
  username,
  agent_type: "bot",
  key_id: null,
  created_at: "",
  revoked_at: null,
  avatar: null,
});

const set = (id: string, handle?: string): SkillSet => ({
  id,
  name: id,
  description: "",
  status: "published",
  revision: 0,
  skills: [],
  ...(handle ? { handle } : {}),
});

describe("resolveHandle", () => {
  const agents = [agent("nw-atlas", "atlas"), agent("Bob", "robert")];
  const sets = [set("s1", "Release-Crew"), set("s2")];
  it.each([
    ["atlas", "agent", "nw-atlas"],
    ["ATLAS", "agent", "nw-atlas"],
    ["bob", "agent", "Bob"],
    ["@release-crew ", "skill_set", "s1"],
    ["ghost", "nobody", "ghost"],
  ])("%s", (handle, kind, id) => {
    const target = resolveHandle(handle, agents, sets);
    expect(target.kind).toBe(kind);
    const found =
      target.kind === "agent"
        ? target.agent.agent_id
        : target.kind === "skill_set"
          ? target.set.id
          : target.handle;
    expect(found).toBe(id);
  });
});

describe("placeCard", () => {
  const win = { width: 1000, height: 800 };
  it.each([
    [
      "below the trigger",
      { left: 100, top: 100, bottom: 120 },
      200,
      win,
      1,
      { left: 100, top: 126 },
    ],
    [
      "kept from the right edge",
      { left: 900, top: 100, bottom: 120 },
      200,
      win,
      1,
      { left: 728, top: 126 },
    ],
    [
      "kept from the left edge",
      { left: 2, top: 100, bottom: 120 },
      200,
      win,
      1,
      { left: 8, top: 126 },
    ],
    [
      "above near the bottom",
      { left: 100, top: 700, bottom: 720 },
      200,
      win,
      1,
      { left: 100, top: 494 },
    ],
    [
      "below when it does not fit above",
      { left: 100, top: 150, bottom: 170 },
      700,
      win,
      1,
      { left: 100, top: 176 },
    ],
    [
      "divided by the zoom",
      { left: 200, top: 200, bottom: 240 },
      100,
      win,
      2,
      { left: 100, top: 126 },
    ],
  ])("%s", (_, trigger, height, size, zoom, expected) => {
    expect(placeCard(trigger, height, size, zoom)).toEqual(expected);
  });
});

describe("cardAgentRows", () => {
  it("puts online agents first and counts the rest", () => {
    const list = ["a", "b", "c", "d", "e", "f", "g"].map((agent_id) => ({ agent_id }));
    const { rows, more } = cardAgentRows(list, new Set(["f", "c"]));
    expect(rows.map((r) => r.agent_id)).toEqual(["c", "f", "a", "b", "d"]);
    expect(more).toBe(2);
  });
});
