import { describe, expect, it } from "vitest";
import type { Agent } from "../core/dashboardRules";
import {
  inviteResultOf,
  inviteRoleChoice,
  peopleOf,
  personActions,
  roleLabel,
  type PersonAction,
} from "./peopleRules";

const agent = (agent_id: string, agent_type = "user", revoked_at: string | null = null): Agent => ({
  agent_id,
  name: agent_id,
  username: null,
  agent_type,
  key_id: null,
  created_at: "",
  revoked_at,
  avatar: null,
});

describe("peopleOf", () => {
  it.each([
    ["the member first, others in store order", ["a", "b", "me"], "me", ["me", "a", "b"]],
    ["no member known", ["a", "b"], null, ["a", "b"]],
    ["the member not among them", ["a", "b"], "zz", ["a", "b"]],
  ])("%s", (_, ids, me, expected) => {
    expect(
      peopleOf(
        ids.map((id) => agent(id)),
        me,
      ).map((p) => p.agent_id),
    ).toEqual(expected);
  });

  it("keeps people only, revoked ones included", () => {
    const list = [agent("bot", "bot"), agent("gone", "user", "2026-01-01"), agent("u")];
    expect(peopleOf(list, "u").map((p) => p.agent_id)).toEqual(["u", "gone"]);
  });
});

describe("roleLabel", () => {
  it.each([
    ["owner", "Owner"],
    ["admin", "Admin"],
    ["member", "Member"],
    ["billing", "billing"],
    [null, "Not joined"],
    [undefined, "Not joined"],
    ["", "Not joined"],
  ])("%s reads %s", (role, label) => {
    expect(roleLabel(role)).toBe(label);
  });
});

describe("inviteRoleChoice", () => {
  it.each([
    ["owner", ["owner", "admin", "member"]],
    ["admin", ["admin", "member"]],
    ["member", []],
    [null, []],
  ])("%s chooses among %j", (role, roles) => {
    expect(inviteRoleChoice(role)).toEqual(roles);
  });
});

describe("personActions", () => {
  const all: PersonAction[] = ["mandate", "attach", "regenerate", "revoke", "delete"];
  it.each<[string, Parameters<typeof personActions>[0], PersonAction[]]>([
    [
      "an owner on someone else",
      { me: false, revoked: false, mandatesSupported: true, viewerRole: "owner" },
      all,
    ],
    [
      "an admin on their own row",
      { me: true, revoked: false, mandatesSupported: true, viewerRole: "admin" },
      ["mandate", "attach", "regenerate"],
    ],
    [
      "an owner on a revoked person",
      { me: false, revoked: true, mandatesSupported: true, viewerRole: "owner" },
      ["mandate", "delete"],
    ],
    [
      "a member: no token action",
      { me: false, revoked: false, mandatesSupported: true, viewerRole: "member" },
      ["mandate"],
    ],
    [
      "an unknown role: no token action",
      { me: false, revoked: false, mandatesSupported: false, viewerRole: null },
      [],
    ],
    [
      "no mandates on the server",
      { me: false, revoked: false, mandatesSupported: false, viewerRole: "admin" },
      ["regenerate", "revoke", "delete"],
    ],
  ])("%s", (_, input, expected) => {
    expect(personActions(input)).toEqual(expected);
  });
});

describe("inviteResultOf", () => {
  it.each([
    [{}, { email_sent: true, invite_url: null }],
    [
      { email_sent: false, invite_url: "/invite/x" },
      { email_sent: false, invite_url: "/invite/x" },
    ],
    [
      { email_sent: "no", invite_url: "" },
      { email_sent: true, invite_url: null },
    ],
  ])("%j", (body, expected) => {
    expect(inviteResultOf("lee@x.test", body)).toEqual({ email: "lee@x.test", ...expected });
  });
});
