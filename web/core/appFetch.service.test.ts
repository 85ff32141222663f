import { describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import type { ScriptRule } from "../../tests/service/controlClient";
import {
  appFetch,
  appFetchPublic,
  armSessionExpiry,
  disarmSessionExpiry,
  setSessionExpiredHandler,
} from "./appFetch";
import { setClientEnvironment } from "./clientEnvironment";
import { EngineClient } from "./engineClient";
import { SESSION_TOKEN_KEY } from "./sessionToken";

const control = useLocalService();

const desktop = () => setClientEnvironment({ isDesktop: () => true });

/** A signed-in page: the stored session token, the engine session, and the session store's saving. */
async function signedIn() {
  const who = await control.signIn();
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  const onTokens = vi.fn((_t: string, _r: string, sessionToken?: string) => {
    if (sessionToken) localStorage.setItem(SESSION_TOKEN_KEY, sessionToken);
  });
  const onAuthFailure = vi.fn();
  EngineClient.configure(
    { token: who.token, refreshToken: who.refreshToken, space: who.space },
    { onTokens, onAuthFailure },
  );
  const onExpired = vi.fn();
  setSessionExpiredHandler({ onExpired });
  await control.clearRequests();
  return { who, onExpired, onTokens, onAuthFailure };
}

describe("appFetch on the desktop", () => {
  it("answers a local 401 'No session token' and sends nothing without a stored session token", async () => {
    desktop();
    for (const url of ["/api/me", `${control.origins.engine}/v1/spaces/northwind/rooms`]) {
      const res = await appFetch(url);
      expect(res.status).toBe(401);
      expect(res.statusText).toBe("Unauthorized");
      expect(res.headers.get("Content-Type")).toBe("application/json");
      expect(await res.json()).toEqual({ error: "No session token" });
    }
    expect(await control.requests()).toEqual([]);
  });

  it("sends the session token to the app origin only, replacing the caller's Authorization", async () => {
    desktop();
    const { who } = await signedIn();
    const me = await appFetch("/api/me", {
      headers: { Authorization: "Bearer theirs", "X-Trace": "1" },
    });
    expect(me.status).toBe(200);
    await appFetch(`${control.origins.engine}/v1/spaces/northwind/presence`, {
      headers: { "X-Trace": "2" },
    });
    const [toApp, toEngine] = await control.requests();
    expect(toApp!.headers.authorization).toBe(`Bearer ${who.sessionToken}`);
    expect(toApp!.headers["x-trace"]).toBe("1");
    expect(toEngine!.origin).toBe("engine");
    expect(toEngine!.headers.authorization).toBeUndefined();
    expect(toEngine!.headers["x-trace"]).toBe("2");
  });

  it("joins relative paths to the app origin and keeps absolute addresses", async () => {
    desktop();
    await signedIn();
    await appFetch("api/orgs");
    await appFetch(`${control.origins.app}/api/me/blocks`);
    expect((await control.requests()).map((r) => [r.origin, r.path])).toEqual([
      ["app", "/api/orgs"],
      ["app", "/api/me/blocks"],
    ]);
  });
});

describe("appFetch in the web build", () => {
  it("sends no Authorization header (cookies carry the session)", async () => {
    await signedIn();
    await appFetch("/api/me");
    await appFetchPublic("/api/invites/nope");
    for (const r of await control.requests()) expect(r.headers.authorization).toBeUndefined();
  });

  it("hands a 401 back unchanged when no session token is stored", async () => {
    const onExpired = vi.fn();
    setSessionExpiredHandler({ onExpired });
    expect((await appFetch("/api/me")).status).toBe(401);
    expect(onExpired).not.toHaveBeenCalled();
    expect(await control.requests({ path: "*/refresh" })).toEqual([]);
  });
});

describe("appFetchPublic", () => {
  it("never sends the session token, on the desktop either", async () => {
    desktop();
    await signedIn();
    const res = await appFetchPublic("/api/auth/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: "bruno@northwind.test", password: "ovela-demo" }),
    });
    expect(res.status).toBe(200);
    const [login] = await control.requests();
    expect(login!.headers.authorization).toBeUndefined();
  });
});

describe("the expiry rule", () => {
  type Row = [
    name: string,
    setUp: (sessionToken: string) => Promise<unknown>,
    expected: { status: number; refreshes: number; repeats: number; expired: boolean },
  ];
  const script = (rule: ScriptRule) => () => control.script(rule);
  const rows: Row[] = [
    [
      "expired_key, renewed",
      (s) => control.setSessionKey(s, "expired"),
      { status: 200, refreshes: 1, repeats: 1, expired: false },
    ],
    [
      "revoked_key, renewed",
      (s) => control.setSessionKey(s, "revoked"),
      { status: 200, refreshes: 1, repeats: 1, expired: false },
    ],
    [
      "another 401 code",
      (s) => control.endSession(s),
      { status: 401, refreshes: 0, repeats: 0, expired: true },
    ],
    [
      "a 401 without a body",
      script({ path: "/api/me", status: 401, text: "" }),
      { status: 401, refreshes: 0, repeats: 0, expired: true },
    ],
    [
      "expired_key, and the repeat is refused again",
      script({
        path: "/api/me",
        status: 401,
        body: { error: "Engine key expired", code: "expired_key" },
        times: 2,
      }),
      { status: 401, refreshes: 1, repeats: 1, expired: true },
    ],
    [
      "expired_key, renewal unavailable",
      async (s) => {
        await control.setSessionKey(s, "expired");
        await control.script({ path: "/api/auth/refresh", status: 503, body: {} });
      },
      { status: 401, refreshes: 1, repeats: 0, expired: false },
    ],
    [
      "expired_key, renewal rejected",
      async (s) => {
        await control.setSessionKey(s, "expired");
        await control.script({ path: "/api/auth/refresh", status: 401, body: { error: "no" } });
      },
      { status: 401, refreshes: 1, repeats: 0, expired: true },
    ],
  ];

  it.each(rows)("desktop: %s", async (_name, setUp, expected) => {
    desktop();
    const { who, onExpired } = await signedIn();
    await setUp(who.sessionToken);
    const res = await appFetch("/api/me");
    expect(res.status).toBe(expected.status);
    expect(await control.requests({ path: "/api/auth/refresh" })).toHaveLength(expected.refreshes);
    const calls = await control.requests({ path: "/api/me" });
    expect(calls).toHaveLength(1 + expected.repeats);
    expect(onExpired).toHaveBeenCalledTimes(expected.expired ? 1 : 0);
    if (expected.repeats > 0 && expected.status === 200) {
      // The repeat carries the session token that the renewal handed out.
      const renewed = localStorage.getItem(SESSION_TOKEN_KEY);
      expect(renewed).not.toBe(who.sessionToken);
      expect(calls[1]!.headers.authorization).toBe(`Bearer ${renewed}`);
    }
  });

  it("ends the session once however many requests fail, and again after the next sign-in", async () => {
    desktop();
    const { who, onExpired } = await signedIn();
    await control.endSession(who.sessionToken);
    await Promise.all([appFetch("/api/me"), appFetch("/api/orgs"), appFetch("/api/me/blocks")]);
    await appFetch("/api/me");
    expect(onExpired).toHaveBeenCalledTimes(1);
    armSessionExpiry();
    await appFetch("/api/me");
    expect(onExpired).toHaveBeenCalledTimes(2);
  });

  it("repeats with the renewed session token a request that was sent before the renewal", async () => {
    desktop();
    const { who, onExpired } = await signedIn();
    await control.setSessionKey(who.sessionToken, "expired");
    // The organisations reach the backend only after the renewal replaced the old token.
    await control.script({ path: "/api/orgs", delayMs: 300 });
    const [orgs, me] = await Promise.all([appFetch("/api/orgs"), appFetch("/api/me")]);
    expect([orgs.status, me.status]).toEqual([200, 200]);
    expect(onExpired).not.toHaveBeenCalled();
    const renewed = localStorage.getItem(SESSION_TOKEN_KEY);
    expect(renewed).not.toBe(who.sessionToken);
    const calls = await control.requests({ path: "/api/orgs" });
    expect(calls.map((c) => c.headers.authorization)).toEqual([
      `Bearer ${who.sessionToken}`,
      `Bearer ${renewed}`,
    ]);
  });

  it("raises no expiry after logout disarmed it", async () => {
    desktop();
    const { who, onExpired } = await signedIn();
    await control.endSession(who.sessionToken);
    disarmSessionExpiry();
    expect((await appFetch("/api/me")).status).toBe(401);
    expect(onExpired).not.toHaveBeenCalled();
  });

  it("applies in the web build only when a session token is stored", async () => {
    const { who, onExpired } = await signedIn();
    await control.endSession(who.sessionToken);
    expect((await appFetch("/api/me")).status).toBe(401);
    expect(onExpired).toHaveBeenCalledTimes(1);
  });
});
