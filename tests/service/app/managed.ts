// Managed agents on the app backend ("/api/managed"): a managed world per
// space, made from the seed on first use and forgotten with the world on
// reset. Northwind Labs runs two managed agents (Scout through the GitHub App,
// Quill on a personal token that expires in ten days) with a month of runs, a
// budget, named API keys and a model catalogue with routing; Harbor Goods'
// server does not offer managed agents (503) unless the service is started
// with `managedInEverySpace` (the demo). A change to an agent with a live
// run answers 409 "restart_required" until it is repeated with
// "confirm_restart=true".

import {
  appError,
  field,
  json,
  noContent,
  textField,
  type Ctx,
  type Reply,
  type Router,
} from "../http";
import type { Service } from "../service";
import type { World } from "../world";
import type { ManagedAgent, ManagedRun } from "../../../web/agents/managedRecords";
import { memberOf, singleKeyOf } from "./managedSetup";
import { requireSession } from "./session";

const DAY_MS = 86_400_000;

// The records as the overview answers them; the service always sets the
// optional fields of a named-key server.
type ManagedAgentRec = ManagedAgent &
  Required<Pick<ManagedAgent, "browser" | "model" | "llm_key_id" | "uses_own_key">>;
type ManagedRunRec = ManagedRun;

interface InstallationRec {
  installation_id: number;
  account_login: string;
  repos: string[];
}

export interface ManagedWorld {
  /** False where the server does not offer managed agents: every route answers 503. */
  offered: boolean;
  agents: ManagedAgentRec[];
  runs: ManagedRunRec[];
  budgetUsd: number | null;
  installations: InstallationRec[];
  llmKeys: { key_id: string; key_hint: string; base_url: string; set_ms: number }[];
  models: { models: string[]; default: string; routing: { simple: string; complex: string } };
  connectors: { name: string; upstream_url: string; read_only: boolean; kind?: string }[];
  autoAgent: { status: string; error?: string } | null;
  /** Product events that the page reported. */
  events: string[];
}

const NORTHWIND_INSTALLATION = 41822907;
const NORTHWIND_REPOS = [
  "northwind-labs/ovela-desktop",
  "northwind-labs/engine",
  "northwind-labs/infra",
  "northwind-labs/docs-site",
];
const MODELS = {
  models: ["kimi-k3-1", "claude-sonnet-4-6", "claude-opus-4-6", "glm-5"],
  default: "kimi-k3-1",
  routing: { simple: "kimi-k3-1", complex: "claude-opus-4-6" },
};
const RUN_ROOMS = ["engineering", "release-train", "task-upload-retries", "general"];

export function monthStart(now: number): number {
  const d = new Date(now);
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1);
}

/** Sixty runs this month, newest first: one live, the rest finished, failed or stopped by the budget. */
function northwindRuns(now: number): ManagedRunRec[] {
  const start = monthStart(now);
  const span = Math.max(now - start - 3600_000, 60 * 60_000);
  const runs: ManagedRunRec[] = [
    {
      run_id: "run-0060",
      agent_id: "nw-scout",
      room_id: "engineering",
      state: "running",
      started_ms: now - 4 * 60_000,
      ended_ms: null,
      repos: ["northwind-labs/ovela-desktop"],
      cost_micros: 420_000,
      model: "kimi-k3-1",
      escalated: false,
      route_reason: "small change in one package",
    },
  ];
  for (let n = 59; n >= 1; n--) {
    const scout = n % 3 !== 0;
    const started = start + Math.floor((span * n) / 60);
    const escalated = n % 7 === 0;
    const budget = n % 17 === 0;
    const failed = !budget && n % 11 === 0;
    const cost = 150_000 + ((n * 733_171) % 2_900_000);
    runs.push({
      run_id: `run-${String(n).padStart(4, "0")}`,
      agent_id: scout ? "nw-scout" : "nw-quill",
      room_id: RUN_ROOMS[n % RUN_ROOMS.length]!,
      state: failed ? "failed" : "finished",
      started_ms: started,
      ended_ms: started + 6 * 60_000 + (n % 9) * 90_000,
      repos: scout
        ? ["northwind-labs/ovela-desktop", "northwind-labs/engine"]
        : ["northwind-labs/docs-site"],
      cost_micros: budget ? (scout ? 5_000_000 : 2_000_000) : cost,
      model: escalated
        ? MODELS.routing.complex
        : scout
          ? MODELS.routing.simple
          : "claude-sonnet-4-6",
      escalated,
      ...(escalated ? { route_reason: "the change spans several packages" } : {}),
      ...(budget
        ? { end_reason: "budget: reached the per-task budget" }
        : failed
          ? { end_reason: "tests failed after three attempts" }
          : { end_reason: "pull request opened" }),
    });
  }
  return runs;
}

function seedManaged(world: World, space: string, everywhere: boolean): ManagedWorld {
  const now = world.now();
  const empty: ManagedWorld = {
    offered: true,
    agents: [],
    runs: [],
    budgetUsd: null,
    installations: [],
    llmKeys: [],
    models: MODELS,
    connectors: [],
    autoAgent: null,
    events: [],
  };
  if (space === "harbor") return { ...empty, offered: everywhere };
  if (space !== "northwind") return empty;
  return {
    ...empty,
    agents: [
      {
        agent_id: "nw-scout",
        name: "Scout",
        repos: ["northwind-labs/ovela-desktop", "northwind-labs/engine"],
        github_auth: "app",
        github_installation_id: NORTHWIND_INSTALLATION,
        github_token_login: null,
        github_token_expires_ms: null,
        max_run_cost_usd: 5,
        allow_bot_triggers: false,
        browser: true,
        model: "auto",
        llm_key_id: null,
        uses_own_key: false,
      },
      {
        agent_id: "nw-quill",
        name: "Quill",
        repos: ["northwind-labs/docs-site"],
        github_auth: "token",
        github_installation_id: null,
        github_token_login: "quill-northwind",
        github_token_expires_ms: now + 10 * DAY_MS,
        max_run_cost_usd: 2,
        allow_bot_triggers: true,
        browser: false,
        model: "claude-sonnet-4-6",
        llm_key_id: "team",
        uses_own_key: true,
      },
    ],
    runs: northwindRuns(now),
    budgetUsd: 250,
    installations: [
      {
        installation_id: NORTHWIND_INSTALLATION,
        account_login: "northwind-labs",
        repos: NORTHWIND_REPOS,
      },
    ],
    llmKeys: [
      {
        key_id: "team",
        key_hint: "Q7xA",
        base_url: "https://api.anthropic.com",
        set_ms: now - 40 * DAY_MS,
      },
      {
        key_id: "gateway",
        key_hint: "f3e9",
        base_url: "https://llm-gateway.northwind.test",
        set_ms: now - 12 * DAY_MS,
      },
    ],
    connectors: [{ name: "sentry", upstream_url: "https://sentry.io/api/0", read_only: true }],
    autoAgent: { status: "ready" },
  };
}

const worlds = new WeakMap<World, Map<string, ManagedWorld>>();

/** The managed world of a space, made from the seed on first use. */
export function managedWorld(svc: Service, space: string): ManagedWorld {
  let spaces = worlds.get(svc.world);
  if (!spaces) {
    spaces = new Map();
    worlds.set(svc.world, spaces);
  }
  let managed = spaces.get(space);
  if (!managed) {
    managed = seedManaged(svc.world, space, svc.options.managedInEverySpace === true);
    spaces.set(space, managed);
  }
  return managed;
}

const isLive = (run: ManagedRunRec) =>
  run.state === "starting" || run.state === "running" || run.state === "stopping";

export interface Caller {
  space: string;
  canManage: boolean;
  managed: ManagedWorld;
}

/** The caller's space and role, or the answer that refuses the request. */
export function caller(svc: Service, ctx: Ctx, needManage: boolean): Caller | Reply {
  const session = requireSession(svc, ctx);
  if ("status" in session) return session;
  const org = session.orgId === null ? undefined : svc.world.org(session.orgId);
  const member = org ? svc.world.membership(session.userId, org.id) : undefined;
  if (!org || !member) return appError(404, "No active organization");
  const managed = managedWorld(svc, org.space_id);
  if (!managed.offered) return appError(503, "Managed agents are not available on this server");
  const canManage = member.role === "owner" || member.role === "admin";
  if (needManage && !canManage) {
    return appError(403, "Only owners and admins can change managed agents");
  }
  return { space: org.space_id, canManage, managed };
}

/** The 409 that asks to confirm a restart, while the agent has a live run. */
function restartGuard(ctx: Ctx, managed: ManagedWorld, agentId: string): Reply | null {
  if (ctx.query.get("confirm_restart") === "true") return null;
  const live = managed.runs.find((r) => r.agent_id === agentId && isLive(r));
  if (!live) return null;
  return appError(409, "The agent is working on a task", "restart_required", {
    reason: `it is working on a task in #${live.room_id}, which restarts with the new settings.`,
  });
}

function overviewOf(svc: Service, who: Caller) {
  const { managed } = who;
  const start = monthStart(svc.world.now());
  const spent = managed.runs
    .filter((r) => r.started_ms >= start)
    .reduce((sum, r) => sum + r.cost_micros, 0);
  return {
    can_manage: who.canManage,
    agents: managed.agents,
    runs: managed.runs,
    spend: {
      month_start_ms: start,
      spent_usd: Math.round(spent / 10_000) / 100,
      budget_usd: managed.budgetUsd,
    },
    installations: managed.installations.map(({ installation_id, account_login }) => ({
      installation_id,
      account_login,
    })),
    github_configured: true,
    ...singleKeyView(managed),
    models: managed.models,
    connectors: managed.connectors,
    ...(managed.autoAgent ? { auto_agent: managed.autoAgent } : {}),
  };
}

/** Named keys, or on a single-key server the one key when it is set. */
function singleKeyView(managed: ManagedWorld) {
  const single = singleKeyOf(managed);
  if (!single.on) return { llm_keys: managed.llmKeys };
  return single.key ? { llm_key: single.key } : {};
}

const PATCH_FIELDS: Record<string, "number" | "boolean" | "text" | "texts" | "key"> = {
  max_run_cost_usd: "number",
  allow_bot_triggers: "boolean",
  browser: "boolean",
  model: "text",
  llm_key_id: "key",
  repos: "texts",
};

/** Applies an agent patch; an error text when a field is not acceptable. */
function applyPatch(managed: ManagedWorld, agent: ManagedAgentRec, body: unknown): string | null {
  if (!body || typeof body !== "object" || Array.isArray(body)) return "Send a JSON object";
  const next = { ...agent } as unknown as Record<string, unknown>;
  for (const [name, value] of Object.entries(body as Record<string, unknown>)) {
    const kind = PATCH_FIELDS[name];
    if (name === "github_token") {
      if (typeof value !== "string" || !/^(ghp_|github_pat_)[A-Za-z0-9_]+$/.test(value.trim())) {
        return "That doesn't look like a GitHub token";
      }
      Object.assign(next, {
        github_auth: "token",
        github_installation_id: null,
        github_token_login: `${agent.name.toLowerCase()}-northwind`,
        github_token_expires_ms: Date.now() + 90 * DAY_MS,
      });
      continue;
    }
    if (name === "github_installation_id") {
      if (!managed.installations.some((i) => i.installation_id === value)) {
        return "No such GitHub installation";
      }
      Object.assign(next, { github_auth: "app", github_installation_id: value });
      continue;
    }
    if (name === "use_space_llm_key") continue;
    if (!kind) return `Unknown field ${name}`;
    const ok =
      kind === "number"
        ? typeof value === "number" && Number.isFinite(value) && value > 0 && value <= 100
        : kind === "boolean"
          ? typeof value === "boolean"
          : kind === "text"
            ? typeof value === "string" && value.trim() !== "" && value.length <= 100
            : kind === "texts"
              ? Array.isArray(value) && value.every((r) => typeof r === "string" && r.includes("/"))
              : value === null || managed.llmKeys.some((k) => k.key_id === value);
    if (!ok) return `Invalid ${name}`;
    next[name] = value;
    if (name === "llm_key_id") next.uses_own_key = value !== null;
  }
  Object.assign(agent, next);
  return null;
}

export function registerManaged(router: Router, svc: Service): void {
  /** A change to one agent: the caller must manage, and a live run asks to confirm a restart. */
  const agentWrite = (ctx: Ctx): { who: Caller; agent: ManagedAgentRec } | Reply => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const agent = who.managed.agents.find((a) => a.agent_id === ctx.params.agent);
    if (!agent) return appError(404, "No such managed agent");
    return restartGuard(ctx, who.managed, agent.agent_id) ?? { who, agent };
  };

  router.get("/api/managed", (ctx) => {
    const who = caller(svc, ctx, false);
    if ("status" in who) return who;
    return json(200, overviewOf(svc, who));
  });

  router.patch("/api/managed/agents/:agent", (ctx) => {
    const found = agentWrite(ctx);
    if ("status" in found) return found;
    const { who, agent } = found;
    const problem = applyPatch(who.managed, agent, ctx.body);
    if (problem) return appError(400, problem);
    return json(200, { agent });
  });

  router.delete("/api/managed/agents/:agent", (ctx) => {
    const found = agentWrite(ctx);
    if ("status" in found) return found;
    const { who, agent } = found;
    who.managed.agents = who.managed.agents.filter((a) => a !== agent);
    return noContent();
  });

  router.patch("/api/managed/agents/:agent/github", (ctx) => {
    const found = agentWrite(ctx);
    if ("status" in found) return found;
    const { who, agent } = found;
    const installation = who.managed.installations.find(
      (i) => i.installation_id === field(ctx.body, "installation_id"),
    );
    if (!installation) {
      return appError(400, "The GitHub App is no longer installed there", "github_reconnect", {
        reconnect: true,
      });
    }
    const repos = field(ctx.body, "repos");
    if (!Array.isArray(repos) || !repos.every((r) => installation.repos.includes(r as string))) {
      return appError(400, "Pick repositories of that installation");
    }
    Object.assign(agent, {
      repos,
      github_auth: "app",
      github_installation_id: installation.installation_id,
      github_token_login: null,
      github_token_expires_ms: null,
    });
    return json(200, { agent });
  });

  router.post("/api/managed/runs/:run/stop", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const run = who.managed.runs.find((r) => r.run_id === ctx.params.run);
    if (!run) return appError(404, "No such run");
    if (!isLive(run)) return appError(409, "The run has already ended", "run_ended");
    run.state = "stopping";
    // The sandbox winds down a moment later.
    setTimeout(() => {
      if (run.state !== "stopping") return;
      run.state = "finished";
      run.ended_ms = Date.now();
      run.end_reason = "stopped by a member";
    }, 1500).unref();
    return json(200, { run });
  });

  router.get("/api/managed/github/installations/:id/repos", (ctx) => {
    const who = caller(svc, ctx, false);
    if ("status" in who) return who;
    const installation = who.managed.installations.find(
      (i) => String(i.installation_id) === ctx.params.id,
    );
    if (!installation) return appError(404, "No such installation");
    return json(200, { repos: installation.repos });
  });

  router.post("/api/managed/github/install", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    return json(200, { url: `${svc.origins.app}/github/install/${encodeURIComponent(who.space)}` });
  });

  // Where the install address leads: the code host's own page in real life.
  router.get("/github/install/:space", (ctx) => ({
    status: 200,
    text: `Install the GitHub App for ${ctx.params.space} (local service).`,
  }));

  // Events come also from the early-access landing of a server without managed agents.
  router.post("/api/managed/events", (ctx) => {
    const who = memberOf(svc, ctx);
    if ("status" in who) return who;
    const event = textField(ctx.body, "event");
    if (!event || !/^[a-z_]{1,64}$/.test(event)) return appError(400, "Unknown event");
    who.managed.events.push(event);
    return noContent();
  });
}

/** Control: the space's automatically created agent (`status` null removes the record). */
export function registerManagedControl(control: Router, svc: Service): void {
  control.post("/__control/managed/auto-agent", (ctx) => {
    const space = textField(ctx.body, "space");
    const status = field(ctx.body, "status");
    if (!space || (status !== null && typeof status !== "string")) {
      return json(400, { error: "space and status (text or null) are required" });
    }
    const error = textField(ctx.body, "error");
    managedWorld(svc, space).autoAgent =
      status === null ? null : { status, ...(error !== null ? { error } : {}) };
    return noContent();
  });

  control.get("/__control/managed/events", (ctx) =>
    json(200, { events: managedWorld(svc, ctx.query.get("space") ?? "").events }),
  );
}
