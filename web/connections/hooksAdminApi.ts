// The client of the incoming webhook routes of the app backend
// ("/api/hooks-admin/routes"), as the signed-in owner or admin. Answers are
// read defensively; request bodies, which may carry a pasted signing secret,
// are never logged. Failures raise HooksAdminError.

import { appFetch } from "../core/appFetch";
import { isNumber, isObject, isText } from "../core/jsonValues";
import {
  HOOK_FORMATS,
  type HookFormat,
  type HookRouteUpdate,
  type HookRouteValue,
} from "./hookRouteRules";

export interface HookRoute {
  id: string;
  name: string;
  format: HookFormat;
  url: string;
  default_room: string;
  allowed_rooms: string[];
  mentions: string[];
  rate_per_hour: number;
  has_secret: boolean;
  enabled: boolean;
  last_delivery_at?: string;
}

export type HookOutcome = "posted" | "duplicate" | "rejected" | "failed";

export interface HookDelivery {
  id: string;
  outcome: HookOutcome;
  event_id: string | null;
  reason: string | null;
  room: string | null;
  created_at: string;
}

export class HooksAdminError extends Error {
  override readonly name = "HooksAdminError";

  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

export const HOOKS_ADMIN_PREFIX = "/api/hooks-admin/routes";

const OUTCOMES: readonly HookOutcome[] = ["posted", "duplicate", "rejected", "failed"];

const texts = (value: unknown) => (Array.isArray(value) ? value.filter(isText) : []);
const textOrNull = (value: unknown) => (isText(value) ? value : null);

export function readHookRoute(value: unknown): HookRoute | null {
  if (!isObject(value) || !isText(value.id) || !isText(value.url)) return null;
  if (!HOOK_FORMATS.includes(value.format as HookFormat)) return null;
  const defaultRoom = isText(value.default_room) ? value.default_room : "";
  return {
    id: value.id,
    name: isText(value.name) ? value.name : value.id,
    format: value.format as HookFormat,
    url: value.url,
    default_room: defaultRoom,
    allowed_rooms: texts(value.allowed_rooms),
    mentions: texts(value.mentions),
    rate_per_hour: isNumber(value.rate_per_hour) ? value.rate_per_hour : 60,
    has_secret: value.has_secret === true,
    enabled: value.enabled === true,
    ...(isText(value.last_delivery_at) ? { last_delivery_at: value.last_delivery_at } : {}),
  };
}

export function readHookDelivery(value: unknown): HookDelivery | null {
  if (!isObject(value) || !isText(value.id)) return null;
  if (!OUTCOMES.includes(value.outcome as HookOutcome)) return null;
  return {
    id: value.id,
    outcome: value.outcome as HookOutcome,
    event_id: textOrNull(value.event_id),
    reason: textOrNull(value.reason),
    room: textOrNull(value.room),
    created_at: isText(value.created_at) ? value.created_at : "",
  };
}

/** The error of an answer that is not OK. */
export async function hooksAdminFailure(res: Response): Promise<HooksAdminError> {
  let body: unknown;
  try {
    body = await res.json();
  } catch {
    body = undefined;
  }
  const error = isObject(body) ? body.error : undefined;
  return new HooksAdminError(res.status, isText(error) ? error : `Request failed (${res.status})`);
}

async function send(method: string, path: string, body?: unknown): Promise<unknown> {
  const res = await appFetch(path, {
    method,
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  if (!res.ok) throw await hooksAdminFailure(res);
  if (res.status === 204) return undefined;
  return res.json();
}

const pathOf = (id: string) => `${HOOKS_ADMIN_PREFIX}/${encodeURIComponent(id)}`;

function routeOf(answer: unknown): HookRoute {
  const route = readHookRoute(isObject(answer) ? answer.route : undefined);
  if (!route) throw new HooksAdminError(200, "The server sent an unreadable webhook");
  return route;
}

const secretOf = (answer: unknown) =>
  isObject(answer) && isText(answer.secret) ? answer.secret : undefined;

export interface RouteWithSecret {
  route: HookRoute;
  /** Only when the backend made it; shown once. */
  secret?: string;
}

const withSecret = (answer: unknown): RouteWithSecret => {
  const secret = secretOf(answer);
  return { route: routeOf(answer), ...(secret === undefined ? {} : { secret }) };
};

export const hooksAdminApi = {
  async list(): Promise<HookRoute[]> {
    const answer = await send("GET", HOOKS_ADMIN_PREFIX);
    const routes = isObject(answer) && Array.isArray(answer.routes) ? answer.routes : [];
    return routes.map(readHookRoute).filter((r): r is HookRoute => r !== null);
  },
  async create(value: HookRouteValue & { format: HookFormat }): Promise<RouteWithSecret> {
    return withSecret(await send("POST", HOOKS_ADMIN_PREFIX, value));
  },
  async update(id: string, changes: HookRouteUpdate | { enabled: boolean }): Promise<HookRoute> {
    return routeOf(await send("PATCH", pathOf(id), changes));
  },
  async remove(id: string): Promise<void> {
    await send("DELETE", pathOf(id));
  },
  /** Without a pasted secret the backend makes a new one. */
  async rotateSecret(id: string, pasted?: string): Promise<RouteWithSecret> {
    const body = pasted === undefined ? {} : { secret: pasted };
    return withSecret(await send("POST", `${pathOf(id)}/rotate-secret`, body));
  },
  async deliveries(id: string): Promise<HookDelivery[]> {
    const answer = await send("GET", `${pathOf(id)}/deliveries`);
    const list = isObject(answer) && Array.isArray(answer.deliveries) ? answer.deliveries : [];
    return list.map(readHookDelivery).filter((d): d is HookDelivery => d !== null);
  },
};
