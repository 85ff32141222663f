import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../core/apiError";
import { EngineClient } from "../core/engineClient";
import { promoteWork, skipStep, startWork, verifyStep } from "./workSteps";

let sent: { url: string; method: string; body: unknown }[];
let answer: { status: number; body?: unknown };
const onError = vi.fn();

beforeEach(() => {
  sent = [];
  answer = { status: 200, body: {} };
  EngineClient.configure({ token: "et", refreshToken: null, space: "s" }, { onError });
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    sent.push({ url, method: init.method ?? "GET", body: JSON.parse(String(init.body)) });
    return new Response(JSON.stringify(answer.body), { status: answer.status });
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  EngineClient.reset();
});

describe("step calls", () => {
  it.each([
    [
      "approve",
      () => verifyStep("nw", "work/1", "step 2", "approve"),
      "/v1/spaces/nw/rooms/work%2F1/steps/step%202/verify",
      { action: "approve" },
    ],
    [
      "reject",
      () => verifyStep("nw", "w1", "s?1", { reject: { feedback: "Add tests" } }),
      "/v1/spaces/nw/rooms/w1/steps/s%3F1/verify",
      { action: { reject: { feedback: "Add tests" } } },
    ],
    ["skip", () => skipStep("nw", "w1", "s1"), "/v1/spaces/nw/rooms/w1/steps/s1/skip", {}],
    ["start", () => startWork("n w", "w1"), "/v1/spaces/n%20w/rooms/w1/start", {}],
  ])("%s posts to its path with the ids encoded", async (_what, call, path, body) => {
    await call();
    expect(sent).toHaveLength(1);
    expect(sent[0]!.method).toBe("POST");
    expect(new URL(sent[0]!.url).pathname).toBe(path);
    expect(sent[0]!.body).toEqual(body);
  });

  it("answers the new Work's id when a template is promoted", async () => {
    answer = { status: 200, body: { id: "work-2" } };
    await expect(promoteWork("nw", "tpl-1")).resolves.toBe("work-2");
    expect(new URL(sent[0]!.url).pathname).toBe("/v1/spaces/nw/rooms/tpl-1/promote");
  });

  it("raises ApiError and toasts when the engine refuses", async () => {
    answer = { status: 403, body: { error: { code: "forbidden", message: "Not yours" } } };
    const failure = startWork("nw", "w1");
    await expect(failure).rejects.toBeInstanceOf(ApiError);
    await expect(failure).rejects.toMatchObject({ status: 403 });
    expect(onError).toHaveBeenCalledWith("Not yours");
  });
});
