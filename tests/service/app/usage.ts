// The usage report on the app backend (GET "/api/usage?from&to"), computed
// from a seeded per-day table: Northwind's seven agents over the last 60 UTC
// days (managed and self-hosted, one on a provider subscription, one with a
// model that has no price), plus one source whose usage could not be read.
// Owners and admins only; other spaces report nothing.

import { appError, json, type Router } from "../http";
import type { Service } from "../service";
import { requireSession } from "./session";

const DAY_MS = 86_400_000;
export const USAGE_SEEDED_DAYS = 60;
const MAX_RANGE_DAYS = 92;
const DAY_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

/** Dollars per million tokens: input, output, cache read, cache write. */
const PRICES: Record<string, [number, number, number, number]> = {
  "claude-sonnet-4-6": [3, 15, 0.3, 3.75],
  "claude-opus-4-6": [15, 75, 1.5, 18.75],
  "kimi-k3-1": [0.6, 2.5, 0.15, 0.6],
  "gpt-5.1-codex": [1.25, 10, 0.125, 1.25],
};

interface SeedAgent {
  source: "managed" | "self_hosted";
  agent_id: string;
  name: string;
  billing?: "subscription";
  models: { provider: string; model: string }[];
  /** Turns on a busy day. */
  scale: number;
  /** The days back (0 = today) on which it ran: [newest, oldest]. */
  active: [number, number];
}

export const USAGE_AGENTS: SeedAgent[] = [
  {
    source: "managed",
    agent_id: "nw-scout",
    name: "Scout",
    models: [
      { provider: "anthropic", model: "claude-opus-4-6" },
      { provider: "moonshot", model: "kimi-k3-1" },
    ],
    scale: 40,
    active: [0, 59],
  },
  {
    source: "managed",
    agent_id: "nw-quill",
    name: "Quill",
    models: [{ provider: "moonshot", model: "kimi-k3-1" }],
    scale: 60,
    active: [0, 59],
  },
  {
    source: "self_hosted",
    agent_id: "nw-atlas",
    name: "Atlas",
    models: [{ provider: "anthropic", model: "claude-sonnet-4-6" }],
    scale: 30,
    active: [0, 59],
  },
  {
    source: "self_hosted",
    agent_id: "nw-relay",
    name: "Relay",
    billing: "subscription",
    models: [{ provider: "kiro", model: "claude-sonnet-4-6" }],
    scale: 25,
    active: [1, 45],
  },
  {
    source: "self_hosted",
    agent_id: "nw-ledger",
    name: "Ledger",
    models: [
      { provider: "openai", model: "gpt-5.1-codex" },
      { provider: "local", model: "qwen3-coder-local" },
    ],
    scale: 12,
    active: [0, 50],
  },
  {
    source: "self_hosted",
    agent_id: "nw-pixel",
    name: "Pixel",
    models: [{ provider: "anthropic", model: "claude-sonnet-4-6" }],
    scale: 5,
    active: [2, 20],
  },
  {
    source: "self_hosted",
    agent_id: "nw-echo",
    name: "Echo",
    models: [{ provider: "anthropic", model: "claude-sonnet-4-6" }],
    scale: 8,
    active: [40, 59],
  },
];

export const USAGE_SOURCE_ERROR = {
  source: "self_hosted:nw-harbor-runner",
  message: "The usage of the runner on build-03 could not be read",
};

interface Counters {
  turns: number;
  input_tokens: number;
  output_tokens: number;
  cache_read_tokens: number;
  cache_write_tokens: number;
  cost_usd: number | null;
}

/** A stable number in [0, 1) for an agent and a day. */
function noise(agentId: string, day: number): number {
  let h = 2166136261;
  for (const ch of `${agentId}:${day}`) h = Math.imul(h ^ ch.charCodeAt(0), 16777619);
  return ((h >>> 0) % 10_000) / 10_000;
}

function priced(model: string, c: Omit<Counters, "cost_usd" | "turns">): number | null {
  const p = PRICES[model];
  if (!p) return null;
  const cost =
    (c.input_tokens * p[0] +
      c.output_tokens * p[1] +
      c.cache_read_tokens * p[2] +
      c.cache_write_tokens * p[3]) /
    1_000_000;
  return Math.round(cost * 10_000) / 10_000;
}

/** One agent's counters on the day `back` days before today; null when it did not run. */
function dayCounters(agent: SeedAgent, back: number): Counters | null {
  const [newest, oldest] = agent.active;
  if (back < newest || back > oldest) return null;
  const r = noise(agent.agent_id, back);
  // Quiet weekends: every seventh day runs a fifth as much.
  const turns = Math.max(1, Math.round(agent.scale * (0.4 + r) * (back % 7 === 3 ? 0.2 : 1)));
  const tokens = {
    input_tokens: turns * (1800 + Math.round(r * 900)),
    output_tokens: turns * (600 + Math.round(r * 400)),
    cache_read_tokens: turns * (9000 + Math.round(r * 6000)),
    cache_write_tokens: turns * (1200 + Math.round(r * 300)),
  };
  if (agent.billing === "subscription") return { turns, ...tokens, cost_usd: null };
  // The first model carries the turns; any later one is priced on its own.
  const costs = agent.models.map((m, i) =>
    priced(m.model, i === 0 ? tokens : { ...tokens, input_tokens: 0, output_tokens: 0 }),
  );
  const known = costs.filter((c): c is number => c !== null);
  const cost = known.length ? Math.round(known.reduce((s, c) => s + c, 0) * 10_000) / 10_000 : null;
  return { turns, ...tokens, cost_usd: cost };
}

function dayString(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

function add(total: Counters, c: Counters): void {
  total.turns += c.turns;
  total.input_tokens += c.input_tokens;
  total.output_tokens += c.output_tokens;
  total.cache_read_tokens += c.cache_read_tokens;
  total.cache_write_tokens += c.cache_write_tokens;
  if (c.cost_usd !== null) {
    total.cost_usd = Math.round(((total.cost_usd ?? 0) + c.cost_usd) * 10_000) / 10_000;
  }
}

/** Northwind's report for the UTC dates from..to (both included), as of `now`. */
export function usageReport(now: number, from: string, to: string) {
  const today = Date.parse(`${dayString(now)}T00:00:00Z`);
  const start = Date.parse(`${from}T00:00:00Z`);
  const end = Date.parse(`${to}T00:00:00Z`);
  const agents = USAGE_AGENTS.map((agent) => {
    const total: Counters = {
      turns: 0,
      input_tokens: 0,
      output_tokens: 0,
      cache_read_tokens: 0,
      cache_write_tokens: 0,
      cost_usd: null,
    };
    const days: (Counters & { day: string })[] = [];
    for (let t = start; t <= end; t += DAY_MS) {
      const back = Math.round((today - t) / DAY_MS);
      const c = back >= 0 && back < USAGE_SEEDED_DAYS ? dayCounters(agent, back) : null;
      if (!c) continue;
      days.push({ day: dayString(t), ...c });
      add(total, c);
    }
    const unpriced =
      agent.billing === "subscription"
        ? []
        : agent.models.filter((m) => !PRICES[m.model]).map((m) => m.model);
    return {
      source: agent.source,
      agent_id: agent.agent_id,
      name: agent.name,
      ...(agent.billing ? { billing: agent.billing } : {}),
      models: agent.models,
      unpriced,
      total,
      days,
    };
  });
  return { from, to, agents, errors: [USAGE_SOURCE_ERROR] };
}

export function registerUsage(router: Router, svc: Service): void {
  router.get("/api/usage", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const org = session.orgId === null ? undefined : svc.world.org(session.orgId);
    const member = org ? svc.world.membership(session.userId, org.id) : undefined;
    if (!org || !member) return appError(404, "No active organization");
    if (member.role !== "owner" && member.role !== "admin") {
      return appError(403, "Only owners and admins can see usage");
    }
    const from = ctx.query.get("from") ?? "";
    const to = ctx.query.get("to") ?? "";
    const start = Date.parse(`${from}T00:00:00Z`);
    const end = Date.parse(`${to}T00:00:00Z`);
    if (!DAY_PATTERN.test(from) || !DAY_PATTERN.test(to) || !(start <= end)) {
      return appError(400, "from and to must be dates (YYYY-MM-DD), from not after to");
    }
    if ((end - start) / DAY_MS >= MAX_RANGE_DAYS) {
      return appError(400, `A report covers at most ${MAX_RANGE_DAYS} days`);
    }
    if (org.space_id !== "northwind") return json(200, { from, to, agents: [], errors: [] });
    return json(200, usageReport(svc.world.now(), from, to));
  });
}
