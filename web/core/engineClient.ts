// The engine client: the page's engine session (token, refresh token, space),
// the bearer token on every engine request, one shared token refresh on 401,
// and the error callback that the session store turns into toasts.

import { errorMessageOf, readJsonCopy } from "./apiError";
import { clientEnvironment } from "./clientEnvironment";
import { getSessionToken } from "./sessionToken";

export interface EngineSession {
  token: string | null;
  refreshToken: string | null;
  space: string | null;
}

/** The tokens browser storage holds for the signed-in member. */
export interface StoredTokens {
  token?: string | null;
  refreshToken?: string | null;
  sessionToken?: string | null;
  space?: string | null;
}

export interface EngineCallbacks {
  /** New tokens were obtained or adopted; the session store saves them. */
  onTokens?: (token: string, refreshToken: string, sessionToken?: string) => void;
  /** The engine session can no longer be used; the session store logs out. */
  onAuthFailure?: () => void;
  /** A request failed and is not silent; the session store shows an error toast. */
  onError?: (message: string) => void;
  /** The member's tokens in browser storage, or null. */
  storedTokens?: () => StoredTokens | null;
}

export type TokenRefreshResult =
  { kind: "ok"; token: string } | { kind: "rejected" } | { kind: "unavailable" };

/** A fetch init plus the client's own options, which are not passed to fetch. */
export interface EngineRequestOptions extends RequestInit {
  /** No error toast for this call. */
  silent?: boolean;
  /** Statuses of this call that raise no toast. */
  silentOn?: readonly number[];
}

export const TOKEN_REFRESH_LOCK = "ovela-token-refresh";

const EMPTY: EngineSession = { token: null, refreshToken: null, space: null };
const noop = () => {};

let session: EngineSession = { ...EMPTY };
let callbacks: Required<Omit<EngineCallbacks, "storedTokens">> &
  Pick<EngineCallbacks, "storedTokens"> = {
  onTokens: noop,
  onAuthFailure: noop,
  onError: noop,
};
let inFlight: Promise<TokenRefreshResult> | null = null;

const OK = (token: string): TokenRefreshResult => ({ kind: "ok", token });
const REJECTED: TokenRefreshResult = { kind: "rejected" };
const UNAVAILABLE: TokenRefreshResult = { kind: "unavailable" };

function isNonEmpty(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

function withBearer(init: RequestInit, token: string): RequestInit {
  const headers = new Headers({ Authorization: `Bearer ${token}` });
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  return { ...init, headers };
}

/**
 * Runs the work under the cross-tab refresh lock where the page has Web
 * Locks. `waited` tells the work whether another tab held the lock first
 * (and so may have renewed the token already).
 */
async function underRefreshLock<T>(work: (waited: boolean) => Promise<T>): Promise<T> {
  const locks = typeof navigator === "undefined" ? undefined : navigator.locks;
  if (!locks || typeof locks.request !== "function") return work(false);
  let began = false;
  try {
    const NOT_TAKEN = Symbol("not taken");
    const free = await locks.request(TOKEN_REFRESH_LOCK, { ifAvailable: true }, (lock) => {
      if (!lock) return NOT_TAKEN;
      began = true;
      return work(false);
    });
    if (free !== NOT_TAKEN) return free as T;
    return await locks.request(TOKEN_REFRESH_LOCK, () => {
      began = true;
      return work(true);
    });
  } catch (error) {
    if (began) throw error;
    return work(false);
  }
}

// Storage written by another tab reaches this one a moment after that tab
// lets go of the lock: how long to look for its renewed token.
const ADOPT_WAIT_MS = 500;
const ADOPT_POLL_MS = 20;

async function readRenewal(
  res: Response,
  fields: readonly string[],
): Promise<Record<string, string> | null> {
  let body: unknown;
  try {
    body = await res.json();
  } catch {
    return null;
  }
  if (!body || typeof body !== "object") return null;
  const record = body as Record<string, unknown>;
  const out: Record<string, string> = {};
  for (const name of fields) {
    const value = record[name];
    if (!isNonEmpty(value)) return null;
    out[name] = value;
  }
  return out;
}

type Renewed = StoredTokens & { token: string; refreshToken: string };

function renewedElsewhere(before: string | null): Renewed | null {
  let stored: StoredTokens | null = null;
  try {
    stored = callbacks.storedTokens?.() ?? null;
  } catch {
    return null;
  }
  return stored &&
    isNonEmpty(stored.token) &&
    isNonEmpty(stored.refreshToken) &&
    stored.token !== before &&
    stored.space === session.space
    ? (stored as Renewed)
    : null;
}

async function renew(before: string | null, waited: boolean): Promise<TokenRefreshResult> {
  // Another request of this page renewed the token meanwhile.
  if (session.token !== null && session.token !== before) return OK(session.token);

  // Another tab renewed first: adopt what it stored instead of spending our refresh token.
  let stored = renewedElsewhere(before);
  if (!stored && waited && callbacks.storedTokens) {
    const until = Date.now() + ADOPT_WAIT_MS;
    while (!stored && Date.now() < until) {
      await new Promise((r) => setTimeout(r, ADOPT_POLL_MS));
      if (session.token !== null && session.token !== before) return OK(session.token);
      stored = renewedElsewhere(before);
    }
  }
  if (stored) {
    session = { ...session, token: stored.token, refreshToken: stored.refreshToken };
    callbacks.onTokens(stored.token, stored.refreshToken, stored.sessionToken ?? undefined);
    return OK(stored.token);
  }

  const space = session.space;
  try {
    const env = clientEnvironment();
    const sessionToken = getSessionToken();
    let res: Response;
    if (sessionToken) {
      res = await fetch(
        `${env.appOrigin}/api/auth/refresh`,
        env.isDesktop()
          ? { method: "POST", headers: { Authorization: `Bearer ${sessionToken}` } }
          : { method: "POST", credentials: "include" },
      );
    } else {
      if (!session.refreshToken || !session.space) return REJECTED;
      res = await fetch(
        `${env.engineOrigin}/v1/spaces/${encodeURIComponent(session.space)}/refresh`,
        {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ refresh_token: session.refreshToken }),
        },
      );
    }
    if (res.status === 429 || res.status >= 500) return UNAVAILABLE;
    if (!res.ok) return REJECTED;
    const fields = sessionToken
      ? await readRenewal(res, ["ovela_token", "ovela_refresh_token", "sessionToken"])
      : await readRenewal(res, ["token", "refresh_token"]);
    if (!fields) return UNAVAILABLE;
    // The member signed out or switched space while the renewal ran: it is no longer theirs.
    if (session.space !== space || (before !== null && session.token === null)) return UNAVAILABLE;
    const token = sessionToken ? fields.ovela_token! : fields.token!;
    const refreshToken = sessionToken ? fields.ovela_refresh_token! : fields.refresh_token!;
    session = { ...session, token, refreshToken };
    if (sessionToken) callbacks.onTokens(token, refreshToken, fields.sessionToken);
    else callbacks.onTokens(token, refreshToken);
    return OK(token);
  } catch {
    return UNAVAILABLE;
  }
}

function refresh(): Promise<TokenRefreshResult> {
  if (inFlight) return inFlight;
  const before = session.token;
  const promise = underRefreshLock((waited) => renew(before, waited)).finally(() => {
    if (inFlight === promise) inFlight = null;
  });
  inFlight = promise;
  return promise;
}

async function request(path: string, options?: EngineRequestOptions): Promise<Response> {
  const { silent, silentOn, ...init } = options ?? {};
  const url = `${clientEnvironment().engineOrigin}${path}`;
  const first = session.token;
  if (first === null) return options ? fetch(url, init) : fetch(url);

  let res = await fetch(url, withBearer(init, first));
  if (res.status === 401) {
    const current = session.token;
    // Signed out while the request ran: hand the 401 back.
    if (current === null) return res;
    if (current !== first) res = await fetch(url, withBearer(init, current));
  }
  if (res.status === 401) {
    const renewable = session.refreshToken !== null || getSessionToken() !== null;
    const result = renewable ? await refresh() : REJECTED;
    if (result.kind === "ok") {
      res = await fetch(url, withBearer(init, result.token));
      if (res.status === 401) callbacks.onAuthFailure();
    } else if (result.kind === "rejected") {
      callbacks.onAuthFailure();
    }
  }
  if (!res.ok && res.status !== 401 && !silent && !(silentOn ?? []).includes(res.status)) {
    callbacks.onError(errorMessageOf(await readJsonCopy(res), res.status));
  }
  return res;
}

export const EngineClient = {
  /** Replaces the engine session with a copy of `session` and installs the callbacks. */
  configure(next: EngineSession, cbs: EngineCallbacks): void {
    session = { token: next.token, refreshToken: next.refreshToken, space: next.space };
    callbacks = {
      onTokens: cbs.onTokens ?? noop,
      onAuthFailure: cbs.onAuthFailure ?? noop,
      onError: cbs.onError ?? noop,
      ...(cbs.storedTokens ? { storedTokens: cbs.storedTokens } : {}),
    };
  },
  /** Replaces the engine session with a copy; the callbacks stay. */
  setSession(next: EngineSession): void {
    session = { token: next.token, refreshToken: next.refreshToken, space: next.space };
  },
  getSession(): EngineSession {
    return { ...session };
  },
  /** The current engine token; compare it across an await to drop an older session's answer. */
  getToken(): string | null {
    return session.token;
  },
  request,
  refresh,
  /** Session back to nulls, callbacks to no-ops, in-flight refresh forgotten. */
  reset(): void {
    session = { ...EMPTY };
    callbacks = { onTokens: noop, onAuthFailure: noop, onError: noop };
    inFlight = null;
  },
};

export const engineRequest = request;
