// Creating managed agents and the settings about code hosting and money on the
// app backend: new agents ("/api/managed/agents"), personal access token
// checks ("/api/managed/github/token"), early-access requests
// ("/api/managed/interest", answered also where managed agents are not
// offered), the monthly budget, the organisation's own model keys (named, or
// one key in the single-key mode a control sets) and the code-hosting event
// routes ("/api/github/webhook-routes", which a control makes answer 404).
// The state sits beside the space's managed world and is forgotten with it.

import { appError, field, json, noContent, textField, type Ctx, type Router } from "../http";
import type { Service } from "../service";
import { caller, managedWorld, type ManagedWorld } from "./managed";
import { requireSession } from "./session";

const DAY_MS = 86_400_000;
const MAX_KEYS = 10;
const MAX_TOKEN_REPOS = 25;
const TOKEN = /^(ghp_|github_pat_)[A-Za-z0-9_]+$/;
const LABEL = /^[a-z0-9_-]{1,64}$/;

export interface StoredRoute {
  id: string;
  installation_id: number;
  room_id: string;
  repo_filter: string | null;
  event_filter: string | null;
  mention_agent_id: string | null;
  enabled: boolean;
}

interface SetupState {
  /** Early-access requests by member. */
  interest: Map<string | number, Record<string, unknown>>;
  singleKey: { key_hint: string; base_url: string; set_ms: number } | null;
  singleKeyMode: boolean;
  routes: StoredRoute[];
  routesOffered: boolean;
  nextRoute: number;
}

const states = new WeakMap<ManagedWorld, SetupState>();

function stateOf(managed: ManagedWorld): SetupState {
  let state = states.get(managed);
  if (!state) {
    state = {
      interest: new Map(),
      singleKey: null,
      singleKeyMode: false,
      routes: [],
      routesOffered: true,
      nextRoute: 1,
    };
    states.set(managed, state);
  }
  return state;
}

/** The repositories a token reaches: a classic one every repo of its owner. */
function tokenRepos(token: string): string[] {
  const base = [
    "northwind-labs/ovela-desktop",
    "northwind-labs/engine",
    "northwind-labs/docs-site",
  ];
  if (!token.startsWith("ghp_")) return base;
  const more = Array.from({ length: 27 }, (_, i) => `northwind-labs/service-${i + 1}`);
  return [...base, ...more];
}

const tokenLogin = (token: string) => (token.startsWith("ghp_") ? "alice-classic" : "alice-nw");

function keyBody(body: unknown): { key_hint: string; base_url: string } | string {
  const key = textField(body, "api_key");
  const base = textField(body, "base_url") ?? "https://api.anthropic.com";
  if (!key || key.trim().length < 8) return "Send the key";
  if (!/^https:\/\/[^/?#]+(\/[^?#]*)?$/.test(base) || /\/v1\/?$/.test(base)) {
    return "The base URL must be an https address without /v1";
  }
  return { key_hint: key.trim().slice(-4), base_url: base.replace(/\/+$/, "") };
}

/** The caller's space for routes that work where managed agents are not offered. */
export function memberOf(svc: Service, ctx: Ctx) {
  const session = requireSession(svc, ctx);
  if ("status" in session) return session;
  const org = session.orgId === null ? undefined : svc.world.org(session.orgId);
  const member = org ? svc.world.membership(session.userId, org.id) : undefined;
  if (!org || !member) return appError(404, "No active organization");
  return { user: session.userId, managed: managedWorld(svc, org.space_id), role: member.role };
}

function readRoute(body: unknown, base: Partial<StoredRoute>): StoredRoute | string {
  const next = { ...base } as Record<string, unknown>;
  for (const name of [
    "installation_id",
    "room_id",
    "repo_filter",
    "event_filter",
    "mention_agent_id",
    "enabled",
  ]) {
    const value = field(body, name);
    if (value !== undefined) next[name] = value;
  }
  if (typeof next.installation_id !== "number") return "installation_id must be a number";
  if (typeof next.room_id !== "string" || next.room_id === "") return "room_id is required";
  for (const name of ["repo_filter", "event_filter", "mention_agent_id"]) {
    const value = next[name] ?? null;
    if (value !== null && (typeof value !== "string" || value.trim() === "")) {
      return `${name} must be a non-empty text or null`;
    }
    next[name] = value;
  }
  if (typeof next.enabled !== "boolean") next.enabled = true;
  return next as unknown as StoredRoute;
}

export function registerManagedSetup(router: Router, svc: Service): void {
  router.post("/api/managed/agents", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const { managed } = who;
    const name = textField(ctx.body, "name")?.trim() ?? "";
    const budget = field(ctx.body, "max_run_cost_usd");
    const repos = field(ctx.body, "repos");
    const installationId = field(ctx.body, "installation_id");
    const token = field(ctx.body, "github_token");
    if (name === "" || name.length > 128) return appError(400, "Give the agent a name");
    if (typeof budget !== "number" || !(budget > 0) || budget > 100) {
      return appError(400, "The budget per task must be above 0 and at most 100");
    }
    if (!Array.isArray(repos) || repos.length === 0 || !repos.every((r) => typeof r === "string")) {
      return appError(400, "Pick at least one repository");
    }
    if ((installationId === undefined) === (token === undefined)) {
      return appError(400, "Send either installation_id or github_token");
    }
    if (managed.agents.some((a) => a.name.toLowerCase() === name.toLowerCase())) {
      return appError(409, "An agent with this name exists", "name_taken");
    }
    const id = `mg-${name.toLowerCase().replace(/[^a-z0-9]+/g, "-")}-${managed.agents.length + 1}`;
    let access;
    if (token !== undefined) {
      if (typeof token !== "string" || !TOKEN.test(token)) {
        return appError(400, "That doesn't look like a GitHub token");
      }
      if (!token.startsWith("ghp_") && repos.length > MAX_TOKEN_REPOS) {
        return appError(400, `At most ${MAX_TOKEN_REPOS} repositories on a token`);
      }
      const reach = tokenRepos(token);
      if (!repos.every((r) => reach.includes(r as string))) {
        return appError(400, "The token does not reach every repository picked");
      }
      access = {
        github_auth: "token",
        github_installation_id: null,
        github_token_login: tokenLogin(token),
        github_token_expires_ms: Date.now() + 90 * DAY_MS,
      };
    } else {
      const installation = managed.installations.find((i) => i.installation_id === installationId);
      if (!installation) return appError(400, "No such GitHub installation");
      if (!repos.every((r) => installation.repos.includes(r as string))) {
        return appError(400, "Pick repositories of that installation");
      }
      access = {
        github_auth: "app",
        github_installation_id: installation.installation_id,
        github_token_login: null,
        github_token_expires_ms: null,
      };
    }
    const agent = {
      agent_id: id,
      name,
      repos: repos as string[],
      ...access,
      max_run_cost_usd: budget,
      allow_bot_triggers: false,
      browser: false,
      model: "auto",
      llm_key_id: null,
      uses_own_key: false,
    };
    managed.agents.push(agent);
    return json(201, { agent });
  });

  router.post("/api/managed/github/token", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const token = textField(ctx.body, "token")?.trim() ?? "";
    if (!TOKEN.test(token)) return appError(400, "That doesn't look like a GitHub token");
    if (token.endsWith("_revoked")) return appError(400, "GitHub refused this token");
    return json(200, {
      login: tokenLogin(token),
      expires_ms: token.startsWith("ghp_") ? null : Date.now() + 30 * DAY_MS,
      repos: token.endsWith("_none") ? [] : tokenRepos(token),
    });
  });

  router.get("/api/managed/interest", (ctx) => {
    const who = memberOf(svc, ctx);
    if ("status" in who) return who;
    return json(200, { signup: stateOf(who.managed).interest.get(who.user) ?? null });
  });

  router.post("/api/managed/interest", (ctx) => {
    const who = memberOf(svc, ctx);
    if ("status" in who) return who;
    const repos = textField(ctx.body, "repos")?.trim() ?? "";
    const tasks = field(ctx.body, "tasks");
    const volume = textField(ctx.body, "weekly_volume");
    if (repos === "") return appError(400, "Say which repositories");
    if (!Array.isArray(tasks) || tasks.length === 0)
      return appError(400, "Pick what they should do");
    if (!volume) return appError(400, "Pick a weekly volume");
    const price = field(ctx.body, "price_usd_month");
    const note = field(ctx.body, "note");
    const signup = {
      repos,
      tasks: tasks.filter((t) => typeof t === "string"),
      weekly_volume: volume,
      price_usd_month: typeof price === "number" ? price : null,
      note: typeof note === "string" ? note : null,
    };
    stateOf(who.managed).interest.set(who.user, signup);
    return json(200, { signup });
  });

  router.put("/api/managed/budget", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const amount = field(ctx.body, "monthly_budget_usd");
    if (amount !== null && (typeof amount !== "number" || !(amount > 0))) {
      return appError(400, "The monthly budget must be above 0, or null for no cap");
    }
    who.managed.budgetUsd = amount;
    return noContent();
  });

  router.put("/api/managed/llm-key", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const state = stateOf(who.managed);
    if (!state.singleKeyMode) return appError(404, "This server keeps named keys");
    const key = keyBody(ctx.body);
    if (typeof key === "string") return appError(400, key);
    state.singleKey = { ...key, set_ms: Date.now() };
    return noContent();
  });

  router.delete("/api/managed/llm-key", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const state = stateOf(who.managed);
    if (!state.singleKeyMode) return appError(404, "This server keeps named keys");
    state.singleKey = null;
    return noContent();
  });

  router.put("/api/managed/llm-keys/:label", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const label = ctx.params.label ?? "";
    if (!LABEL.test(label)) return appError(400, "Invalid label");
    const key = keyBody(ctx.body);
    if (typeof key === "string") return appError(400, key);
    const keys = who.managed.llmKeys;
    const old = keys.find((k) => k.key_id === label);
    if (!old && keys.length >= MAX_KEYS) return appError(400, "Maximum 10 keys per org reached.");
    const record = { key_id: label, ...key, set_ms: Date.now() };
    who.managed.llmKeys = old ? keys.map((k) => (k === old ? record : k)) : [...keys, record];
    return noContent();
  });

  router.delete("/api/managed/llm-keys/:label", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const { managed } = who;
    if (!managed.llmKeys.some((k) => k.key_id === ctx.params.label)) {
      return appError(404, "No such key");
    }
    managed.llmKeys = managed.llmKeys.filter((k) => k.key_id !== ctx.params.label);
    for (const agent of managed.agents) {
      if (agent.llm_key_id === ctx.params.label) {
        agent.llm_key_id = null;
        agent.uses_own_key = false;
      }
    }
    return noContent();
  });

  const routesCaller = (ctx: Ctx, needManage: boolean) => {
    const who = caller(svc, ctx, needManage);
    if ("status" in who) return who;
    const state = stateOf(who.managed);
    if (!state.routesOffered) return appError(404, "Not found");
    return { who, state };
  };

  router.get("/api/github/webhook-routes", (ctx) => {
    const found = routesCaller(ctx, false);
    if ("status" in found) return found;
    return json(200, { routes: found.state.routes });
  });

  router.post("/api/github/webhook-routes", (ctx) => {
    const found = routesCaller(ctx, true);
    if ("status" in found) return found;
    const { state } = found;
    const route = readRoute(ctx.body, { id: `route-${state.nextRoute}` });
    if (typeof route === "string") return appError(400, route);
    state.nextRoute += 1;
    state.routes.push(route);
    return json(201, { route });
  });

  router.patch("/api/github/webhook-routes/:id", (ctx) => {
    const found = routesCaller(ctx, true);
    if ("status" in found) return found;
    const { state } = found;
    const old = state.routes.find((r) => r.id === ctx.params.id);
    if (!old) return appError(404, "No such route");
    const route = readRoute(ctx.body, old);
    if (typeof route === "string") return appError(400, route);
    state.routes = state.routes.map((r) => (r === old ? route : r));
    return json(200, { route });
  });

  router.delete("/api/github/webhook-routes/:id", (ctx) => {
    const found = routesCaller(ctx, true);
    if ("status" in found) return found;
    const { state } = found;
    if (!state.routes.some((r) => r.id === ctx.params.id)) return appError(404, "No such route");
    state.routes = state.routes.filter((r) => r.id !== ctx.params.id);
    return noContent();
  });
}

/** The single key of a single-key server, as the overview reports it. */
export function singleKeyOf(managed: ManagedWorld) {
  const state = stateOf(managed);
  return state.singleKeyMode ? { on: true, key: state.singleKey } : { on: false, key: null };
}

/** Control: single-key mode, the routes' 404 mode and the stored routes. */
export function registerManagedSetupControl(control: Router, svc: Service): void {
  control.post("/__control/managed/setup", (ctx) => {
    const space = textField(ctx.body, "space");
    if (!space) return json(400, { error: "space is required" });
    const state = stateOf(managedWorld(svc, space));
    const single = field(ctx.body, "singleKey");
    const routes = field(ctx.body, "routesOffered");
    if (typeof single === "boolean") state.singleKeyMode = single;
    if (typeof routes === "boolean") state.routesOffered = routes;
    return noContent();
  });
}
