import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  AUTO_AGENT_DISMISSED_KEY,
  autoAgentState,
  errorSentence,
  isAutoAgentDismissed,
  readAutoAgentDismissals,
  writeAutoAgentDismissal,
} from "./autoAgentRules";

beforeEach(() => localStorage.clear());

describe("autoAgentState", () => {
  it.each([
    [{ auto_agent: { status: "needs_email_verification" } }, "email"],
    [{ auto_agent: { status: "pending" }, can_manage: true }, "pending"],
    [{ auto_agent: { status: "pending" } }, "pending"],
    [{ auto_agent: { status: "pending" }, can_manage: false }, "waiting"],
    [{ auto_agent: { status: "failed", error: "x" }, can_manage: false }, "failed"],
    [{ auto_agent: { status: "ready" } }, null],
    [{ auto_agent: null }, null],
    [{}, null],
    [null, null],
  ])("%j is %s", (overview, state) => {
    expect(autoAgentState(overview)).toBe(state);
  });
});

describe("errorSentence", () => {
  it.each([
    ["  quota reached ", "quota reached. "],
    ["No seats left.", "No seats left. "],
    ["Really?", "Really? "],
    ["Stop!", "Stop! "],
    ["   ", ""],
    [undefined, ""],
    [42, ""],
  ])("%j reads %j", (error, sentence) => {
    expect(errorSentence(error)).toBe(sentence);
  });
});

describe("dismissals", () => {
  const DAY = 86_400_000;

  it.each([
    ["nothing stored", null],
    ["not JSON", "{oops"],
    ["a list", "[1,2]"],
    ["a number", "7"],
  ])("read as empty from %s", (_name, raw) => {
    if (raw !== null) localStorage.setItem(AUTO_AGENT_DISMISSED_KEY, raw);
    expect(readAutoAgentDismissals()).toEqual({});
  });

  it("keep only entries with a text key and a finite time", () => {
    localStorage.setItem(
      AUTO_AGENT_DISMISSED_KEY,
      JSON.stringify({
        a: { key: "email", at_ms: 5 },
        b: { key: 3, at_ms: 5 },
        c: { key: "failed", at_ms: "5" },
        d: null,
      }),
    );
    expect(readAutoAgentDismissals()).toEqual({ a: { key: "email", at_ms: 5 } });
  });

  it("cover the same state for under 24 hours, never a future time", () => {
    const map = { sp1: { key: "waiting", at_ms: 1000 } };
    expect(isAutoAgentDismissed(map, "sp1", "waiting", 1000 + DAY - 1)).toBe(true);
    expect(isAutoAgentDismissed(map, "sp1", "waiting", 1000 + DAY)).toBe(false);
    expect(isAutoAgentDismissed(map, "sp1", "failed", 2000)).toBe(false);
    expect(isAutoAgentDismissed(map, "sp2", "waiting", 2000)).toBe(false);
    expect(isAutoAgentDismissed(map, "sp1", "waiting", 999)).toBe(false);
  });

  it("are written per space, keeping the others", () => {
    writeAutoAgentDismissal("sp1", "email", 10);
    writeAutoAgentDismissal("sp2", "failed", 20);
    expect(readAutoAgentDismissals()).toEqual({
      sp1: { key: "email", at_ms: 10 },
      sp2: { key: "failed", at_ms: 20 },
    });
  });

  it("still answer the new map when storage refuses", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(writeAutoAgentDismissal("sp1", "email", 10)).toEqual({
      sp1: { key: "email", at_ms: 10 },
    });
  });
});
