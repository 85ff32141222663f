import { afterEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { appFetch } from "./appFetch";
import { RestartDeclinedError, setRestartAsker, withRestartConfirm } from "./restartConfirm";
import { SESSION_TOKEN_KEY } from "./sessionToken";
import { setClientEnvironment } from "./clientEnvironment";

const control = useLocalService();
let unregister: (() => void) | null = null;
afterEach(() => unregister?.());

const refusal = {
  error: "Agent is running",
  code: "restart_required",
  reason: "the model changed. ",
};

async function prepare(answers: { status: number; body: unknown }[]) {
  const who = await control.signIn();
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  await control.script(...answers.map((a) => ({ path: "/api/managed/agents/*", ...a })));
  await control.clearRequests();
}

const patch = (url: string) =>
  withRestartConfirm(url, (u) =>
    appFetch(u, {
      method: "PATCH",
      headers: { "Content-Type": "application/json" },
      body: '{"model":"m2"}',
    }),
  );

describe("withRestartConfirm", () => {
  it.each([
    ["/api/managed/agents/a1", "confirm_restart=true"],
    ["/api/managed/agents/a1?tab=model", "tab=model&confirm_restart=true"],
  ])("asks on 409 restart_required and repeats %s with %s", async (url, query) => {
    await prepare([
      { status: 409, body: refusal },
      { status: 200, body: { saved: true } },
    ]);
    const asker = vi.fn(async () => true);
    unregister = setRestartAsker(asker);
    const res = await patch(url);
    expect(await res.json()).toEqual({ saved: true });
    expect(asker.mock.calls).toEqual([["the model changed"]]);
    const calls = await control.requests({ path: "/api/managed/agents/a1" });
    expect(calls.map((c) => [c.method, c.rawQuery, c.body])).toEqual([
      ["PATCH", url.includes("?") ? "tab=model" : "", { model: "m2" }],
      ["PATCH", query, { model: "m2" }],
    ]);
  });

  it("raises RestartDeclinedError when the member declines, without a second request", async () => {
    await prepare([{ status: 409, body: refusal }]);
    unregister = setRestartAsker(async () => false);
    const error = await patch("/api/managed/agents/a1").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RestartDeclinedError);
    expect((error as Error).name).toBe("RestartDeclinedError");
    expect((error as Error).message).toBe(
      "Not saved. The agent keeps working on its current settings.",
    );
    expect(await control.requests({ path: "/api/managed/agents/a1" })).toHaveLength(1);
  });

  it.each([
    ["another 409", { status: 409, body: { error: "Name taken", code: "conflict" } }, true],
    ["a 409 that is not JSON", { status: 409, body: "busy" }, true],
    ["no asker registered", { status: 409, body: refusal }, false],
  ])("passes %s through unchanged", async (_name, answer, withAsker) => {
    await prepare([answer]);
    const asker = vi.fn(async () => true);
    if (withAsker) unregister = setRestartAsker(asker);
    const res = await patch("/api/managed/agents/a1");
    expect(res.status).toBe(409);
    expect(asker).not.toHaveBeenCalled();
    expect(await control.requests({ path: "/api/managed/agents/a1" })).toHaveLength(1);
  });

  it("asks one prompt at a time", async () => {
    await prepare([
      { status: 409, body: refusal },
      { status: 409, body: { ...refusal, reason: "budget raised" } },
      { status: 200, body: {} },
      { status: 200, body: {} },
    ]);
    const open: string[] = [];
    const answered: ((yes: boolean) => void)[] = [];
    unregister = setRestartAsker(
      (reason) =>
        new Promise((done) => {
          open.push(reason);
          answered.push(done);
        }),
    );
    const first = patch("/api/managed/agents/a1");
    const second = patch("/api/managed/agents/a2");
    await vi.waitFor(() => expect(open).toHaveLength(1));
    await new Promise((done) => setTimeout(done, 50));
    expect(open).toHaveLength(1);
    answered[0]!(true);
    await vi.waitFor(() => expect(open).toHaveLength(2));
    answered[1]!(true);
    expect((await first).status).toBe(200);
    expect((await second).status).toBe(200);
  });
});
