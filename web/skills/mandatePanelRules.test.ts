import { describe, expect, it } from "vitest";
import {
  initialPolicy,
  policyChanged,
  policyFigure,
  resolvedAgo,
  setRowDetails,
  skillDetails,
  skillSubtitle,
} from "./mandatePanelRules";
import type { ResolvedMandate, ResolvedMandateSkill } from "./skillSetRules";

const NOW = Date.UTC(2026, 5, 15, 12, 0, 0);
const MIN = 60_000;

describe("resolvedAgo", () => {
  it.each([
    ["in the future", NOW + 5 * MIN, "just now"],
    ["20 seconds", NOW - 20_000, "just now"],
    ["40 seconds rounds to a minute", NOW - 40_000, "1 min ago"],
    ["59 minutes", NOW - 59 * MIN, "59 min ago"],
    ["90 minutes", NOW - 90 * MIN, "2 h ago"],
    ["23 hours", NOW - 23 * 60 * MIN, "23 h ago"],
    ["two days", NOW - 48 * 60 * MIN, "Jun 13"],
  ])("%s", (_, at, text) => {
    expect(resolvedAgo(at, NOW, "en-US")).toBe(text);
  });
});

const skill = (fields: Partial<ResolvedMandateSkill>): ResolvedMandateSkill => ({
  room_id: "s",
  name: "code-review",
  from_set: "set-1",
  pinned: false,
  version_index: 3,
  required: true,
  content: "",
  ...fields,
});

describe("a resolved skill's lines", () => {
  it.each([
    [
      "pinned, required, described",
      skill({ pinned: true, description: "How to review" }),
      ["How to review", "Pinned to Version #3 · Always loaded · Reviewer"],
    ],
    [
      "latest, when needed, no description",
      skill({ required: false }),
      ["From Reviewer", "Always latest · When needed"],
    ],
    [
      "a blank description",
      skill({ description: "  " }),
      ["From Reviewer", "Always latest · Always loaded"],
    ],
  ])("%s", (_, s, lines) => {
    expect([skillSubtitle(s, "Reviewer"), skillDetails(s, "Reviewer")]).toEqual(lines);
  });
});

describe("policy", () => {
  const mandate = {
    policy: { skills_policy: "mandate_only", enforce_mandate: true },
  } as ResolvedMandate;
  it.each([
    [{ skills_policy: "mandate_only", enforce_mandate: true }, mandate, false],
    [{ skills_policy: "mandate_first", enforce_mandate: true }, mandate, true],
    [{ skills_policy: "mandate_only", enforce_mandate: false }, mandate, true],
    [{ skills_policy: "mandate_first", enforce_mandate: false }, null, false],
  ])("%j changed against %j: %s", (draft, m, changed) => {
    expect(policyChanged(draft, m)).toBe(changed);
  });

  it.each([
    ["mandate_first", "First"],
    ["mandate_only", "Only"],
    [undefined, "—"],
  ])("the figure of %s is %s", (policy, figure) => {
    expect(policyFigure(policy)).toBe(figure);
  });

  it("starts from the agent's fields, mandate first and not strict when absent", () => {
    expect([
      initialPolicy({}),
      initialPolicy({ skills_policy: "mandate_only", enforce_mandate: true }),
    ]).toEqual([
      { skills_policy: "mandate_first", enforce_mandate: false },
      { skills_policy: "mandate_only", enforce_mandate: true },
    ]);
  });

  it.each([
    [{ set_id: "a", name: "A", revision: 3, position: 0, status: "published" }, "Revision 3"],
    [
      { set_id: "a", name: "A", revision: 1, position: 0, status: "archived" },
      "Revision 1 · archived",
    ],
    [{ set_id: "a", name: "A", revision: 0, position: 0 }, "Revision 0"],
  ])("set row %j", (summary, text) => {
    expect(setRowDetails(summary)).toBe(text);
  });
});
