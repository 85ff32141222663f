// Small records for the tests of the agent list and details: a space member,
// a managed agent, a run and an overview, each with the fields a test changes.

import type { Agent } from "../../core/dashboardRules";
import type { ManagedAgent, ManagedOverview, ManagedRun } from "../managedRecords";

export const memberRecord = (id: string, extra: Partial<Agent> = {}): Agent => ({
  agent_id: id,
  name: id,
  username: null,
  agent_type: "bot",
  key_id: null,
  created_at: "",
  revoked_at: null,
  avatar: null,
  ...extra,
});

export const managedAgentRecord = (
  id: string,
  extra: Partial<ManagedAgent> = {},
): ManagedAgent => ({
  agent_id: id,
  name: id,
  repos: [],
  github_auth: "app",
  github_installation_id: 1,
  github_token_login: null,
  github_token_expires_ms: null,
  max_run_cost_usd: 5,
  allow_bot_triggers: false,
  ...extra,
});

export const runRecord = (id: string, extra: Partial<ManagedRun> = {}): ManagedRun => ({
  run_id: id,
  agent_id: "scout",
  room_id: "eng",
  state: "finished",
  started_ms: 0,
  ended_ms: 0,
  repos: [],
  cost_micros: 1_000_000,
  escalated: false,
  ...extra,
});

export const overviewRecord = (extra: Partial<ManagedOverview> = {}): ManagedOverview => ({
  can_manage: true,
  agents: [],
  runs: [],
  spend: { month_start_ms: 0, spent_usd: 0, budget_usd: null },
  installations: [],
  github_configured: false,
  ...extra,
});
