import { describe, expect, it } from "vitest";
import {
  isStepDone,
  isWorkComplete,
  isWorkQueued,
  progressArc,
  stepDetails,
  stepLook,
  stepStatusLabel,
  stepTitle,
  visibleWorks,
  workProgress,
  workProgressLabel,
  workProgressOf,
  workStatusLook,
} from "./workRules";

describe("step status", () => {
  it.each([
    ["pending", "Not started", "pending", false],
    ["in_progress", "In progress", "active", false],
    ["awaiting_verification", "In review", "active", false],
    ["needs_revision", "Needs changes", "revise", false],
    [{ needs_revision: { feedback: "add tests" } }, "Needs changes", "revise", false],
    [undefined, "Needs changes", "revise", false],
    [null, "Needs changes", "revise", false],
    ["verified", "Done", "done", true],
    ["skipped", "Skipped", "skipped", true],
    ["timed_out", "Timed out", "blocked", false],
    ["paused_by_ops", "paused_by_ops", "pending", false],
    ["toString", "toString", "pending", false],
  ])("%j reads %j, looks %j, done %j", (status, label, look, done) => {
    expect(stepStatusLabel(status)).toBe(label);
    expect(stepLook(status)).toBe(look);
    expect(isStepDone(status)).toBe(done);
  });
});

describe("progress and completion", () => {
  const steps = (...statuses: unknown[]) => statuses.map((status, i) => ({ id: `s${i}`, status }));

  it.each([
    [undefined, 0, 0],
    [[], 0, 0],
    [steps("verified", "skipped", "timed_out", "pending"), 2, 4],
    ["not a list", 0, 0],
  ])("workProgress(%j) is %i of %i", (list, done, total) => {
    expect(workProgress(list)).toEqual({ done, total });
  });

  it.each([
    ["no status, no steps", { type: "steps" }, false],
    [
      "server says complete with 2 of 5 done",
      {
        type: "steps",
        status: "complete",
        steps: steps("verified", "verified", "pending", "pending", "pending"),
      },
      true,
    ],
    [
      "all steps done",
      { type: "steps", status: "active", steps: steps("verified", "skipped") },
      true,
    ],
    ["a step timed out", { type: "steps", steps: steps("verified", "timed_out") }, false],
    ["missing kind", undefined, false],
  ])("isWorkComplete: %s", (_, kind, expected) => {
    expect(isWorkComplete(kind as never)).toBe(expected);
  });

  it.each([
    ["queued", { type: "steps", queued: true }, true],
    ["queued and complete", { type: "steps", queued: true, status: "complete" }, false],
    ["queued template", { type: "steps", queued: true, is_template: true }, false],
    ["queued as a string", { type: "steps", queued: "true" }, false],
  ])("isWorkQueued: %s", (_, kind, expected) => {
    expect(isWorkQueued(kind as never)).toBe(expected);
  });

  it("gives no progress for templates, other kinds and Works without steps", () => {
    expect(
      workProgressOf({ type: "steps", is_template: true, steps: steps("pending") }),
    ).toBeUndefined();
    expect(workProgressOf({ type: "task", steps: steps("pending") })).toBeUndefined();
    expect(workProgressOf({ type: "steps", steps: [] })).toBeUndefined();
    expect(
      workProgressOf({
        type: "steps",
        steps: steps("verified", "awaiting_verification", "pending"),
      }),
    ).toEqual({
      done: 1,
      total: 3,
      complete: false,
      needsReview: true,
    });
  });

  it.each([
    [
      { done: 2, total: 3, complete: false, needsReview: true },
      "Steps, 2 of 3 done, a step needs review",
    ],
    [{ done: 3, total: 3, complete: true, needsReview: true }, "Steps, 3 of 3 done, complete"],
    [{ done: 0, total: 4, complete: false, needsReview: false }, "Steps, 0 of 4 done"],
  ])("workProgressLabel(%j) = %j", (progress, label) => {
    expect(workProgressLabel(progress)).toBe(label);
  });
});

describe("step text", () => {
  it.each([
    ["  Draft the plan  \n  with details  ", "Draft the plan", "with details"],
    ["One line only", "One line only", ""],
    ["Title\r\nsecond\nthird", "Title", "second\nthird"],
    [undefined, "", ""],
  ])("%j → title %j, details %j", (description, title, details) => {
    expect(stepTitle(description)).toBe(title);
    expect(stepDetails(description)).toBe(details);
  });
});

describe("lists and glyphs", () => {
  it("lists joined Works that are neither templates nor archived, in order", () => {
    const rooms = [
      { room_id: "a", kind: { type: "steps" } },
      { room_id: "b", kind: { type: "steps", is_template: true } },
      { room_id: "c", kind: { type: "steps", status: "archived" } },
      { room_id: "d", kind: { type: "steps" }, is_member: false },
      { room_id: "e", kind: { type: "task" } },
      { room_id: "f", kind: { type: "steps", status: "complete" } },
    ];
    expect(visibleWorks(rooms).map((r) => r.room_id)).toEqual(["a", "f"]);
  });

  it.each([
    ["active", 0, 3, "active"],
    [undefined, 1, 3, "active"],
    [undefined, 0, 0, "pending"],
    ["complete", 0, 0, "complete"],
    [undefined, 3, 3, "complete"],
  ])("workStatusLook(%j, %i, %i) = %j", (status, done, total, look) => {
    expect(workStatusLook(status, done, total)).toBe(look);
  });

  it("draws the arc as the done share of the circle", () => {
    const full = 2 * Math.PI * 19;
    expect(progressArc(0, 0, 19)).toEqual({ length: full, offset: full });
    expect(progressArc(1, 4, 19).offset).toBeCloseTo(full * 0.75);
    expect(progressArc(4, 4, 19).offset).toBeCloseTo(0);
  });
});
