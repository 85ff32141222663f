// The connectors and internet-access settings of managed agents on the app
// backend ("/api/managed/connectors", "/api/managed/egress"), kept beside
// the space's managed world and forgotten with it. Saved connector bodies
// are kept whole for tests to read through the control; no answer ever
// carries a secret back. Northwind starts with internet access on, write
// requests off, open mode and one blocked domain; a control makes the
// internet-access routes answer 404 or 503, and says whether Notion's sign-in
// is offered.

import { appError, field, json, noContent, textField, type Router } from "../http";
import type { Service } from "../service";
import { caller, managedWorld, type ManagedWorld } from "./managed";

export interface StoredConnectorBody {
  upstream_url: string;
  read_only: boolean;
  secret: string;
  auth_header: string;
  auth_prefix: string;
  kind?: "postgres" | "mysql";
}

interface EgressRec {
  enabled: boolean;
  allow_write: boolean;
  mode: "open" | "allowlist";
  denylist: string[];
  approved: { domain: string; reason?: string }[];
}

/** "offered", or the status every internet-access route answers. */
type EgressOffer = "offered" | 404 | 503;

interface ConnectionsState {
  bodies: Map<string, StoredConnectorBody>;
  egress: EgressRec;
  egressOffer: EgressOffer;
  notionSignIn: boolean;
}

const MAX_DOMAINS = 200;
const CONNECTOR_NAME = /^[a-z](?:[a-z0-9-]{0,30}[a-z0-9])?$/;
const DOMAIN = /^(?=.{1,253}$)([a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z0-9-]{2,63}$/;

const states = new WeakMap<ManagedWorld, ConnectionsState>();

function stateOf(managed: ManagedWorld): ConnectionsState {
  let state = states.get(managed);
  if (!state) {
    state = {
      bodies: new Map(),
      egress: {
        enabled: true,
        allow_write: false,
        mode: "open",
        denylist: managed.agents.length > 0 ? ["pastebin.com"] : [],
        approved: [],
      },
      egressOffer: "offered",
      notionSignIn: true,
    };
    states.set(managed, state);
  }
  return state;
}

/** A connector body as the client sends it, or the text of what is wrong with it. */
function readBody(body: unknown): StoredConnectorBody | string {
  const url = textField(body, "upstream_url");
  const readOnly = field(body, "read_only");
  const secret = textField(body, "secret");
  const header = textField(body, "auth_header");
  const prefix = textField(body, "auth_prefix");
  const kind = field(body, "kind");
  if (url === null || typeof readOnly !== "boolean" || secret === null) {
    return "upstream_url, read_only and secret are required";
  }
  if (header === null || prefix === null) return "auth_header and auth_prefix are required";
  if (kind !== undefined && kind !== "postgres" && kind !== "mysql") return "Unknown kind";
  if (kind === undefined && !url.startsWith("https://")) return "The URL must start with https://";
  if (kind !== undefined) {
    let parsed: URL;
    try {
      parsed = new URL(url);
    } catch {
      return "The connection string is not a valid URL";
    }
    if (parsed.password !== "") return "The password goes in its own field";
  }
  return {
    upstream_url: url,
    read_only: readOnly,
    secret,
    auth_header: header,
    auth_prefix: prefix,
    ...(kind ? { kind } : {}),
  };
}

export function registerManagedConnections(router: Router, svc: Service): void {
  router.put("/api/managed/connectors/:name", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const name = ctx.params.name!;
    if (!CONNECTOR_NAME.test(name)) return appError(400, "Invalid connector name");
    const body = readBody(ctx.body);
    if (typeof body === "string") return appError(400, body);
    stateOf(who.managed).bodies.set(name, body);
    const summary = {
      name,
      upstream_url: body.upstream_url,
      read_only: body.read_only,
      ...(body.kind ? { kind: body.kind } : {}),
    };
    const list = who.managed.connectors.filter((c) => c.name !== name);
    who.managed.connectors = [...list, summary];
    return json(200, { connector: summary });
  });

  router.delete("/api/managed/connectors/:name", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const name = ctx.params.name!;
    if (!who.managed.connectors.some((c) => c.name === name)) {
      return appError(404, "No such connector");
    }
    who.managed.connectors = who.managed.connectors.filter((c) => c.name !== name);
    stateOf(who.managed).bodies.delete(name);
    return noContent();
  });

  router.get("/api/managed/connectors/notion/oauth", (ctx) => {
    const who = caller(svc, ctx, false);
    if ("status" in who) return who;
    return json(200, { available: stateOf(who.managed).notionSignIn });
  });

  router.post("/api/managed/connectors/notion/oauth", (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    if (!stateOf(who.managed).notionSignIn) {
      return appError(404, "Notion sign-in is not set up on this server");
    }
    const readOnly = field(ctx.body, "read_only") !== false;
    const query = `space=${encodeURIComponent(who.space)}&read_only=${readOnly}`;
    return json(200, { url: `${svc.origins.app}/connectors/notion/authorize?${query}` });
  });

  // Where the sign-in address leads: Notion's own consent page in real life.
  router.get("/connectors/notion/authorize", () => ({
    status: 200,
    text: "Sign in to Notion (local service).",
  }));

  /** The caller and its settings, or the answer that refuses the request. */
  const egressOf = (ctx: Parameters<typeof caller>[1], needManage: boolean) => {
    const who = caller(svc, ctx, needManage);
    if ("status" in who) return who;
    const state = stateOf(who.managed);
    if (state.egressOffer === 404) return appError(404, "Not found");
    if (state.egressOffer === 503) return appError(503, "Internet access is not available");
    return state;
  };

  router.get("/api/managed/egress", (ctx) => {
    const state = egressOf(ctx, false);
    if ("status" in state) return state;
    return json(200, state.egress);
  });

  router.put("/api/managed/egress", (ctx) => {
    const state = egressOf(ctx, true);
    if ("status" in state) return state;
    const body = ctx.body;
    if (!body || typeof body !== "object" || Array.isArray(body)) {
      return appError(400, "Send a JSON object");
    }
    const next = { ...state.egress };
    for (const [name, value] of Object.entries(body as Record<string, unknown>)) {
      if (name === "enabled" || name === "allow_write") {
        if (typeof value !== "boolean") return appError(400, `Invalid ${name}`);
        next[name] = value;
      } else if (name === "mode") {
        if (value !== "open" && value !== "allowlist") return appError(400, "Invalid mode");
        next.mode = value;
      } else if (name === "denylist") {
        if (!Array.isArray(value) || !value.every((d) => typeof d === "string" && DOMAIN.test(d))) {
          return appError(400, "The blocked list takes plain domain names");
        }
        if (value.length > MAX_DOMAINS) return appError(400, `At most ${MAX_DOMAINS} domains`);
        next.denylist = [...new Set(value as string[])];
      } else {
        return appError(400, `Unknown field ${name}`);
      }
    }
    state.egress = next;
    return json(200, state.egress);
  });

  router.put("/api/managed/egress/domains/:domain", (ctx) => {
    const state = egressOf(ctx, true);
    if ("status" in state) return state;
    const domain = ctx.params.domain!;
    if (!DOMAIN.test(domain)) return appError(400, "That is not a domain name");
    const reason = textField(ctx.body, "reason")?.trim();
    const approved = state.egress.approved.filter((a) => a.domain !== domain);
    approved.push(reason ? { domain, reason } : { domain });
    state.egress = { ...state.egress, approved };
    return json(200, state.egress);
  });

  router.delete("/api/managed/egress/domains/:domain", (ctx) => {
    const state = egressOf(ctx, true);
    if ("status" in state) return state;
    const domain = ctx.params.domain!;
    if (!state.egress.approved.some((a) => a.domain === domain)) {
      return appError(404, "That domain is not allowed");
    }
    const approved = state.egress.approved.filter((a) => a.domain !== domain);
    state.egress = { ...state.egress, approved };
    return json(200, state.egress);
  });
}

/** Control: saved connector bodies, the internet-access offer, Notion's sign-in. */
export function registerManagedConnectionsControl(control: Router, svc: Service): void {
  control.get("/__control/managed/connectors", (ctx) => {
    const state = stateOf(managedWorld(svc, ctx.query.get("space") ?? ""));
    return json(200, { bodies: Object.fromEntries(state.bodies) });
  });

  control.post("/__control/managed/egress", (ctx) => {
    const space = textField(ctx.body, "space");
    const offer = field(ctx.body, "offer");
    if (!space || (offer !== "offered" && offer !== 404 && offer !== 503)) {
      return json(400, { error: 'space and offer ("offered", 404 or 503) are required' });
    }
    stateOf(managedWorld(svc, space)).egressOffer = offer;
    return noContent();
  });

  control.post("/__control/managed/notion", (ctx) => {
    const space = textField(ctx.body, "space");
    const available = field(ctx.body, "available");
    if (!space || typeof available !== "boolean") {
      return json(400, { error: "space and available (true or false) are required" });
    }
    stateOf(managedWorld(svc, space)).notionSignIn = available;
    return noContent();
  });
}
