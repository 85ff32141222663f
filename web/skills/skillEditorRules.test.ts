import { describe, expect, it } from "vitest";
import type { SkillPrompt, SkillVersion } from "./skillApi";
import {
  fieldsOf,
  heroVersion,
  isSkillDirty,
  membersSummary,
  pinLabel,
  promptAfterSave,
  readSkillRoom,
  skillSavePlan,
  triggerLines,
  versionLine,
  type PromptState,
  type SkillRoom,
} from "./skillEditorRules";

const v = (index: number, active = false): SkillVersion => ({
  index,
  active,
  created_at_ms: 0,
  preview: "",
});
const state = (p: Partial<PromptState>): PromptState => ({
  baseline: "",
  activeIndex: 0,
  total: 0,
  pinned: false,
  ...p,
});

describe("version labels", () => {
  it.each([
    ["no versions", state({}), [], "No versions yet", "\u2014"],
    [
      "latest of three",
      state({ total: 3, activeIndex: 30 }),
      [v(10), v(20), v(30)],
      "Version 3 of 3",
      "v3",
    ],
    [
      "pinned to the first",
      state({ total: 3, activeIndex: 10, pinned: true }),
      [v(10), v(20), v(30)],
      "Version 1 of 3",
      "v1",
    ],
    [
      "pinned index not listed",
      state({ total: 4, activeIndex: 7, pinned: true }),
      [v(10), v(20)],
      "4 versions",
      "\u2014",
    ],
    [
      "pinned, one version, not listed",
      state({ total: 1, activeIndex: 7, pinned: true }),
      [],
      "1 version",
      "\u2014",
    ],
  ])("%s", (_, prompt, versions, line, hero) => {
    expect(versionLine(prompt, versions)).toBe(line);
    expect(heroVersion(prompt, versions)).toBe(hero);
  });

  it.each([
    [20, "v2"],
    [99, "#99"],
  ])("a pin on %s reads %s", (pin, label) => {
    expect(pinLabel(pin, [v(10), v(20)])).toBe(label);
  });
});

describe("membersSummary", () => {
  const person = (id: string) => ({ agent_id: id, name: id.toUpperCase(), agent_type: "user" });
  const agent = (id: string) => ({ agent_id: id, name: id, agent_type: "agent" });
  it.each([
    ["none", [], null, "No members yet."],
    ["one person", [person("a")], null, "A"],
    ["owner first", [person("a"), person("b")], "b", "B (owner) and A"],
    [
      "four people and two agents",
      [person("a"), person("b"), person("c"), person("d"), agent("x"), agent("y")],
      "a",
      "A (owner), B, C and 3 more",
    ],
    ["people and agents", [person("a"), agent("x"), agent("y")], null, "A and 2 agents"],
    ["one agent only", [agent("x")], null, "1 agent"],
  ])("%s", (_, members, owner, text) => {
    expect(membersSummary(members, owner)).toBe(text);
  });
});

const room: SkillRoom = readSkillRoom({
  id: "skill-1",
  name: "review",
  kind: { type: "skill", description: "d", trigger_patterns: ["a", "b"], status: "draft" },
  members: [{ agent_id: "me" }],
})!;

describe("the save plan", () => {
  const base = fieldsOf(room, "text");
  it.each([
    ["name only", { name: "review-2" }, null, { name: "review-2" }],
    ["prompt only", { text: "new text" }, "new text", null],
    [
      "blank triggers dropped",
      { triggers: "a\n  \n\nb\n" },
      null,
      { trigger_patterns: ["a", "b"] },
    ],
    ["nothing changed", {}, null, null],
  ])("%s", (_, change, version, patch) => {
    const plan = skillSavePlan({ ...base, ...change }, room, "text");
    expect(plan.version).toBe(version);
    if (patch === null) expect(plan.patch).toBeNull();
    else expect(plan.patch).toMatchObject({ description: "d", skill_status: "draft", ...patch });
    if (patch !== null && !("name" in patch)) expect(plan.patch).not.toHaveProperty("name");
  });

  it("reads members as plain members when the role is absent", () => {
    expect(room.members).toEqual([{ agent_id: "me", role: "member" }]);
    expect(triggerLines(" \nx\n")).toEqual(["x"]);
  });
});

describe("the prompt after a save", () => {
  const before = state({ baseline: "old", total: 2, activeIndex: 5, pinned: true });
  const pinnedAnswer: SkillPrompt = {
    content: "old",
    version_index: 5,
    total_versions: 3,
    is_pinned: true,
  };
  it("counts the saved text as clean while a version stays pinned", () => {
    const after = promptAfterSave("new", true, before, pinnedAnswer);
    expect(after).toEqual({ baseline: "new", activeIndex: 5, total: 3, pinned: true });
    const fields = { ...fieldsOf(room, "new") };
    expect(isSkillDirty(fields, room, after.baseline)).toBe(false);
  });

  it("takes the engine's prompt when nothing is pinned", () => {
    const fresh = { content: "new", version_index: 9, total_versions: 3, is_pinned: false };
    expect(promptAfterSave("new", true, state({ total: 2 }), fresh)).toEqual({
      baseline: "new",
      activeIndex: 9,
      total: 3,
      pinned: false,
    });
  });

  it("counts the posted version itself when the prompt cannot be read", () => {
    expect(promptAfterSave("new", true, state({ total: 2, activeIndex: 1 }), null)).toMatchObject({
      baseline: "new",
      total: 3,
      activeIndex: 2,
    });
  });
});
