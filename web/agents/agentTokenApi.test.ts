import { describe, expect, it } from "vitest";
import { agentDeletePath, agentTokenPath } from "./agentTokenApi";

describe("token action paths", () => {
  it.each([
    ["nw-bot", "/api/agents/nw-bot", "/api/agents/nw-bot?action=delete"],
    [
      "a?action=delete",
      "/api/agents/a%3Faction%3Ddelete",
      "/api/agents/a%3Faction%3Ddelete?action=delete",
    ],
    ["a/b", "/api/agents/a%2Fb", "/api/agents/a%2Fb?action=delete"],
    ["a#b", "/api/agents/a%23b", "/api/agents/a%23b?action=delete"],
  ])("id %j goes to %j and %j", (id, token, remove) => {
    expect(agentTokenPath(id)).toBe(token);
    expect(agentDeletePath(id)).toBe(remove);
  });
});
