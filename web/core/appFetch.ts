// The app-backend fetch. On the desktop the session token goes as a bearer
// token to the app origin only; the web build sends cookies. A 401 that says
// the engine key expired renews the engine token once and repeats; any other
// unrecovered 401 ends the session once (the expiry latch).

import { readJsonCopy } from "./apiError";
import { clientEnvironment } from "./clientEnvironment";
import { EngineClient } from "./engineClient";
import { getSessionToken } from "./sessionToken";

export { getSessionToken } from "./sessionToken";

/** The toast the session store shows when the app session has ended. */
export const SESSION_EXPIRED_MESSAGE = "Your session has expired. Please sign in again.";

export interface SessionExpiredHandler {
  onExpired: () => void;
}

let expired = false;
let handler: SessionExpiredHandler = { onExpired: () => {} };

export function setSessionExpiredHandler(next: SessionExpiredHandler): void {
  handler = next;
}

/** Called at every sign-in: the next unrecovered 401 ends the session again. */
export function armSessionExpiry(): void {
  expired = false;
}

/** Called at logout, so that requests still in flight cannot raise a second expiry. */
export function disarmSessionExpiry(): void {
  expired = true;
}

const WEB_SCHEME = /^https?:\/\//i;

/** An absolute address as it is, or a path joined to the app origin. */
export function appAddress(url: string): string {
  if (WEB_SCHEME.test(url)) return url;
  return `${clientEnvironment().appOrigin}${url.startsWith("/") ? "" : "/"}${url}`;
}

function sameOrigin(address: string, origin: string): boolean {
  try {
    return new URL(address).origin === new URL(origin).origin;
  } catch {
    return false;
  }
}

function noSessionAnswer(): Response {
  return new Response(JSON.stringify({ error: "No session token" }), {
    status: 401,
    statusText: "Unauthorized",
    headers: { "Content-Type": "application/json" },
  });
}

function withSessionBearer(init: RequestInit | undefined, token: string): RequestInit {
  const headers = new Headers(init?.headers);
  headers.set("Authorization", `Bearer ${token}`);
  return { ...init, headers };
}

async function expiryRule(answer: Response, repeat: () => Promise<Response>): Promise<Response> {
  if (expired) return answer;
  const body = await readJsonCopy(answer);
  const code = body && typeof body === "object" ? (body as { code?: unknown }).code : undefined;
  if (code === "expired_key" || code === "revoked_key") {
    const result = await EngineClient.refresh();
    if (result.kind === "unavailable") return answer;
    if (result.kind === "ok") {
      const again = await repeat();
      if (again.status !== 401) return again;
      answer = again;
    }
  }
  if (!expired) {
    expired = true;
    handler.onExpired();
  }
  return answer;
}

/** Fetch of the app backend with the member's session; never raises for a status. */
export async function appFetch(url: string, init?: RequestInit): Promise<Response> {
  const address = appAddress(url);
  if (clientEnvironment().isDesktop()) {
    const first = getSessionToken();
    if (!first) return noSessionAnswer();
    if (!sameOrigin(address, clientEnvironment().appOrigin)) return fetch(address, init);
    let answer = await fetch(address, withSessionBearer(init, first));
    if (answer.status !== 401) return answer;
    // Renewed while this request was under way: the old token no longer
    // works, so it is repeated once with the stored one before anything expires.
    const renewed = getSessionToken();
    if (renewed && renewed !== first) {
      answer = await fetch(address, withSessionBearer(init, renewed));
      if (answer.status !== 401) return answer;
    }
    // A renewal through the app backend may have replaced the session token.
    return expiryRule(answer, () =>
      fetch(address, withSessionBearer(init, getSessionToken() ?? first)),
    );
  }
  const send = () => fetch(address, { ...init, credentials: "include" });
  const answer = await send();
  if (answer.status === 401 && getSessionToken()) return expiryRule(answer, send);
  return answer;
}

/** Fetch of the app backend without a session (sign-in, sign-up, invitations). */
export function appFetchPublic(url: string, init?: RequestInit): Promise<Response> {
  const address = appAddress(url);
  if (clientEnvironment().isDesktop()) return fetch(address, init);
  return fetch(address, { ...init, credentials: "include" });
}
