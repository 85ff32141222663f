import { describe, expect, it } from "vitest";
import type { ManagedOverview, ManagedRun, ModelCatalog } from "./managedRecords";
import {
  budgetPercent,
  buildConnectorBody,
  checkEarlyAccessForm,
  CONNECTOR_PRESETS,
  formatUsd,
  isAnthropicKeyFormat,
  isClassicGithubToken,
  isGithubTokenFormat,
  isValidConnectorName,
  isValidLlmKey,
  isValidLlmKeyLabel,
  isValidModelOverride,
  managedUnavailableReason,
  modelChoices,
  modelDisplayName,
  normalizeDomain,
  normalizeLlmBaseUrl,
  preferredDefaultModel,
  runBadge,
  runCostUsd,
  runModelLabel,
  tokenExpiryText,
  type ConnectorForm,
} from "./managedRules";

const DAY = 86_400_000;

describe("model names", () => {
  it.each([
    ["claude-opus-4-6", "Opus 4.6"],
    ["claude-sonnet-4", "Sonnet 4"],
    ["claude-haiku-3-5", "Haiku 3.5"],
    ["kimi-k3-1", "Kimi K3.1"],
    ["kimi-k2", "Kimi K2"],
    ["glm-5-air", "GLM-5-AIR"],
    ["tarvo-2-1", "Tarvo 2.1"],
    ["claude-opus-4-6-20260101", "claude-opus-4-6-20260101"],
    ["claude-mythic-4", "claude-mythic-4"],
    ["gpt-9", "gpt-9"],
  ])("%s reads %s", (id, shown) => {
    expect(modelDisplayName(id)).toBe(shown);
  });

  const routed: ModelCatalog = {
    models: ["kimi-k3-1", "claude-opus-4-6"],
    routing: { simple: "kimi-k3-1", complex: "claude-opus-4-6" },
  };
  const run = (model: string | undefined, escalated: boolean) =>
    ({ model, escalated }) as ManagedRun;
  it.each([
    [run(undefined, false), routed, null],
    [run("claude-opus-4-6", false), routed, "Opus 4.6"],
    [run("claude-opus-4-6", true), routed, "Kimi K3.1 → Opus 4.6"],
    [run("kimi-k3-1", true), routed, "Kimi K3.1"],
    [run("claude-opus-4-6", true), { models: [] }, "Opus 4.6"],
  ])("a run's model label %#", (r, catalog, label) => {
    expect(runModelLabel(r, catalog)).toBe(label);
  });

  it.each([
    ["", true],
    ["   ", true],
    ["my-model", true],
    ["x".repeat(100), true],
    ["x".repeat(101), false],
    ["-rm", false],
    ["model\u0007", false],
    ["mod\u007fel", false],
  ])("model override %j is valid: %s", (text, valid) => {
    expect(isValidModelOverride(text)).toBe(valid);
  });

  it("prefers the default model only where the catalog offers it", () => {
    expect(preferredDefaultModel(routed)).toBe("kimi-k3-1");
    expect(preferredDefaultModel({ models: ["glm-5"] })).toBeNull();
    expect(preferredDefaultModel(null)).toBeNull();
  });

  it.each([
    [
      { models: ["B", "C"], routing: { simple: "A", complex: "B" } },
      "Z",
      ["auto", "A", "B", "C", "Z"],
    ],
    [{ models: ["B", "C"] }, "auto", ["auto", "B", "C"]],
    [{ models: ["B", "C"] }, "C", ["auto", "B", "C"]],
    [null, "Z", ["auto", "Z"]],
    [{ models: ["auto", "B", "B"] }, undefined, ["auto", "B"]],
  ])("model choices of %j with %s", (catalog, current, choices) => {
    expect(modelChoices(catalog, current)).toEqual(choices);
  });
});

describe("runs and money", () => {
  it.each([
    [3, "$3.00"],
    [0, "$0.00"],
    [12.345, "$12.35"],
    [0.5, "$0.50"],
  ])("%s dollars read %s", (amount, text) => {
    expect(formatUsd(amount)).toBe(text);
  });

  it("turns millionths into dollars", () => {
    expect(runCostUsd({ cost_micros: 1_250_000 })).toBe(1.25);
  });

  it.each([
    [{ state: "starting" }, "Starting", "info"],
    [{ state: "running" }, "Working", "info"],
    [{ state: "stopping" }, "Stopping", "warning"],
    [{ state: "failed", end_reason: "budget" }, "Failed", "danger"],
    [
      { state: "finished", end_reason: "budget: reached the per-task budget" },
      "Hit budget",
      "warning",
    ],
    [{ state: "finished", end_reason: "pull request opened" }, "Done", "success"],
    [{ state: "finished" }, "Done", "success"],
  ] as const)("badge of %j", (run, label, tone) => {
    expect(runBadge(run)).toEqual({ label, tone });
  });

  it.each([
    [250, 200, 100],
    [50, 200, 25],
    [1, 3, 33],
    [2, 3, 67],
    [10, 0, null],
    [10, -5, null],
    [10, null, null],
  ])("%s spent of %s is %s %%", (spent, budget, pct) => {
    expect(budgetPercent(spent, budget)).toBe(pct);
  });
});

describe("API keys", () => {
  it.each([
    ["", undefined],
    ["   ", undefined],
    ["http://gateway.example", null],
    ["https://gateway.example/anthropic?team=1", null],
    ["https://gateway.example/#top", null],
    ["https://gateway.example/v1", null],
    ["https://gateway.example/v1///", null],
    ["https://user:pw@gateway.example", null],
    ["not a url", null],
    ["  https://Gateway.Example/anthropic//  ", "https://gateway.example/anthropic"],
    ["https://gateway.example/", "https://gateway.example"],
    ["https://gateway.example/v1beta", "https://gateway.example/v1beta"],
  ])("base URL %j normalises to %j", (text, result) => {
    expect(normalizeLlmBaseUrl(text)).toBe(result);
  });

  const anthropic = `sk-ant-api03-${"a".repeat(40)}`;
  it.each([
    [anthropic, undefined, true],
    [` ${anthropic} `, undefined, true],
    ["sk-ant-short", undefined, false],
    [`sk-ant-${"a".repeat(201)}`, undefined, false],
    ["gw-token-123", undefined, false],
    ["gw-token-123", "https://gateway.example", true],
    ["gw-token-123", "https://api.anthropic.com", false],
    ["short", "https://gateway.example", false],
    ["has space inside", "https://gateway.example", false],
    ["tëst-token", "https://gateway.example", false],
  ])("key %j with base %j is valid: %s", (key, base, valid) => {
    expect(isValidLlmKey(key, base)).toBe(valid);
  });

  it("knows Anthropic's key form", () => {
    expect(isAnthropicKeyFormat(anthropic)).toBe(true);
    expect(isAnthropicKeyFormat("sk-proj-" + "a".repeat(40))).toBe(false);
  });

  it.each([
    ["team", true],
    ["gw_2-eu", true],
    ["", false],
    ["Team", false],
    ["a".repeat(64), true],
    ["a".repeat(65), false],
  ])("key label %j is valid: %s", (label, valid) => {
    expect(isValidLlmKeyLabel(label)).toBe(valid);
  });
});

describe("GitHub tokens", () => {
  it.each([
    ["github_pat_11ABCDEF_xyz", true, false],
    ["  ghp_abc123  ", true, true],
    ["ghp_", false, true],
    ["ghp_abc.def", false, true],
    ["gho_abc123", false, false],
  ])("%j: token form %s, classic %s", (text, form, classic) => {
    expect(isGithubTokenFormat(text)).toBe(form);
    expect(isClassicGithubToken(text)).toBe(classic);
  });

  const now = 1_800_000_000_000;
  it.each([
    [null, "No expiry", false],
    [now, "Expired", true],
    [now - 1, "Expired", true],
    [now + DAY / 2, "Expires today", true],
    [now + DAY * 1.5, "Expires tomorrow", true],
    [now + DAY * 14.5, "Expires in 14 days", true],
    [now + DAY * 15, "Expires in 15 days", false],
  ])("expiry %s", (expires, text, warn) => {
    expect(tokenExpiryText(expires, now)).toEqual({ text, warn });
  });
});

describe("connectors", () => {
  it("offers the presets in order", () => {
    expect(CONNECTOR_PRESETS.map((p) => [p.id, p.label, p.auth, p.readOnly])).toEqual([
      ["sentry", "Sentry", "bearer", true],
      ["jira", "Jira", "basic", true],
      ["linear", "Linear", "header", false],
      ["notion", "Notion", "bearer", true],
      ["slack", "Slack", "bearer", true],
      ["postgres", "PostgreSQL", "none", true],
      ["mysql", "MySQL", "none", true],
    ]);
    const linear = CONNECTOR_PRESETS[2]!;
    expect(linear.header).toBe("Authorization");
    expect(CONNECTOR_PRESETS.filter((p) => p.kind).map((p) => p.kind)).toEqual([
      "postgres",
      "mysql",
    ]);
  });

  it.each([
    ["a", true],
    ["sentry-eu", true],
    ["a".repeat(32), true],
    ["a".repeat(33), false],
    ["prod-", false],
    ["1db", false],
    ["Prod", false],
  ])("connector name %j is valid: %s", (name, valid) => {
    expect(isValidConnectorName(name)).toBe(valid);
  });

  const form = (over: Partial<ConnectorForm>): ConnectorForm => ({
    name: "tracker",
    url: "https://api.example.com",
    auth: "bearer",
    header: "",
    username: "",
    secret: " s3cret ",
    readOnly: true,
    kind: null,
    ...over,
  });
  const base = { auth_header: "", auth_prefix: "", read_only: true };

  it.each([
    [
      "a name ending in a dash",
      form({ name: "prod-" }),
      { error: expect.stringMatching(/^Name:/) },
    ],
    [
      "a plain http address",
      form({ url: "http://api.example.com" }),
      { error: "The URL must start with https://" },
    ],
    [
      "a bearer token, untrimmed, read-write",
      form({ readOnly: false }),
      {
        name: "tracker",
        body: {
          ...base,
          upstream_url: "https://api.example.com",
          read_only: false,
          secret: " s3cret ",
          auth_header: "authorization",
          auth_prefix: "Bearer ",
        },
      },
    ],
    ["a bearer without a secret", form({ secret: "  " }), { error: "Enter the API key or token" }],
    [
      "a named header",
      form({ name: " linear ", auth: "header", header: " X-Api-Key " }),
      {
        name: "linear",
        body: {
          ...base,
          upstream_url: "https://api.example.com",
          secret: " s3cret ",
          auth_header: "X-Api-Key",
        },
      },
    ],
    [
      "a header name with a blank",
      form({ auth: "header", header: "X Api" }),
      { error: "Enter the header name, like X-Api-Key" },
    ],
    [
      "basic with user name and secret",
      form({ auth: "basic", username: " ana@example.com ", secret: "tök:en" }),
      {
        name: "tracker",
        body: {
          ...base,
          upstream_url: "https://api.example.com",
          secret: "YW5hQGV4YW1wbGUuY29tOnTDtms6ZW4=",
          auth_header: "authorization",
          auth_prefix: "Basic ",
        },
      },
    ],
    ["basic without a user", form({ auth: "basic" }), { error: "Enter the username or email" }],
    [
      "a MariaDB connection string for MySQL",
      form({
        name: "shop",
        url: "mariadb://app@db.internal:3306/shop",
        auth: "none",
        kind: "mysql",
        secret: "pw ",
      }),
      {
        name: "shop",
        body: {
          ...base,
          upstream_url: "mariadb://app@db.internal:3306/shop",
          secret: "pw ",
          kind: "mysql",
        },
      },
    ],
    [
      "a MySQL string for Postgres",
      form({ url: "mysql://app@db/x", auth: "none", kind: "postgres" }),
      { error: "The connection string must start with postgres://" },
    ],
    [
      "a password in the connection string",
      form({ url: "postgres://app:hunter2@db/x", auth: "none", kind: "postgres" }),
      { error: "Put the password in the field below, not in the URL" },
    ],
    [
      "a connection string that does not parse",
      form({ url: "postgres://app@db:99999/x", auth: "none", kind: "postgres" }),
      { error: "The connection string is not a valid URL" },
    ],
    [
      "a database without a password",
      form({ url: "postgresql://app@db/x", auth: "none", kind: "postgres", secret: "" }),
      { error: "Enter the database password" },
    ],
  ])("%s", (_, input, result) => {
    expect(buildConnectorBody(input)).toEqual(result);
  });
});

describe("early access", () => {
  const form = (price: string) => ({
    repos: "  northwind-labs  ",
    tasks: ["bug_fixes"],
    weeklyVolume: "6-20",
    price,
    note: "  ",
  });
  it.each([
    ["$100", { price_usd_month: 100 }],
    [" 40 ", { price_usd_month: 40 }],
    ["", { price_usd_month: null }],
    ["0", { price_usd_month: 0 }],
  ])("price %j", (price, body) => {
    expect(checkEarlyAccessForm(form(price))).toEqual({
      body: {
        repos: "northwind-labs",
        tasks: ["bug_fixes"],
        weekly_volume: "6-20",
        note: null,
        ...body,
      },
    });
  });

  it.each([
    [{ price: "10.5" }, "Price must be a whole number of dollars"],
    [{ price: "-3" }, "Price must be a whole number of dollars"],
    [{ price: "$$5" }, "Price must be a whole number of dollars"],
    [{ repos: " " }, "Tell us which repos or GitHub org"],
    [{ tasks: [] }, "Pick at least one kind of task"],
    [{ weeklyVolume: "" }, "Pick how many tasks per week"],
  ])("refuses %j", (over, error) => {
    expect(checkEarlyAccessForm({ ...form(""), ...over })).toEqual({ error });
  });
});

describe("internet access", () => {
  it.each([
    ["  HTTPS://user:pw@Docs.Example.COM:8443/path?q=1#top  ", "docs.example.com"],
    ["example.org.", "example.org"],
    ["git+ssh://git@github.com/org/repo", "github.com"],
    ["registry.npmjs.org:443", "registry.npmjs.org"],
    ["pypi.org?x", "pypi.org"],
    ["", ""],
  ])("%j is %j", (text, domain) => {
    expect(normalizeDomain(text)).toBe(domain);
  });
});

describe("why a managed agent cannot be created", () => {
  const overview = (can_manage: boolean) => ({ can_manage }) as ManagedOverview;
  it.each([
    [overview(true), true, "boom", "Not available on this server yet"],
    [overview(true), false, "boom", null],
    [overview(false), false, null, "Ask an owner or admin to add one"],
    [null, false, "boom", "Couldn't load managed agents"],
    [null, false, null, "Loading…"],
  ])("%j unavailable %s error %j", (data, unavailable, error, reason) => {
    expect(managedUnavailableReason(data, unavailable, error)).toBe(reason);
  });
});
