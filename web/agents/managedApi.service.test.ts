import { beforeEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { answerRestarts, signInManaged } from "./testing/managedSession";
import { EngineClient } from "../core/engineClient";
import { RestartDeclinedError } from "../core/restartConfirm";
import { githubRoutesApi, ManagedError, managedApi } from "./managedApi";

const control = useLocalService();

const signIn = (email?: string) => signInManaged(control, email);

beforeEach(() => signIn());

const egress = { enabled: true, mode: "allowlist", denylist: [], approved: [] };
const route = {
  installation_id: 41822907,
  room_id: "engineering",
  repo_filter: null,
  event_filter: "pull_request",
  mention_agent_id: "nw-scout",
  enabled: true,
};

describe("managed-agent requests", () => {
  // name, call, method, path as sent, body sent, scripted answer (null: the service's own route)
  const cases: [string, () => Promise<unknown>, string, string, unknown, unknown][] = [
    [
      "createAgent",
      () =>
        managedApi.createAgent({
          name: "Forge",
          max_run_cost_usd: 3,
          repos: ["northwind-labs/engine"],
          installation_id: 41822907,
        }),
      "POST",
      "/api/managed/agents",
      {
        name: "Forge",
        max_run_cost_usd: 3,
        repos: ["northwind-labs/engine"],
        installation_id: 41822907,
      },
      { ok: true },
    ],
    [
      "checkToken",
      () => managedApi.checkToken("ghp_abc"),
      "POST",
      "/api/managed/github/token",
      { token: "ghp_abc" },
      { login: "quill", expires_ms: null, repos: [] },
    ],
    [
      "updateAgent",
      () => managedApi.updateAgent("nw/quill x", { browser: true }),
      "PATCH",
      "/api/managed/agents/nw%2Fquill%20x",
      { browser: true },
      { ok: true },
    ],
    [
      "connectGithub",
      () => managedApi.connectGithub("a b", { installation_id: 7, repos: ["o/r"] }),
      "PATCH",
      "/api/managed/agents/a%20b/github",
      { installation_id: 7, repos: ["o/r"] },
      { ok: true },
    ],
    [
      "removeAgent",
      () => managedApi.removeAgent("a?b"),
      "DELETE",
      "/api/managed/agents/a%3Fb",
      null,
      null,
    ],
    [
      "stopRun",
      () => managedApi.stopRun("run#1"),
      "POST",
      "/api/managed/runs/run%231/stop",
      null,
      { ok: true },
    ],
    [
      "setBudget",
      () => managedApi.setBudget(null),
      "PUT",
      "/api/managed/budget",
      { monthly_budget_usd: null },
      { ok: true },
    ],
    [
      "setLlmKey",
      () => managedApi.setLlmKey("sk-ant-x"),
      "PUT",
      "/api/managed/llm-key",
      { provider: "anthropic", api_key: "sk-ant-x", base_url: "https://api.anthropic.com" },
      { ok: true },
    ],
    [
      "removeLlmKey",
      () => managedApi.removeLlmKey(),
      "DELETE",
      "/api/managed/llm-key",
      null,
      { ok: true },
    ],
    [
      "setLlmKeyById",
      () => managedApi.setLlmKeyById("eu team", "gw-key-1", "https://gw.example"),
      "PUT",
      "/api/managed/llm-keys/eu%20team",
      { provider: "anthropic", api_key: "gw-key-1", base_url: "https://gw.example" },
      { ok: true },
    ],
    [
      "removeLlmKeyById",
      () => managedApi.removeLlmKeyById("a/b"),
      "DELETE",
      "/api/managed/llm-keys/a%2Fb",
      null,
      { ok: true },
    ],
    [
      "saveConnector",
      () =>
        managedApi.saveConnector("sentry", {
          upstream_url: "https://sentry.io/api/0",
          read_only: true,
          secret: "tok",
          auth_header: "authorization",
          auth_prefix: "Bearer ",
        }),
      "PUT",
      "/api/managed/connectors/sentry",
      {
        upstream_url: "https://sentry.io/api/0",
        read_only: true,
        secret: "tok",
        auth_header: "authorization",
        auth_prefix: "Bearer ",
      },
      { ok: true },
    ],
    [
      "removeConnector",
      () => managedApi.removeConnector("my db"),
      "DELETE",
      "/api/managed/connectors/my%20db",
      null,
      { ok: true },
    ],
    [
      "notionSignInAvailable",
      () => managedApi.notionSignInAvailable(),
      "GET",
      "/api/managed/connectors/notion/oauth",
      null,
      { available: true },
    ],
    [
      "notionConnectUrl",
      () => managedApi.notionConnectUrl(true),
      "POST",
      "/api/managed/connectors/notion/oauth",
      { read_only: true },
      { url: "https://notion.example/oauth" },
    ],
    [
      "earlyAccess",
      () => managedApi.earlyAccess(),
      "GET",
      "/api/managed/interest",
      null,
      { signup: null },
    ],
    [
      "requestEarlyAccess",
      () =>
        managedApi.requestEarlyAccess({
          repos: "northwind-labs",
          tasks: ["tests"],
          weekly_volume: "1-5",
          price_usd_month: null,
          note: null,
        }),
      "POST",
      "/api/managed/interest",
      {
        repos: "northwind-labs",
        tasks: ["tests"],
        weekly_volume: "1-5",
        price_usd_month: null,
        note: null,
      },
      { signup: { repos: "northwind-labs", tasks: ["tests"], weekly_volume: "1-5" } },
    ],
    ["egress", () => managedApi.egress(), "GET", "/api/managed/egress", null, egress],
    [
      "setEgress",
      () => managedApi.setEgress({ mode: "open" }),
      "PUT",
      "/api/managed/egress",
      { mode: "open" },
      egress,
    ],
    [
      "approveEgressDomain",
      () => managedApi.approveEgressDomain("pypi.org", "packages"),
      "PUT",
      "/api/managed/egress/domains/pypi.org",
      { reason: "packages" },
      egress,
    ],
    [
      "approveEgressDomain without a reason",
      () => managedApi.approveEgressDomain("a b"),
      "PUT",
      "/api/managed/egress/domains/a%20b",
      {},
      egress,
    ],
    [
      "revokeEgressDomain",
      () => managedApi.revokeEgressDomain("x/y"),
      "DELETE",
      "/api/managed/egress/domains/x%2Fy",
      null,
      egress,
    ],
    [
      "githubRoutesApi.list",
      () => githubRoutesApi.list(),
      "GET",
      "/api/github/webhook-routes",
      null,
      { routes: [] },
    ],
    [
      "githubRoutesApi.create",
      () => githubRoutesApi.create(route),
      "POST",
      "/api/github/webhook-routes",
      route,
      { route: { id: "r1", ...route } },
    ],
    [
      "githubRoutesApi.update",
      () => githubRoutesApi.update("r/1", { enabled: false }),
      "PATCH",
      "/api/github/webhook-routes/r%2F1",
      { enabled: false },
      { route: { id: "r/1", ...route, enabled: false } },
    ],
    [
      "githubRoutesApi.remove",
      () => githubRoutesApi.remove("r 1"),
      "DELETE",
      "/api/github/webhook-routes/r%201",
      null,
      null,
    ],
  ];

  it.each(cases)("%s", async (_, call, method, path, body, answer) => {
    await control.script(
      answer === null
        ? { origin: "app", method, path, status: 204 }
        : { origin: "app", method, path, status: 200, body: answer },
    );
    await call();
    const [sent, ...more] = await control.requests({
      origin: "app",
      path: `${path.split("?")[0]}*`,
    });
    expect(more).toEqual([]);
    expect([sent?.method, sent?.path, sent?.body]).toEqual([method, path, body]);
    expect(sent?.headers["content-type"]).toBe("application/json");
    expect(sent?.headers.authorization).toMatch(/^Bearer st_/);
  });

  it("reads the service's overview, the installation's repos and the install address", async () => {
    const overview = await managedApi.overview();
    expect(overview.can_manage).toBe(true);
    expect(overview.agents.map((a) => [a.agent_id, a.github_auth])).toEqual([
      ["nw-scout", "app"],
      ["nw-quill", "token"],
    ]);
    expect(overview.runs).toHaveLength(60);
    expect(overview.runs.filter((r) => r.ended_ms === null).map((r) => r.state)).toEqual([
      "running",
    ]);
    expect(overview.auto_agent).toEqual({ status: "ready" });
    expect(await managedApi.installationRepos(41822907)).toContain("northwind-labs/engine");
    expect(await managedApi.githubInstallUrl()).toBe(
      `${control.origins.app}/github/install/northwind`,
    );
    const calls = await control.requests({ origin: "app", path: "/api/managed*" });
    expect(calls.map((c) => [c.method, c.path])).toEqual([
      ["GET", "/api/managed"],
      ["GET", "/api/managed/github/installations/41822907/repos"],
      ["POST", "/api/managed/github/install"],
    ]);
  });

  it("tells a member that the settings are read-only", async () => {
    await signIn("chen@northwind.test");
    expect((await managedApi.overview()).can_manage).toBe(false);
    const refused = await managedApi.stopRun("run-0060").catch((e: unknown) => e);
    expect(refused).toMatchObject({ name: "ManagedError", status: 403 });
  });

  it("raises a 503 where the server offers no managed agents", async () => {
    await signIn("dana@harbor.test");
    const error = await managedApi.overview().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ManagedError);
    expect(error).toMatchObject({ status: 503 });
  });
});

describe("the overview in flight", () => {
  const overviews = () => control.requests({ origin: "app", method: "GET", path: "/api/managed" });

  it("is shared by callers while it is pending", async () => {
    await control.script({ origin: "app", method: "GET", path: "/api/managed", delayMs: 200 });
    const first = managedApi.overview();
    const second = managedApi.overview();
    expect(second).toBe(first);
    await Promise.all([first, second]);
    expect(await overviews()).toHaveLength(1);
    await managedApi.overview();
    expect(await overviews()).toHaveLength(2);
  });

  it("is forgotten by a managed write, so the next caller asks again", async () => {
    await control.script({ origin: "app", method: "GET", path: "/api/managed", delayMs: 200 });
    const first = managedApi.overview();
    await managedApi.track("managed_landing_view");
    const second = managedApi.overview();
    expect(second).not.toBe(first);
    await Promise.all([first, second]);
    expect(await overviews()).toHaveLength(2);
    expect(await control.managedEvents("northwind")).toEqual(["managed_landing_view"]);
  });

  it("is kept across a write of the event routes", async () => {
    await control.script(
      { origin: "app", method: "GET", path: "/api/managed", delayMs: 200 },
      { origin: "app", method: "DELETE", path: "/api/github/webhook-routes/*", status: 204 },
    );
    const first = managedApi.overview();
    await githubRoutesApi.remove("r1");
    expect(managedApi.overview()).toBe(first);
    await first;
    expect(await overviews()).toHaveLength(1);
  });

  it("is not shared with another space", async () => {
    await control.script({ origin: "app", method: "GET", path: "/api/managed", delayMs: 200 });
    const first = managedApi.overview();
    const session = EngineClient.getSession();
    EngineClient.setSession({ ...session, space: "elsewhere" });
    const second = managedApi.overview();
    EngineClient.setSession(session);
    expect(second).not.toBe(first);
    await Promise.all([first, second]);
    expect(await overviews()).toHaveLength(2);
  });
});

describe("a change to a working agent", () => {
  it("is repeated with the confirmation once the member agrees", async () => {
    const asked: string[] = [];
    answerRestarts(async (reason) => {
      asked.push(reason);
      return true;
    });
    await managedApi.updateAgent("nw-scout", { max_run_cost_usd: 8 });
    expect(asked).toEqual([
      "it is working on a task in #engineering, which restarts with the new settings",
    ]);
    const calls = await control.requests({ origin: "app", path: "/api/managed/agents/nw-scout" });
    expect(calls.map((c) => [c.rawQuery, c.status])).toEqual([
      ["", 409],
      ["confirm_restart=true", 200],
    ]);
    const scout = (await managedApi.overview()).agents.find((a) => a.agent_id === "nw-scout");
    expect(scout?.max_run_cost_usd).toBe(8);
  });

  it("raises RestartDeclinedError and saves nothing when the member declines", async () => {
    answerRestarts(async () => false);
    const error = await managedApi
      .updateAgent("nw-scout", { max_run_cost_usd: 8 })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RestartDeclinedError);
    const calls = await control.requests({ origin: "app", path: "/api/managed/agents/nw-scout" });
    expect(calls).toHaveLength(1);
    const scout = (await managedApi.overview()).agents.find((a) => a.agent_id === "nw-scout");
    expect(scout?.max_run_cost_usd).toBe(5);
  });

  it("goes straight through for an agent without a live run", async () => {
    answerRestarts(async () => {
      throw new Error("not asked");
    });
    await expect(managedApi.removeAgent("nw-quill")).resolves.toBeUndefined();
    const overview = await managedApi.overview();
    expect(overview.agents.map((a) => a.agent_id)).toEqual(["nw-scout"]);
  });
});

describe("failed answers", () => {
  it.each([
    [{ status: 500, body: {} }, 500, "Request failed (500)", false],
    [{ status: 502, text: "<html>bad gateway</html>" }, 502, "Request failed (502)", false],
    [
      { status: 400, body: { error: "Reconnect GitHub", reconnect: "true" } },
      400,
      "Reconnect GitHub",
      false,
    ],
    [
      { status: 400, body: { error: "Reconnect GitHub", reconnect: true } },
      400,
      "Reconnect GitHub",
      true,
    ],
  ])("%j raises status %s, %j, reconnect %s", async (answer, status, message, reconnect) => {
    await control.script({
      origin: "app",
      method: "PATCH",
      path: "/api/managed/agents/*",
      ...answer,
    });
    const error = await managedApi
      .connectGithub("nw-quill", { installation_id: 41822907, repos: [] })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ManagedError);
    expect(error).toMatchObject({ status, message, reconnect });
  });

  it("takes a write answered without a body, and refuses an answer that is not JSON", async () => {
    await control.script(
      { origin: "app", method: "PUT", path: "/api/managed/budget", status: 200, text: "" },
      { origin: "app", method: "GET", path: "/api/managed/egress", status: 200, text: "<html>" },
    );
    await expect(managedApi.setBudget(100)).resolves.toBeUndefined();
    await expect(managedApi.egress()).rejects.toMatchObject({
      name: "ManagedError",
      status: 200,
      message: "The server's answer could not be read",
    });
  });

  it("never fails an event or the Notion check", async () => {
    await control.script(
      { origin: "app", method: "POST", path: "/api/managed/events", status: 500 },
      { origin: "app", method: "GET", path: "/api/managed/connectors/notion/oauth", status: 500 },
    );
    await expect(managedApi.track("managed_cta_click")).resolves.toBeUndefined();
    await expect(managedApi.notionSignInAvailable()).resolves.toBe(false);
    expect(await control.managedEvents("northwind")).toEqual([]);
  });

  it("answers no Notion sign-in unless the server says exactly true", async () => {
    await control.script({
      origin: "app",
      method: "GET",
      path: "/api/managed/connectors/notion/oauth",
      status: 200,
      body: { available: "yes" },
    });
    expect(await managedApi.notionSignInAvailable()).toBe(false);
  });
});
