import { describe, expect, it } from "vitest";
import {
  countSkillSetChanges,
  describeRevision,
  diffSkillRefs,
  handleProblem,
  isSkillSetDirty,
  moveItem,
  normaliseHandle,
  readSkillSet,
  readSkillSetAgent,
  readSkillSetRevision,
  shortHash,
  skillSetDraft,
  skillSetIdOf,
  validateSkillSet,
  type SkillRef,
  type SkillSet,
  type SkillSetDraft,
} from "./skillSetRules";

const ref = (room_id: string, extra: Partial<SkillRef> = {}): SkillRef => ({
  room_id,
  pin: null,
  required: true,
  ...extra,
});

describe("readSkillSet", () => {
  it.each([
    ["required missing", { room_id: "a" }, true],
    ["required null", { room_id: "a", required: null }, true],
    ["required a text", { room_id: "a", required: "false" }, true],
    ["required false", { room_id: "a", required: false }, false],
  ])("a reference with %s is required: %s", (_, raw, required) => {
    expect(readSkillSet({ id: "s", skills: [raw] })?.skills[0]?.required).toBe(required);
  });

  it.each([
    ["0 is a pin", 0, 0],
    ["null is none", null, null],
    ["a text is none", "3", null],
  ])("pin %s", (_, pin, expected) => {
    expect(readSkillSet({ id: "s", skills: [{ room_id: "a", pin }] })?.skills[0]?.pin).toBe(
      expected,
    );
  });

  it.each([
    [
      "the kind's skill_set over a top-level draft",
      { id: "s", status: "draft", kind: { type: "skill_set", skill_set: { status: "published" } } },
      "published",
    ],
    [
      "an odd status in the kind falls to the record",
      { id: "s", status: "archived", kind: { status: "gone" } },
      "archived",
    ],
    ["odd everywhere", { id: "s", status: "live" }, "draft"],
    ["none", { id: "s" }, "draft"],
  ])("status: %s", (_, raw, status) => {
    expect(readSkillSet(raw)?.status).toBe(status);
  });

  it("reads a room list record with only room_id and name as an empty draft", () => {
    expect(readSkillSet({ room_id: "set-1", name: "Reviewer" })).toEqual({
      id: "set-1",
      name: "Reviewer",
      description: "",
      status: "draft",
      revision: 0,
      skills: [],
    });
  });

  it("takes meta first and the record over it, the kind's set part before the record", () => {
    const set = readSkillSet({
      meta: { id: "set-9", name: "Old name" },
      name: "New name",
      description: "outer",
      kind: {
        type: "skill_set",
        description: "inner",
        handle: "",
        revision: 4,
        source: { kind: "marketplace", id: "tpl-1", version: "" },
      },
    });
    expect(set).toMatchObject({
      id: "set-9",
      name: "New name",
      description: "inner",
      revision: 4,
      source: { kind: "marketplace", id: "tpl-1" },
    });
    expect(set).not.toHaveProperty("handle");
    expect(set?.source).not.toHaveProperty("version");
  });

  it.each([
    ["a source without an id", { kind: "marketplace" }],
    ["a source that is a text", "marketplace"],
  ])("drops %s", (_, source) => {
    expect(readSkillSet({ id: "s", source })).not.toHaveProperty("source");
  });

  it.each([
    [
      "an object keyed by room",
      { a: { name: "Alpha", description: "", exists: false, active_version: 3 } },
    ],
    [
      "a list keyed by room_id or id",
      [
        { room_id: "a", name: "Alpha", description: "", exists: false, active_version: 3 },
        { id: "b", status: "draft", latest_version: null },
      ],
    ],
  ])("enriches the references from resolved_skills as %s", (_, resolved) => {
    const set = readSkillSet({
      id: "s",
      skills: [ref("a", { name: "old", description: "old text" }), ref("b")],
      resolved_skills: resolved,
    });
    expect(set?.skills[0]).toEqual({
      room_id: "a",
      pin: null,
      required: true,
      name: "Alpha",
      exists: false,
      active_version: 3,
    });
    if (Array.isArray(resolved))
      expect(set?.skills[1]).toMatchObject({ status: "draft", latest_version: null });
  });

  it.each([
    ["not an object", "set"],
    ["no id anywhere", { name: "x" }],
  ])("gives nothing for %s", (_, raw) => {
    expect(readSkillSet(raw)).toBeNull();
  });

  it("reads the id of a create answer from the set, else from meta", () => {
    expect([
      skillSetIdOf({ id: "a" }),
      skillSetIdOf({ meta: { id: "b" } }),
      skillSetIdOf(1),
    ]).toEqual(["a", "b", null]);
  });
});

describe("readSkillSetRevision and readSkillSetAgent", () => {
  it.each([
    [
      "a room log entry",
      { sender: "nw-alice", at_ms: 5, payload: { revision: 3, skills: [{ room_id: "a" }] } },
      { revision: 3, skills: [ref("a")], changed_by: "nw-alice", timestamp_ms: 5 },
    ],
    [
      "a plain record",
      { revision: 2, skills: [], changed_by: "x" },
      { revision: 2, skills: [], changed_by: "x" },
    ],
    ["a revision that is no number", { payload: { revision: "3" }, revision: 3 }, null],
  ])("%s", (_, raw, expected) => {
    expect(readSkillSetRevision(raw)).toEqual(expected);
  });

  it.each([
    ["a bare id", "nw-atlas", { agent_id: "nw-atlas" }],
    ["an object", { agent_id: "a", position: 1, attached_by: 7 }, { agent_id: "a", position: 1 }],
    ["an object without an id", { position: 1 }, null],
  ])("an attached agent from %s", (_, raw, expected) => {
    expect(readSkillSetAgent(raw)).toEqual(expected);
  });
});

describe("handles", () => {
  it.each([
    ["@Caps ", "caps", null],
    ["", "", null],
    ["@HERE", "here", "@here is reserved"],
    ["here", "here", "@here is reserved"],
    ["a".repeat(64), "a".repeat(64), null],
    ["a".repeat(65), "a".repeat(65), "A handle is at most 64 characters"],
    ["-lead", "-lead", "A handle uses letters, digits, - and _, and starts with a letter or digit"],
    [
      "re.view",
      "re.view",
      "A handle uses letters, digits, - and _, and starts with a letter or digit",
    ],
    ["code_review-2", "code_review-2", null],
  ])("%j normalises to %j with problem %j", (typed, normal, problem) => {
    expect(normaliseHandle(typed)).toBe(normal);
    expect(handleProblem(typed)).toBe(problem);
  });
});

const draftOf = (skills: SkillRef[], status: SkillSetDraft["status"] = "draft", handle = "") => ({
  name: "Set",
  description: "",
  handle,
  status,
  skills,
});

describe("validateSkillSet", () => {
  const none = () => undefined;
  it.each([
    ["a clean draft", draftOf([ref("a"), ref("b")]), none, []],
    [
      "three copies of one skill",
      draftOf([ref("a", { name: "Alpha" }), ref("b"), ref("a", { name: "Alpha" }), ref("a")]),
      none,
      ['"Alpha" is listed twice', '"a" is listed twice'],
    ],
    ["32 references", draftOf(Array.from({ length: 32 }, (_, i) => ref(`s${i}`))), none, []],
    [
      "33 references",
      draftOf(Array.from({ length: 33 }, (_, i) => ref(`s${i}`))),
      none,
      ["A set holds at most 32 skills"],
    ],
    [
      "a published set with a draft skill and one without a status",
      draftOf([ref("a", { name: "Alpha" }), ref("b")], "published"),
      (id: string) => (id === "a" ? "draft" : undefined),
      ['"Alpha" is draft; a published set needs published skills'],
    ],
    ["a draft set with a draft skill", draftOf([ref("a", { status: "draft" })]), none, []],
    [
      "the handle first",
      draftOf([ref("a"), ref("a")], "draft", "@here"),
      none,
      ["@here is reserved", '"a" is listed twice'],
    ],
  ])("%s", (_, draft, statusOf, problems) => {
    expect(validateSkillSet(draft, statusOf)).toEqual(problems);
  });
});

const saved: SkillSet = {
  id: "set",
  name: "Reviewer",
  description: "",
  handle: "reviewer",
  status: "published",
  revision: 3,
  skills: [ref("a"), ref("b", { pin: 2 })],
};

describe("dirtiness and changes", () => {
  it("treats a handle typed as @Reviewer like the saved reviewer: clean, no changes", () => {
    const draft = { ...skillSetDraft(saved), handle: " @Reviewer" };
    expect([isSkillSetDirty(saved, draft), countSkillSetChanges(saved, draft)]).toEqual([false, 0]);
  });

  it.each([
    ["a new name", { name: "Reviewers" }, 1],
    ["a cleared handle", { handle: "" }, 1],
    ["a new status and description", { status: "draft", description: "x" }, 2],
    [
      "one skill made optional",
      { skills: [ref("a", { required: false }), ref("b", { pin: 2 })] },
      1,
    ],
    ["the skills swapped", { skills: [ref("b", { pin: 2 }), ref("a")] }, 1],
  ] as const)("counts %s", (_, change, count) => {
    const draft = { ...skillSetDraft(saved), ...change } as SkillSetDraft;
    expect([isSkillSetDirty(saved, draft), countSkillSetChanges(saved, draft)]).toEqual([
      true,
      count,
    ]);
  });

  it("lists added, changed and removed references, then one reorder", () => {
    expect(
      diffSkillRefs(
        [ref("a"), ref("b"), ref("c", { pin: 1 }), ref("d")],
        [ref("c"), ref("a", { required: false, pin: 4 }), ref("e"), ref("b")],
      ),
    ).toEqual([
      { kind: "latest", roomId: "c" },
      { kind: "demand", roomId: "a" },
      { kind: "pinned", roomId: "a" },
      { kind: "added", roomId: "e" },
      { kind: "removed", roomId: "d" },
      { kind: "reordered" },
    ]);
  });
});

describe("describeRevision", () => {
  const nameOf = (id: string) => id.toUpperCase();
  it.each([
    ["the first revision of one", null, [ref("a")], "Created with 1 skill"],
    ["the first revision of two", undefined, [ref("a"), ref("b")], "Created with 2 skills"],
    [
      "no change to the skills",
      [ref("a")],
      [ref("a")],
      "Changed the name, handle, description or status",
    ],
    ["one change", [ref("a")], [ref("a"), ref("b")], "Added \u201cB\u201d"],
    [
      "two changes",
      [ref("a"), ref("b")],
      [ref("a", { pin: 1 }), ref("b", { required: false })],
      "Pinned \u201cA\u201d; Made \u201cB\u201d load when needed",
    ],
    [
      "five changes",
      [ref("a"), ref("b"), ref("c", { pin: 2 })],
      [ref("b", { required: false }), ref("c"), ref("d"), ref("e")],
      "Made \u201cB\u201d load when needed; Made \u201cC\u201d follow the latest version; 3 more",
    ],
  ])("%s", (_, before, after, text) => {
    expect(describeRevision(before, after, nameOf)).toBe(text);
  });
});

describe("small helpers", () => {
  it.each([
    [0, 2, ["b", "c", "a"]],
    [2, 0, ["c", "a", "b"]],
    [1, 1, ["a", "b", "c"]],
    [-1, 0, ["a", "b", "c"]],
    [0, 3, ["a", "b", "c"]],
  ])("moveItem from %i to %i", (from, to, expected) => {
    const list = ["a", "b", "c"];
    expect(moveItem(list, from, to)).toEqual(expected);
    expect(list).toEqual(["a", "b", "c"]);
  });

  it.each([
    ["", ""],
    ["sha256:0931e2396332cce3", "0931e239"],
    ["abc", "abc"],
  ])("shortHash(%j) is %j", (hash, short) => {
    expect(shortHash(hash)).toBe(short);
  });
});
