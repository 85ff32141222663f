import { describe, expect, it } from "vitest";
import type { Reviewer, Step } from "../core/stepRecords";
import {
  evidenceLink,
  groupParallelSteps,
  isStepVerifier,
  parallelSummary,
  readWorkRoom,
  roomRecordOf,
  stepActions,
  stepEvidence,
  stepReviewer,
  stepWaitsAfter,
  withStepUpdate,
  withWorkUpdate,
} from "./workStepsRules";

const step = (id: string, extra: Partial<Step> = {}): Step => ({ id, description: id, ...extra });

describe("reviewers", () => {
  const bruno: Reviewer = { agent: { reviewer: "bruno" } };
  it.each<[string, Step["verifier"], Reviewer | undefined, string | null, object | string | null]>([
    ["no verifier", undefined, undefined, null, null],
    ["verifier none", "none", bruno, null, null],
    ["default without a default verifier: the owner", "default", undefined, "alice", "alice"],
    ["default with a default verifier", "default", bruno, "bruno", "bruno"],
    ["default verifier the owner", "default", "owner", "alice", "alice"],
    ["a custom agent", { custom: { agent: { reviewer: "chen" } } }, bruno, "chen", "chen"],
    ["a custom owner", { custom: "owner" }, bruno, "alice", "alice"],
    ["automated", { custom: { automated: { check: "ci" } } }, undefined, null, "automated"],
    ["an unreadable reviewer", { custom: "bruno" } as never, undefined, null, null],
  ])("%s", (_name, verifier, defaultVerifier, verifierReader, named) => {
    const s = step("s1", { verifier });
    const reviewer = stepReviewer(s, "alice", defaultVerifier);
    expect(reviewer === null || reviewer === "automated" ? reviewer : reviewer.agentId).toBe(named);
    for (const reader of ["alice", "bruno", "chen"]) {
      expect(isStepVerifier(s, "alice", defaultVerifier, reader)).toBe(reader === verifierReader);
    }
    expect(isStepVerifier(s, "alice", defaultVerifier, null)).toBe(false);
  });

  it("names nobody for the owner's review of a Work without an owner", () => {
    expect(stepReviewer(step("s1", { verifier: "default" }), undefined, undefined)).toBeNull();
    expect(isStepVerifier(step("s1", { verifier: "default" }), undefined, undefined, "")).toBe(
      false,
    );
  });
});

describe("step actions", () => {
  const work = { owner: "alice", defaultVerifier: undefined };
  it.each<[Step["status"], string, boolean, boolean]>([
    ["awaiting_verification", "alice", true, false],
    ["awaiting_verification", "bruno", false, false],
    ["pending", "alice", false, true],
    ["in_progress", "alice", false, true],
    ["pending", "bruno", false, false],
    [{ needs_revision: { feedback: "more" } }, "alice", false, false],
    ["verified", "alice", false, false],
    ["skipped", "alice", false, false],
    ["timed_out", "alice", false, false],
  ])("%j for %s: review %j, skip %j", (status, reader, review, skip) => {
    expect(stepActions(step("s1", { status, verifier: "default" }), work, reader)).toEqual({
      review,
      skip,
    });
  });
});

describe("stepWaitsAfter", () => {
  const steps = [
    step("a"),
    step("b", { depends_on: ["a"] }),
    step("c"),
    step("d", { depends_on: ["a", "c"] }),
    step("e", { depends_on: ["c", "a", "b"] }),
    step("f", { depends_on: ["ghost"] }),
    step("g", { depends_on: ["ghost", "c"] }),
  ];
  const byId = (id: string) => steps.find((s) => s.id === id)!;
  it.each<[string, string[], boolean, string | null]>([
    ["a", [], false, null],
    ["b", [], true, null],
    ["d", [], true, "After steps 1 and 3"],
    ["e", [], true, "After steps 1, 2 and 3"],
    ["e", ["b"], true, "After steps 1 and 3"],
    ["d", ["a"], true, null],
    ["e", ["a", "b"], true, "After step 3"],
    ["d", ["a", "c"], false, null],
    ["b", ["a"], false, null],
    ["f", [], true, null],
    ["g", [], true, "After step 3"],
  ])("%s with %j done: blocked %j, %j", (id, done, blocked, text) => {
    const wait = stepWaitsAfter(byId(id), steps, new Set(done));
    expect({ blocked: wait.blocked, text: wait.text }).toEqual({ blocked, text });
    expect(wait.numbers.length > 0).toBe(text !== null);
  });
});

describe("groupParallelSteps", () => {
  const ids = (groups: Step[][]) => groups.map((g) => g.map((s) => s.id));
  it.each<[string, Step[], string[][]]>([
    [
      "three on step 1 form one block",
      [
        step("1"),
        step("2", { depends_on: ["1"] }),
        step("3", { depends_on: ["1"] }),
        step("4", { depends_on: ["1"] }),
      ],
      [["1"], ["2", "3", "4"]],
    ],
    [
      "an independent step splits the block",
      [step("1"), step("2", { depends_on: ["1"] }), step("x"), step("3", { depends_on: ["1"] })],
      [["1"], ["2"], ["x"], ["3"]],
    ],
    [
      "steps without dependencies stay alone",
      [step("1"), step("2"), step("3")],
      [["1"], ["2"], ["3"]],
    ],
    [
      "the same set in another order joins",
      [
        step("1"),
        step("2"),
        step("3", { depends_on: ["1", "2"] }),
        step("4", { depends_on: ["2", "1"] }),
      ],
      [["1"], ["2"], ["3", "4"]],
    ],
    [
      "a chain does not",
      [step("1"), step("2", { depends_on: ["1"] }), step("3", { depends_on: ["2"] })],
      [["1"], ["2"], ["3"]],
    ],
    [
      "a step that another member depends on does not join",
      [
        step("1"),
        step("2", { depends_on: ["1"] }),
        step("3", { depends_on: ["1"] }),
        step("4", { depends_on: ["1", "3"] }),
      ],
      [["1"], ["2", "3"], ["4"]],
    ],
  ])("%s", (_name, steps, expected) => {
    expect(ids(groupParallelSteps(steps))).toEqual(expected);
  });

  it("sums a block's running and done steps for its mark", () => {
    const group = [
      step("2", { status: "in_progress" }),
      step("3", { status: "verified" }),
      step("4"),
    ];
    expect(parallelSummary(group)).toEqual({ running: 1, done: 1, tone: "accent" });
    expect(parallelSummary([step("2"), step("3")]).tone).toBe("tertiary");
    expect(parallelSummary([step("2", { status: "skipped" })]).tone).toBe("good");
  });
});

describe("evidence", () => {
  it.each([
    [{ room_id: "thread.release-train.42", index: 3, by: "atlas" }, "release-train", 42, true],
    [{ room_id: "thread.dm.a.b.7", index: 1, by: "atlas" }, "dm.a.b", 7, true],
    [{ room_id: "release-train", index: 2, by: "bruno" }, "release-train", 2, false],
  ])("%j opens %s at %i", (ref, room, index, thread) => {
    expect(evidenceLink(ref)).toEqual({ room, index, by: ref.by, thread });
  });

  it("reads a list or a single object and drops malformed items", () => {
    const ok = { room_id: "r", index: 1, by: "x" };
    expect(
      stepEvidence(step("s", { evidence: [ok, { room_id: "", index: 1 }, null] as never })),
    ).toEqual([ok]);
    expect(stepEvidence(step("s", { evidence: ok as never }))).toEqual([ok]);
    expect(stepEvidence(step("s", { evidence: null as never }))).toEqual([]);
  });
});

describe("live updates of the held room", () => {
  const room = readWorkRoom({
    name: "Ship",
    kind: { type: "steps", owner: "alice", steps: [step("s1"), step("s2"), { bad: 1 }] },
  });

  it("reads the room defensively, with its meta over the answer", () => {
    expect(
      roomRecordOf({ name: "a", is_member: true, meta: { is_member: false, id: "w" } }),
    ).toEqual({
      name: "a",
      is_member: false,
      id: "w",
      meta: { is_member: false, id: "w" },
    });
    expect(roomRecordOf("x")).toEqual({});
    expect(room.kind.steps!.map((s) => s.id)).toEqual(["s1", "s2"]);
    expect(readWorkRoom(null)).toEqual({
      name: "",
      kind: { type: "steps", steps: [], owner: undefined },
    });
  });

  it("replaces the step of a steps update, and nothing for an unknown step", () => {
    const next = withStepUpdate(room, "s2", step("s2", { status: "verified" }));
    expect(next.kind.steps!.map((s) => s.status)).toEqual([undefined, "verified"]);
    expect(withStepUpdate(room, "s9", step("s9"))).toBe(room);
    const empty = readWorkRoom({ kind: { type: "steps" } });
    expect(withStepUpdate(empty, "s1", step("s1"))).toBe(empty);
  });

  it("takes a Work update's kind whole, and keeps the name when the update has none", () => {
    const next = withWorkUpdate(room, { kind: { type: "steps", steps: [step("s3")] } });
    expect(next).toEqual({
      name: "Ship",
      kind: { type: "steps", steps: [step("s3")], owner: undefined },
    });
    expect(withWorkUpdate(room, { name: "Ship it", kind: { type: "steps" } }).name).toBe("Ship it");
    expect(withWorkUpdate(room, { kind: null })).toBe(room);
  });
});
