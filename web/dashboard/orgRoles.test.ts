import { describe, expect, it } from "vitest";
import { canEditAgent, canManageSpace, invitableRoles, usernameProblem } from "./orgRoles";

const LENGTH = "Username must be 2-40 characters";
const CHARS =
  "Username must be lowercase letters, numbers, and hyphens (no leading/trailing hyphens)";
const DOUBLE = "Username cannot contain consecutive hyphens";

describe("username rule", () => {
  it.each([
    ["ab", null],
    ["atlas-2", null],
    ["a1-b2-c3", null],
    ["9lives", null],
    ["x".repeat(40), null],
    ["a", LENGTH],
    ["", LENGTH],
    ["x".repeat(41), LENGTH],
    ["atlas-", CHARS],
    ["-atlas", CHARS],
    ["Atlas", CHARS],
    ["at_las", CHARS],
    ["at las", CHARS],
    ["at.las", CHARS],
    ["at--las", DOUBLE],
  ])("%j: %j", (handle, message) => {
    expect(usernameProblem(handle)).toBe(message);
  });
});

describe("role rules", () => {
  it.each([
    ["owner", ["owner", "admin", "member"], true],
    ["admin", ["admin", "member"], true],
    ["member", [], false],
    [null, [], false],
    ["superuser", [], false],
  ])("%j invites %j; manages the space: %j", (role, roles, manages) => {
    expect(invitableRoles(role)).toEqual(roles);
    expect(canManageSpace(role)).toBe(manages);
  });

  it.each([
    ["owner", "user", true],
    ["owner", "bot", true],
    ["admin", "bot", true],
    ["admin", "user", false],
    ["member", "bot", false],
    ["member", "user", false],
    [null, "bot", false],
  ])("%j may edit a %j: %j", (role, agentType, allowed) => {
    expect(canEditAgent(role, { agent_type: agentType })).toBe(allowed);
  });

  it("edits nothing without an agent", () => {
    expect(canEditAgent("admin", null)).toBe(false);
  });
});
