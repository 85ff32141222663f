import { describe, expect, it } from "vitest";
import { readEgressSettings, readGithubRoute, readManagedOverview } from "./managedRecords";

describe("reading the managed overview", () => {
  it("is null for an answer that is not an object", () => {
    expect(readManagedOverview(null)).toBeNull();
    expect(readManagedOverview([{ can_manage: true }])).toBeNull();
  });

  it("keeps what the screens rely on and drops broken items", () => {
    const overview = readManagedOverview({
      can_manage: "yes",
      agents: [
        {
          agent_id: "a1",
          name: "Scout",
          repos: ["o/r", 4],
          model: "auto",
          llm_key_id: null,
          browser: "no",
        },
        { name: "no id" },
      ],
      runs: [
        { run_id: "r1", agent_id: "a1", state: "running", cost_micros: 10, ended_ms: null },
        { run_id: "r2", agent_id: "a1", state: "paused" },
        { agent_id: "a1", state: "finished" },
      ],
      spend: { month_start_ms: 5, spent_usd: "12" },
      installations: [{ installation_id: "7" }, { installation_id: 8, account_login: "acme" }],
      llm_key: { key_hint: "abcd", base_url: "https://api.anthropic.com", set_ms: 1 },
      models: { models: ["m1", 2], routing: { simple: "m1" } },
      auto_agent: { status: "failed", error: 42 },
    });
    expect(overview).toEqual({
      can_manage: false,
      agents: [
        {
          agent_id: "a1",
          name: "Scout",
          repos: ["o/r"],
          github_auth: "none",
          github_installation_id: null,
          github_token_login: null,
          github_token_expires_ms: null,
          max_run_cost_usd: 0,
          allow_bot_triggers: false,
          model: "auto",
          llm_key_id: null,
        },
      ],
      runs: [
        {
          run_id: "r1",
          agent_id: "a1",
          room_id: "",
          state: "running",
          started_ms: 0,
          ended_ms: null,
          repos: [],
          cost_micros: 10,
          escalated: false,
        },
      ],
      spend: { month_start_ms: 5, spent_usd: 0, budget_usd: null },
      installations: [{ installation_id: 8, account_login: "acme" }],
      github_configured: false,
      llm_key: { key_hint: "abcd", base_url: "https://api.anthropic.com", set_ms: 1 },
      models: { models: ["m1"] },
      auto_agent: { status: "failed" },
    });
  });

  it("leaves out the lists a server does not have", () => {
    const overview = readManagedOverview({ can_manage: true, agents: [], runs: [] })!;
    expect("llm_keys" in overview || "connectors" in overview || "auto_agent" in overview).toBe(
      false,
    );
  });
});

describe("reading other answers", () => {
  it("reads a route with a numeric id and its filters", () => {
    expect(
      readGithubRoute({ id: 12, installation_id: 3, room_id: "eng", repo_filter: null }),
    ).toEqual({
      id: "12",
      installation_id: 3,
      room_id: "eng",
      repo_filter: null,
      event_filter: null,
      mention_agent_id: null,
      enabled: true,
    });
    expect(readGithubRoute({ room_id: "eng" })).toBeNull();
  });

  it("reads internet access, and nothing without a known mode", () => {
    expect(
      readEgressSettings({
        enabled: true,
        mode: "allowlist",
        approved: [{ domain: "a.org" }, { reason: "x" }],
      }),
    ).toEqual({ enabled: true, mode: "allowlist", denylist: [], approved: [{ domain: "a.org" }] });
    expect(readEgressSettings({ enabled: true, mode: "strict" })).toBeNull();
  });
});
