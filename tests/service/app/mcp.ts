// A space's remote MCP servers on the app backend ("/api/managed/mcp-servers").
// Refreshing connects nowhere: it answers the server's seeded tool list, and
// a control marks a tool changed (which turns it off). Northwind starts with
// "firecrawl" and its four tools. Addresses are refused by a literal check:
// https only, no credentials, no loopback, private or link-local hosts.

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
import { caller } from "./managed";

type Policy = "off" | "read" | "write";

interface ToolRec {
  name: string;
  description?: string;
  policy: Policy;
  suggested: Policy;
  changed: boolean;
}

interface ServerRec {
  name: string;
  url: string;
  auth_header?: string;
  secret: string | null;
  enabled: boolean;
  enabled_agents: string[];
  tools: ToolRec[];
  last_refresh_ms: number;
  last_error?: string;
}

const MAX_SERVERS = 10;
const NAME = /^[a-z0-9][a-z0-9-]{1,30}$/;
const POLICIES: readonly Policy[] = ["off", "read", "write"];

const FIRECRAWL_TOOLS: ToolRec[] = [
  {
    name: "scrape",
    description: "Fetch one page as markdown.",
    policy: "read",
    suggested: "read",
    changed: false,
  },
  {
    name: "crawl",
    description: "Follow the links of a site and fetch its pages.",
    policy: "off",
    suggested: "read",
    changed: false,
  },
  {
    name: "search",
    description: "Search the web and fetch the top results.",
    policy: "read",
    suggested: "read",
    changed: false,
  },
  {
    name: "extract",
    description: "Pull structured data out of pages with a schema.",
    policy: "off",
    suggested: "write",
    changed: false,
  },
];

/** The tools a refresh finds on a newly added server. */
const DISCOVERED: ToolRec[] = [
  {
    name: "search_docs",
    description: "Search the documentation.",
    policy: "off",
    suggested: "read",
    changed: false,
  },
  {
    name: "fetch_page",
    description: "Read one documentation page.",
    policy: "off",
    suggested: "read",
    changed: false,
  },
  {
    name: "open_issue",
    description: "File an issue about a page.",
    policy: "off",
    suggested: "write",
    changed: false,
  },
];

const states = new WeakMap<World, Map<string, ServerRec[]>>();

function serversOf(svc: Service, space: string): ServerRec[] {
  let spaces = states.get(svc.world);
  if (!spaces) {
    spaces = new Map();
    states.set(svc.world, spaces);
  }
  let list = spaces.get(space);
  if (!list) {
    list =
      space === "northwind"
        ? [
            {
              name: "firecrawl",
              url: "https://mcp.firecrawl.example/v1/mcp",
              auth_header: "Authorization",
              secret: "Bearer fc-seeded",
              enabled: true,
              enabled_agents: ["nw-scout"],
              tools: FIRECRAWL_TOOLS.map((t) => ({ ...t })),
              last_refresh_ms: svc.world.now() - 3 * 3600_000,
            },
          ]
        : [];
    spaces.set(space, list);
  }
  return list;
}

function view(server: ServerRec) {
  return {
    name: server.name,
    url: server.url,
    ...(server.auth_header ? { auth_header: server.auth_header } : {}),
    has_secret: server.secret !== null,
    enabled: server.enabled,
    enabled_agents: server.enabled_agents,
    tools: server.tools,
    last_refresh_ms: server.last_refresh_ms,
    ...(server.last_error ? { last_error: server.last_error } : {}),
  };
}

const mcpError = (status: number, code: string, error: string) => appError(status, error, code);

/** Loopback, private and link-local hosts, told from the address text alone. */
function isInternalHost(host: string): boolean {
  const h = host.replace(/^\[|\]$/g, "").toLowerCase();
  if (h === "localhost" || h.endsWith(".localhost") || h.endsWith(".local")) return true;
  if (
    h === "::1" ||
    h === "::" ||
    h.startsWith("fe80:") ||
    h.startsWith("fc") ||
    h.startsWith("fd")
  ) {
    return h.includes(":");
  }
  const v4 = /^(\d+)\.(\d+)\.(\d+)\.(\d+)$/.exec(h);
  if (!v4) return false;
  const [a, b] = [Number(v4[1]), Number(v4[2])];
  return (
    a === 0 ||
    a === 10 ||
    a === 127 ||
    (a === 169 && b === 254) ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 192 && b === 168) ||
    (a === 100 && b >= 64 && b <= 127)
  );
}

function urlProblem(text: string): Reply | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return mcpError(400, "invalid_url", "Invalid URL");
  }
  if (url.protocol !== "https:" || url.username || url.password) {
    return mcpError(400, "invalid_url", "Invalid URL");
  }
  if (isInternalHost(url.hostname)) return mcpError(400, "ssrf_blocked", "Blocked address");
  return null;
}

export function registerMcp(router: Router, svc: Service): void {
  const base = "/api/managed/mcp-servers";

  const serverOf = (ctx: Ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const server = serversOf(svc, who.space).find((s) => s.name === ctx.params.name);
    if (!server) return mcpError(404, "not_found", "No such server");
    return { who, server };
  };

  router.get(base, (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    return json(200, serversOf(svc, who.space).map(view));
  });

  router.post(base, (ctx) => {
    const who = caller(svc, ctx, true);
    if ("status" in who) return who;
    const list = serversOf(svc, who.space);
    const name = textField(ctx.body, "name") ?? "";
    if (!NAME.test(name) || name.includes("ovela"))
      return mcpError(400, "invalid_name", "Invalid name");
    const bad = urlProblem(textField(ctx.body, "url") ?? "");
    if (bad) return bad;
    if (list.some((s) => s.name === name)) return mcpError(409, "exists", "Exists");
    if (list.length >= MAX_SERVERS) return mcpError(409, "mcp_server_limit", "Too many servers");
    const header = textField(ctx.body, "auth_header");
    const secret = textField(ctx.body, "auth_secret");
    const server: ServerRec = {
      name,
      url: textField(ctx.body, "url")!,
      ...(header ? { auth_header: header } : {}),
      secret: secret ? secret : null,
      enabled: true,
      enabled_agents: [],
      tools: DISCOVERED.map((t) => ({ ...t })),
      last_refresh_ms: svc.world.now(),
    };
    list.push(server);
    return json(201, view(server));
  });

  router.patch(`${base}/:name`, (ctx) => {
    const found = serverOf(ctx);
    if ("status" in found) return found;
    const { who, server } = found;
    const next = { ...server };
    const enabled = field(ctx.body, "enabled");
    if (enabled !== undefined) {
      if (typeof enabled !== "boolean") return appError(400, "Invalid enabled");
      next.enabled = enabled;
    }
    const agents = field(ctx.body, "enabled_agents");
    if (agents !== undefined) {
      const known = new Set(who.managed.agents.map((a) => a.agent_id));
      if (!Array.isArray(agents) || !agents.every((a) => typeof a === "string" && known.has(a))) {
        return appError(400, "Unknown agent");
      }
      next.enabled_agents = [...new Set(agents as string[])];
    }
    const url = field(ctx.body, "url");
    if (url !== undefined) {
      const bad =
        typeof url === "string" ? urlProblem(url) : mcpError(400, "invalid_url", "Invalid URL");
      if (bad) return bad;
      next.url = url as string;
    }
    const header = field(ctx.body, "auth_header");
    if (header !== undefined) {
      if (typeof header !== "string") return appError(400, "Invalid auth_header");
      if (header === "") delete next.auth_header;
      else next.auth_header = header;
    }
    const secret = field(ctx.body, "auth_secret");
    if (secret !== undefined) {
      if (typeof secret !== "string") return appError(400, "Invalid auth_secret");
      next.secret = secret === "" ? null : secret;
    }
    Object.assign(server, next);
    return json(200, view(server));
  });

  router.delete(`${base}/:name`, (ctx) => {
    const found = serverOf(ctx);
    if ("status" in found) return found;
    const list = serversOf(svc, found.who.space);
    list.splice(list.indexOf(found.server), 1);
    return noContent();
  });

  router.post(`${base}/:name/refresh`, (ctx) => {
    const found = serverOf(ctx);
    if ("status" in found) return found;
    found.server.last_refresh_ms = svc.world.now();
    delete found.server.last_error;
    return json(200, view(found.server));
  });

  router.patch(`${base}/:name/tools`, (ctx) => {
    const found = serverOf(ctx);
    if ("status" in found) return found;
    const { server } = found;
    const apply = field(ctx.body, "apply");
    const tools = field(ctx.body, "tools");
    const bulk: Record<string, (t: ToolRec) => Policy> = {
      suggested: (t) => t.suggested,
      all_read: () => "read",
      all_write: () => "write",
      all_off: () => "off",
    };
    if (typeof apply === "string" && bulk[apply]) {
      const policy = bulk[apply];
      server.tools = server.tools.map((t) => ({ ...t, policy: policy(t), changed: false }));
    } else if (tools && typeof tools === "object" && !Array.isArray(tools)) {
      const entries = Object.entries(tools as Record<string, unknown>);
      if (
        !entries.every(
          ([n, p]) => server.tools.some((t) => t.name === n) && POLICIES.includes(p as Policy),
        )
      ) {
        return appError(400, "Unknown tool or policy");
      }
      const set = new Map(entries as [string, Policy][]);
      server.tools = server.tools.map((t) =>
        set.has(t.name) ? { ...t, policy: set.get(t.name)!, changed: false } : t,
      );
    } else {
      return appError(400, "Send apply or tools");
    }
    return json(200, view(server));
  });
}

/** Control: a tool of a server changed upstream, so it turns off. */
export function registerMcpControl(control: Router, svc: Service): void {
  control.post("/__control/mcp/changed-tool", (ctx) => {
    const space = textField(ctx.body, "space");
    const server = textField(ctx.body, "server");
    const tool = textField(ctx.body, "tool");
    if (!space || !server || !tool)
      return json(400, { error: "space, server and tool are required" });
    const rec = serversOf(svc, space).find((s) => s.name === server);
    const found = rec?.tools.find((t) => t.name === tool);
    if (!rec || !found) return json(404, { error: "No such tool" });
    found.policy = "off";
    found.changed = true;
    return noContent();
  });
}
