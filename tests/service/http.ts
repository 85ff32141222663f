// The HTTP layer of the local service: one router per origin, the request
// log, scripted answers, CORS for the page origins, and small reply helpers.

import type { IncomingMessage, ServerResponse } from "node:http";

export type OriginName = "engine" | "app" | "store";

/** One request as the service saw it, for tests to assert on. */
export interface LoggedRequest {
  seq: number;
  at: number;
  origin: OriginName;
  method: string;
  /** The path exactly as sent (still percent-encoded). */
  path: string;
  /** The query as sent, without the "?". */
  rawQuery: string;
  query: Record<string, string>;
  /** Header names in lower case. */
  headers: Record<string, string>;
  /** JSON bodies parsed, text bodies as text, other bodies as their size. */
  body: unknown;
  /** The status answered, or null while pending; 0 when the connection was dropped. */
  status: number | null;
  /** Whether a scripted answer took this request. */
  scripted: boolean;
}

/** An answer scripted by a test for the next calls of one route. */
export interface ScriptRule {
  origin?: OriginName;
  method?: string;
  /** The path to match: exact, or with "*" standing for any run of characters. */
  path: string;
  /** How many calls it answers (default 1). */
  times?: number;
  status?: number;
  /** A JSON body; `text` sends a raw text body instead. */
  body?: unknown;
  text?: string;
  headers?: Record<string, string>;
  /** Wait this long before answering (or before letting the real route answer). */
  delayMs?: number;
  /** Destroy the connection instead of answering: the client sees a network failure. */
  drop?: boolean;
}

export interface Reply {
  status: number;
  body?: unknown;
  text?: string;
  headers?: Record<string, string>;
}

export interface Ctx {
  req: IncomingMessage;
  res: ServerResponse;
  origin: OriginName;
  method: string;
  path: string;
  params: Record<string, string>;
  query: URLSearchParams;
  headers: Record<string, string>;
  body: unknown;
  rawBody: Buffer;
  log: LoggedRequest;
  /** Set by a route that writes the answer itself (streams, object downloads). */
  tookOver: boolean;
}

export type Handler = (ctx: Ctx) => Reply | undefined | Promise<Reply | undefined>;

interface Route {
  method: string;
  segments: string[];
  handler: Handler;
}

export const json = (status: number, body: unknown, headers?: Record<string, string>): Reply => ({
  status,
  body,
  ...(headers ? { headers } : {}),
});
export const noContent = (): Reply => ({ status: 204 });

/** Engine errors carry an object with a code and a message. */
export const engineError = (status: number, code: string, message: string): Reply =>
  json(status, { error: { code, message } });

/** App-backend errors carry a text and, where clients branch on it, a code. */
export const appError = (status: number, error: string, code?: string, extra?: object): Reply =>
  json(status, { error, ...(code ? { code } : {}), ...extra });

export class Router {
  private readonly routes: Route[] = [];

  add(method: string, pattern: string, handler: Handler): this {
    this.routes.push({ method, segments: pattern.split("/").slice(1), handler });
    return this;
  }
  get(pattern: string, handler: Handler) {
    return this.add("GET", pattern, handler);
  }
  post(pattern: string, handler: Handler) {
    return this.add("POST", pattern, handler);
  }
  put(pattern: string, handler: Handler) {
    return this.add("PUT", pattern, handler);
  }
  patch(pattern: string, handler: Handler) {
    return this.add("PATCH", pattern, handler);
  }
  delete(pattern: string, handler: Handler) {
    return this.add("DELETE", pattern, handler);
  }

  /** The route for a method and a raw path, with its decoded parameters. */
  match(
    method: string,
    rawPath: string,
  ): { handler: Handler; params: Record<string, string> } | "no-method" | null {
    const parts = rawPath.split("/").slice(1);
    let pathMatched = false;
    for (const route of this.routes) {
      const params = matchSegments(route.segments, parts);
      if (!params) continue;
      pathMatched = true;
      if (route.method === method) return { handler: route.handler, params };
    }
    return pathMatched ? "no-method" : null;
  }
}

function matchSegments(pattern: string[], parts: string[]): Record<string, string> | null {
  if (pattern.length !== parts.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const want = pattern[i]!;
    const got = parts[i]!;
    if (want.startsWith(":")) {
      let value: string;
      try {
        value = decodeURIComponent(got);
      } catch {
        return null;
      }
      if (value === "") return null;
      params[want.slice(1)] = value;
    } else if (want !== got) {
      return null;
    }
  }
  return params;
}

/** Whether a path matches a script's pattern ("*" is any run of characters). */
export function pathMatches(pattern: string, path: string): boolean {
  const re = new RegExp(
    "^" +
      pattern
        .split("*")
        .map((piece) => piece.replace(/[.+?^${}()|[\]\\]/g, "\\$&"))
        .join(".*") +
      "$",
  );
  return re.test(path);
}

// --- CORS -------------------------------------------------------------------

const LOOPBACK_PAGE = /^https?:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d+)?$/;
export const DESKTOP_PAGE_ORIGIN = "app://localhost";
const ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
const ALLOWED_HEADERS = ["authorization", "content-type", "if-none-match"];

/** Page origins the service answers: the desktop page, loopback web builds, and extras. */
export function isAllowedOrigin(origin: string, extra: readonly string[]): boolean {
  return origin === DESKTOP_PAGE_ORIGIN || LOOPBACK_PAGE.test(origin) || extra.includes(origin);
}

function corsHeaders(req: IncomingMessage, extra: readonly string[]): Record<string, string> {
  const origin = req.headers.origin;
  if (typeof origin !== "string" || !isAllowedOrigin(origin, extra)) return {};
  return {
    "Access-Control-Allow-Origin": origin,
    "Access-Control-Allow-Credentials": "true",
    "Access-Control-Expose-Headers": "ETag, Content-Length",
    Vary: "Origin",
  };
}

/** The preflight answer: 204 with the allowed methods and headers, or 403. */
function preflight(req: IncomingMessage, extra: readonly string[]): Reply {
  const cors = corsHeaders(req, extra);
  if (!cors["Access-Control-Allow-Origin"]) return { status: 403, text: "origin not allowed" };
  const asked = String(req.headers["access-control-request-headers"] ?? "")
    .split(",")
    .map((h) => h.trim().toLowerCase())
    .filter((h) => h !== "");
  const refused = asked.filter((h) => !ALLOWED_HEADERS.includes(h));
  if (refused.length > 0) return { status: 403, text: `header not allowed: ${refused.join(", ")}` };
  return {
    status: 204,
    headers: {
      ...cors,
      "Access-Control-Allow-Methods": ALLOWED_METHODS,
      "Access-Control-Allow-Headers": "Authorization, Content-Type, If-None-Match",
      "Access-Control-Max-Age": "600",
    },
  };
}

// --- the request pipeline ---------------------------------------------------

export interface PipelineDeps {
  origin: OriginName;
  router: Router;
  control: Router;
  extraOrigins: readonly string[];
  record(entry: Omit<LoggedRequest, "seq" | "at">): LoggedRequest;
  takeScript(origin: OriginName, method: string, path: string): ScriptRule | null;
}

const MAX_BODY = 64 * 1024 * 1024;

function readBody(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new Error("body too large"));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

function parseBody(raw: Buffer, contentType: string): unknown {
  if (raw.length === 0) return null;
  if (/json/i.test(contentType)) {
    try {
      return JSON.parse(raw.toString("utf8"));
    } catch {
      return raw.toString("utf8");
    }
  }
  if (/^text\//i.test(contentType) || contentType === "") return raw.toString("utf8");
  return { bytes: raw.length };
}

function flatHeaders(req: IncomingMessage): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [name, value] of Object.entries(req.headers)) {
    if (value === undefined) continue;
    out[name.toLowerCase()] = Array.isArray(value) ? value.join(", ") : value;
  }
  return out;
}

export function send(res: ServerResponse, reply: Reply, cors: Record<string, string>): void {
  if (res.headersSent || res.destroyed) return;
  const headers: Record<string, string> = {
    ...cors,
    "Cache-Control": "no-store",
    ...reply.headers,
  };
  let payload: string | undefined;
  if (reply.text !== undefined) {
    payload = reply.text;
    headers["Content-Type"] ??= "text/plain; charset=utf-8";
  } else if (reply.body !== undefined && reply.status !== 204 && reply.status !== 304) {
    payload = JSON.stringify(reply.body);
    headers["Content-Type"] ??= "application/json";
  }
  res.writeHead(reply.status, headers);
  res.end(payload);
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

/** Handles one request: preflight, log, control, scripts, then the route. */
export async function handle(
  deps: PipelineDeps,
  req: IncomingMessage,
  res: ServerResponse,
): Promise<void> {
  const url = new URL(req.url ?? "/", "http://service.invalid");
  const [rawPath = "/", ...queryPieces] = (req.url ?? "/").split("?");
  const rawQuery = queryPieces.join("?");
  const method = (req.method ?? "GET").toUpperCase();
  const cors = corsHeaders(req, deps.extraOrigins);

  let raw: Buffer;
  try {
    raw = await readBody(req);
  } catch {
    send(res, { status: 413, text: "body too large" }, cors);
    return;
  }
  const headers = flatHeaders(req);
  const body = parseBody(raw, headers["content-type"] ?? "");
  const base = {
    req,
    res,
    origin: deps.origin,
    method,
    path: rawPath,
    query: url.searchParams,
    headers,
    body,
    rawBody: raw,
  };

  if (rawPath.startsWith("/__control/")) {
    const found = deps.control.match(method, rawPath);
    if (!found || found === "no-method") {
      send(res, { status: 404, body: { error: "no such control route" } }, {});
      return;
    }
    const ctx = makeCtx(base, found.params, null);
    await runHandler(found.handler, ctx, {});
    return;
  }

  const log = deps.record({
    origin: deps.origin,
    method,
    path: rawPath,
    rawQuery,
    query: Object.fromEntries(url.searchParams),
    headers,
    body,
    status: null,
    scripted: false,
  });
  res.on("finish", () => {
    log.status = res.statusCode;
  });
  res.on("close", () => {
    if (log.status === null && !res.writableFinished)
      log.status = res.headersSent ? res.statusCode : 0;
  });

  const rule = deps.takeScript(deps.origin, method, rawPath);
  if (rule) {
    log.scripted = true;
    if (await answerScript(rule, req, res, cors)) return;
  }

  if (method === "OPTIONS" && req.headers["access-control-request-method"]) {
    send(res, preflight(req, deps.extraOrigins), {});
    return;
  }

  const found = deps.router.match(method, rawPath);
  if (found === null) {
    send(res, notFound(deps.origin), cors);
    return;
  }
  if (found === "no-method") {
    send(res, { status: 405, body: { error: "Method not allowed" } }, cors);
    return;
  }
  const ctx = makeCtx(base, found.params, log);
  await runHandler(found.handler, ctx, cors);
}

function notFound(origin: OriginName): Reply {
  return origin === "engine"
    ? engineError(404, "not_found", "Not found")
    : origin === "app"
      ? appError(404, "Not found")
      : { status: 404, text: "not found" };
}

/** Plays a scripted answer; false when the rule only delays the real route. */
async function answerScript(
  rule: ScriptRule,
  req: IncomingMessage,
  res: ServerResponse,
  cors: Record<string, string>,
): Promise<boolean> {
  if (rule.delayMs) await sleep(rule.delayMs);
  if (rule.drop) {
    req.socket.destroy();
    return true;
  }
  if (rule.status === undefined) return false;
  const reply: Reply = { status: rule.status };
  if (rule.headers) reply.headers = rule.headers;
  if (rule.text !== undefined) reply.text = rule.text;
  else if (rule.body !== undefined) reply.body = rule.body;
  send(res, reply, cors);
  return true;
}

function makeCtx(
  base: Omit<Ctx, "params" | "log" | "tookOver">,
  params: Record<string, string>,
  log: LoggedRequest | null,
): Ctx {
  return { ...base, params, log: log ?? ({} as LoggedRequest), tookOver: false };
}

async function runHandler(handler: Handler, ctx: Ctx, cors: Record<string, string>): Promise<void> {
  let reply: Reply | undefined;
  try {
    reply = await handler(ctx);
  } catch (error) {
    reply = { status: 500, body: { error: { code: "internal", message: String(error) } } };
  }
  if (ctx.tookOver) return;
  send(ctx.res, reply ?? noContent(), cors);
}

export { corsHeaders };

// --- small readers for request bodies ----------------------------------------

export function field(body: unknown, name: string): unknown {
  return body && typeof body === "object" && !Array.isArray(body)
    ? (body as Record<string, unknown>)[name]
    : undefined;
}
export function textField(body: unknown, name: string): string | null {
  const value = field(body, name);
  return typeof value === "string" ? value : null;
}
