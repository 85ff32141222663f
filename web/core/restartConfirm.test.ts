import { describe, expect, it } from "vitest";
import { restartReasonLine, restartReasonOf, withConfirmRestart } from "./restartConfirm";

describe("restartReasonOf", () => {
  it.each([
    [{ code: "restart_required", reason: "the model changed. " }, "the model changed"],
    [{ code: "restart_required", reason: "  budget raised...  " }, "budget raised"],
    [{ code: "restart_required", reason: "   ", error: "Restart needed." }, "Restart needed"],
    [{ code: "restart_required", error: "" }, "a setting changed"],
    [{ code: "restart_required" }, "a setting changed"],
    [{ code: "restart_required", reason: " . . " }, "a setting changed"],
    [{ code: "conflict", reason: "x" }, null],
    [{ error: "restart_required" }, null],
    [["restart_required"], null],
    [null, null],
  ])("%j → %j", (body, reason) => {
    expect(restartReasonOf(body)).toBe(reason);
  });
});

describe("restartReasonLine", () => {
  it.each([
    ["the model changed", "Why: The model changed."],
    ["a setting changed", "Why: A setting changed."],
    ["Budget", "Why: Budget."],
  ])("%j → %j", (reason, line) => {
    expect(restartReasonLine(reason)).toBe(line);
  });
});

describe("withConfirmRestart", () => {
  it.each([
    ["/api/managed/agents/7", "/api/managed/agents/7?confirm_restart=true"],
    ["/api/managed/agents/7?tab=model", "/api/managed/agents/7?tab=model&confirm_restart=true"],
    ["https://app.example.org/api/x?", "https://app.example.org/api/x?&confirm_restart=true"],
  ])("%j → %j", (url, expected) => {
    expect(withConfirmRestart(url)).toBe(expected);
  });
});
