import { describe, expect, it } from "vitest";
import type { RoomListEntry, Schedule } from "../core/dashboardRules";
import {
  sameAgent,
  sameSchedule,
  sameTemplate,
  sameWork,
  sortWorks,
  WORKS_PAGE,
  workStatusText,
  worksPaging,
} from "./worksRules";

const step = (status: string, description = "Step") => ({ id: status, status, description });

function work(id: string, kind: Record<string, unknown>, at?: number): RoomListEntry {
  return {
    room_id: id,
    name: id,
    kind: { type: "steps", ...kind },
    muted: false,
    is_member: false,
    unread_count: 0,
    thread_unread_count: 0,
    ...(at !== undefined ? { last_activity_at: at } : {}),
  };
}

describe("sortWorks", () => {
  const groups = sortWorks([
    work("running", { status: "active", steps: [step("in_progress")] }, 900),
    work("template-verified", { is_template: true, steps: [step("verified")] }, 800),
    work("queued-complete", { queued: true, status: "complete" }, 100),
    work("queued", { queued: true, steps: [step("pending")] }, 700),
    work("archived", { status: "archived", steps: [step("verified")] }, 600),
    work("done-no-time", { steps: [step("verified"), step("skipped")] }),
    work("done-late", { status: "complete" }, 500),
    work("empty", {}, 400),
  ]);
  const ids = (list: RoomListEntry[]) => list.map((r) => r.room_id);

  it("sorts templates, done (newest first, missing time last), queued and active; archived nowhere", () => {
    expect(ids(groups.templates)).toEqual(["template-verified"]);
    expect(ids(groups.done)).toEqual(["done-late", "queued-complete", "done-no-time"]);
    expect(ids(groups.queued)).toEqual(["queued"]);
    expect(ids(groups.active)).toEqual(["running", "empty"]);
  });
});

describe("worksPaging", () => {
  it("pages 120 rows by 50 and resets to 50", () => {
    expect(worksPaging(120, WORKS_PAGE)).toEqual({ shown: 50, hidden: 70, more: 50 });
    expect(worksPaging(120, WORKS_PAGE * 2)).toEqual({ shown: 100, hidden: 20, more: 20 });
    expect(worksPaging(120, WORKS_PAGE * 3)).toEqual({ shown: 120, hidden: 0, more: 0 });
    expect(worksPaging(3, WORKS_PAGE)).toEqual({ shown: 3, hidden: 0, more: 0 });
  });
});

describe("workStatusText", () => {
  it.each([
    ["queued", { queued: true, steps: [step("awaiting_verification")] }, "Queued"],
    [
      "a step in review and one in progress",
      { steps: [step("in_progress", "Build"), step("awaiting_verification")] },
      "needs review",
    ],
    [
      "the running step's first line",
      { steps: [step("in_progress", "Build it\nmore")] },
      "Build it",
    ],
    ["nothing running", { steps: [step("pending")] }, null],
    ["no steps", {}, null],
  ])("%s", (_name, kind, text) => {
    expect(workStatusText(kind as never)?.text ?? null).toBe(text);
  });
});

describe("row equality", () => {
  const s1 = step("pending", "One");
  const base = work("w", { status: "active", owner: "a", steps: [s1] }, 10);
  it.each([
    [
      "the same fields, new objects",
      work("w", { status: "active", owner: "a", steps: [{ ...s1 }] }, 10),
      true,
    ],
    [
      "a step's status changed",
      work("w", { status: "active", owner: "a", steps: [step("verified", "One")] }, 10),
      false,
    ],
    ["a step added", work("w", { status: "active", owner: "a", steps: [s1, s1] }, 10), false],
    ["new activity", work("w", { status: "active", owner: "a", steps: [s1] }, 11), false],
    ["another owner", work("w", { status: "active", owner: "b", steps: [s1] }, 10), false],
  ])("sameWork: %s", (_name, other, same) => {
    expect(sameWork(base, other)).toBe(same);
  });

  it("sameTemplate ignores activity but not the name", () => {
    expect(sameTemplate(base, { ...base, last_activity_at: 99 })).toBe(true);
    expect(sameTemplate(base, { ...base, name: "x" })).toBe(false);
  });

  it("sameSchedule and sameAgent compare the drawn fields", () => {
    const s: Schedule = {
      room_id: "r",
      name: "n",
      target_agent: "a",
      command: "c",
      schedule_type: "interval",
      schedule_value: "1h",
      enabled: false,
    };
    expect(sameSchedule(s, { ...s, command: "other" })).toBe(true);
    expect(sameSchedule(s, { ...s, enabled: true })).toBe(false);
    expect(sameSchedule(s, { ...s, next_run_ms: 5 })).toBe(false);
    const agent = { agent_id: "a", name: "Atlas", agent_type: "bot" };
    expect(sameAgent(undefined, null)).toBe(true);
    expect(sameAgent(agent, undefined)).toBe(false);
    expect(sameAgent(agent, { ...agent })).toBe(true);
    expect(sameAgent(agent, { ...agent, name: "Other" })).toBe(false);
  });
});
