import { describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import type { ScriptRule, SignIn } from "../../tests/service/controlClient";
import { setClientEnvironment } from "./clientEnvironment";
import { EngineClient, engineRequest, TOKEN_REFRESH_LOCK, type StoredTokens } from "./engineClient";
import { SESSION_TOKEN_KEY } from "./sessionToken";

const control = useLocalService();

function spies(stored: StoredTokens | null = null) {
  return {
    onTokens: vi.fn((_token: string, _refresh: string, sessionToken?: string) => {
      // The session store saves what it is given; the app path's session token too.
      if (sessionToken) localStorage.setItem(SESSION_TOKEN_KEY, sessionToken);
    }),
    onAuthFailure: vi.fn(),
    onError: vi.fn(),
    storedTokens: vi.fn(() => stored),
  };
}

/** Signs in, then lets the engine token lapse: the next engine request answers a real 401. */
async function staleSession(): Promise<SignIn> {
  const who = await control.signIn();
  await control.expireEngineToken(who.token);
  await control.clearRequests();
  return who;
}

const bearer = (headers: Record<string, string>) => headers.authorization ?? null;

describe("engine requests", () => {
  it("send no Authorization header without a token, and hand a 401 back untouched", async () => {
    const cb = spies();
    EngineClient.configure({ token: null, refreshToken: "rt", space: "northwind" }, cb);
    const res = await engineRequest("/v1/spaces/northwind/rooms");
    expect(res.status).toBe(401);
    const log = await control.requests({ origin: "engine" });
    expect(log.map((r) => [r.method, r.path, bearer(r.headers)])).toEqual([
      ["GET", "/v1/spaces/northwind/rooms", null],
    ]);
    expect(cb.onAuthFailure).not.toHaveBeenCalled();
    expect(cb.onError).not.toHaveBeenCalled();
  });

  it("put the caller's own headers after the bearer token, so they win", async () => {
    const who = await control.signIn();
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space: who.space },
      spies(),
    );
    await control.clearRequests();
    await engineRequest("/v1/spaces/northwind/rooms", { headers: { "X-Trace": "1" } });
    await engineRequest("/v1/spaces/northwind/rooms", {
      headers: { Authorization: "Bearer mine" },
    });
    const [first, second] = await control.requests({ origin: "engine" });
    expect(bearer(first!.headers)).toBe(`Bearer ${who.token}`);
    expect(first!.headers["x-trace"]).toBe("1");
    expect(bearer(second!.headers)).toBe("Bearer mine");
  });

  it("answer three 401s at once with exactly one refresh, then three repeats with the new token", async () => {
    const who = await staleSession();
    const cb = spies();
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space: who.space },
      cb,
    );
    // The renewal is slow, so every 401 arrives while it is still under way.
    await control.script({ path: "/v1/spaces/northwind/refresh", delayMs: 200 });
    const paths = [
      "/v1/spaces/northwind/rooms",
      "/v1/spaces/northwind/agents",
      "/v1/spaces/northwind/presence",
    ];
    const answers = await Promise.all(paths.map((p) => engineRequest(p)));
    expect(answers.map((a) => a.status)).toEqual([200, 200, 200]);

    const refreshes = await control.requests({
      method: "POST",
      path: "/v1/spaces/northwind/refresh",
    });
    expect(refreshes).toHaveLength(1);
    expect(refreshes[0]!.body).toEqual({ refresh_token: who.refreshToken });
    const newToken = EngineClient.getToken();
    expect(newToken).not.toBe(who.token);
    expect(cb.onTokens).toHaveBeenCalledTimes(1);
    expect(cb.onTokens).toHaveBeenCalledWith(newToken, EngineClient.getSession().refreshToken);

    const gets = await control.requests({ method: "GET" });
    for (const path of paths) {
      expect(gets.filter((r) => r.path === path).map((r) => [bearer(r.headers), r.status])).toEqual(
        [
          [`Bearer ${who.token}`, 401],
          [`Bearer ${newToken}`, 200],
        ],
      );
    }
    expect(cb.onAuthFailure).not.toHaveBeenCalled();
  });

  it("repeat once with the current token, before any refresh, when the token changed during the request", async () => {
    const old = await staleSession();
    const fresh = await control.signIn();
    await control.clearRequests();
    const cb = spies();
    EngineClient.configure(
      { token: old.token, refreshToken: old.refreshToken, space: old.space },
      cb,
    );
    await control.script({ method: "GET", path: "/v1/spaces/northwind/rooms", delayMs: 150 });
    const pending = engineRequest("/v1/spaces/northwind/rooms");
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms" });
    EngineClient.setSession({
      token: fresh.token,
      refreshToken: fresh.refreshToken,
      space: fresh.space,
    });
    expect((await pending).status).toBe(200);
    const log = await control.requests({ origin: "engine" });
    expect(log.map((r) => [r.path, bearer(r.headers)])).toEqual([
      ["/v1/spaces/northwind/rooms", `Bearer ${old.token}`],
      ["/v1/spaces/northwind/rooms", `Bearer ${fresh.token}`],
    ]);
  });

  it("end the session once when the repeat after a successful refresh answers 401 again", async () => {
    const who = await staleSession();
    const cb = spies();
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space: who.space },
      cb,
    );
    await control.script({
      method: "GET",
      path: "/v1/spaces/northwind/rooms",
      status: 401,
      body: {},
      times: 2,
    });
    const res = await engineRequest("/v1/spaces/northwind/rooms");
    expect(res.status).toBe(401);
    expect(await control.requests({ path: "*/refresh" })).toHaveLength(1);
    expect(cb.onAuthFailure).toHaveBeenCalledTimes(1);
    expect(cb.onError).not.toHaveBeenCalled();
  });

  it("end the session without a request when nothing can renew it", async () => {
    const who = await staleSession();
    const cb = spies();
    EngineClient.configure({ token: who.token, refreshToken: null, space: who.space }, cb);
    expect((await engineRequest("/v1/spaces/northwind/rooms")).status).toBe(401);
    expect(await control.requests({ path: "*/refresh" })).toHaveLength(0);
    expect(cb.onAuthFailure).toHaveBeenCalledTimes(1);
  });
});

describe("token refresh outcomes", () => {
  const engineRefresh = "/v1/spaces/northwind/refresh";
  const appRefresh = "/api/auth/refresh";
  type Row = [
    name: string,
    via: "engine" | "app",
    script: Omit<ScriptRule, "path"> | null,
    outcome: "ok" | "kept" | "ended",
  ];
  const rows: Row[] = [
    ["200 with tokens", "engine", null, "ok"],
    ["200 without refresh_token", "engine", { status: 200, body: { token: "t-only" } }, "kept"],
    ["200 that is not JSON", "engine", { status: 200, text: "<html>" }, "kept"],
    ["429", "engine", { status: 429, body: { error: "slow down" } }, "kept"],
    ["503", "engine", { status: 503, body: {} }, "kept"],
    ["500", "engine", { status: 500, text: "down" }, "kept"],
    ["network failure", "engine", { drop: true }, "kept"],
    ["400", "engine", { status: 400, body: { error: "bad" } }, "ended"],
    ["401", "engine", { status: 401, body: { error: "no" } }, "ended"],
    ["200 with tokens", "app", null, "ok"],
    [
      "200 without sessionToken",
      "app",
      { status: 200, body: { ovela_token: "a", ovela_refresh_token: "b" } },
      "kept",
    ],
    ["502", "app", { status: 502, body: {} }, "kept"],
    ["network failure", "app", { drop: true }, "kept"],
    ["401", "app", { status: 401, body: { error: "Session expired" } }, "ended"],
    ["403", "app", { status: 403, body: { error: "no" } }, "ended"],
  ];

  it.each(rows)("%s from the %s renewal: %s", async (_name, via, script, outcome) => {
    const who = await staleSession();
    if (via === "app") {
      localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
      setClientEnvironment({ isDesktop: () => true });
    }
    if (script)
      await control.script({ ...script, path: via === "app" ? appRefresh : engineRefresh });
    const cb = spies();
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space: who.space },
      cb,
    );

    const res = await engineRequest("/v1/spaces/northwind/rooms", { silent: true });

    const renewals = await control.requests({ path: via === "app" ? appRefresh : engineRefresh });
    expect(renewals).toHaveLength(1);
    if (via === "app") {
      expect(bearer(renewals[0]!.headers)).toBe(`Bearer ${who.sessionToken}`);
      expect(renewals[0]!.body).toBeNull();
    }
    expect(cb.onError).not.toHaveBeenCalled();
    if (outcome === "ok") {
      expect(res.status).toBe(200);
      expect(EngineClient.getToken()).not.toBe(who.token);
      expect(cb.onTokens).toHaveBeenCalledTimes(1);
      if (via === "app") expect(cb.onTokens.mock.calls[0]![2]).toMatch(/^st_/);
      expect(cb.onAuthFailure).not.toHaveBeenCalled();
    } else {
      expect(res.status).toBe(401);
      expect(EngineClient.getSession()).toEqual({
        token: who.token,
        refreshToken: who.refreshToken,
        space: who.space,
      });
      expect(cb.onTokens).not.toHaveBeenCalled();
      expect(cb.onAuthFailure).toHaveBeenCalledTimes(outcome === "ended" ? 1 : 0);
    }
  });

  it("sends the web build's renewal with cookies and no Authorization header", async () => {
    const who = await staleSession();
    localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
    const cb = spies();
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space: who.space },
      cb,
    );
    // Node's fetch keeps no cookie jar, so the service refuses the renewal: the session ends.
    await engineRequest("/v1/spaces/northwind/rooms");
    const [renewal] = await control.requests({ path: appRefresh });
    expect(bearer(renewal!.headers)).toBeNull();
    expect(cb.onAuthFailure).toHaveBeenCalledTimes(1);
  });

  it("adopts tokens another tab stored instead of spending the refresh token", async () => {
    const stale = await staleSession();
    const other = await control.signIn();
    await control.clearRequests();
    const stored = {
      token: other.token,
      refreshToken: other.refreshToken,
      sessionToken: "st-other",
      space: "northwind",
    };
    const cb = spies(stored);
    EngineClient.configure(
      { token: stale.token, refreshToken: stale.refreshToken, space: stale.space },
      cb,
    );
    expect((await engineRequest("/v1/spaces/northwind/rooms")).status).toBe(200);
    expect(await control.requests({ path: "*/refresh" })).toHaveLength(0);
    expect(cb.onTokens).toHaveBeenCalledWith(other.token, other.refreshToken, "st-other");
    expect(EngineClient.getToken()).toBe(other.token);
  });

  it.each([
    ["another space", { space: "harbor" }],
    ["the same token", { token: "same" }],
    ["no refresh token", { refreshToken: null }],
  ])("does not adopt stored tokens of %s", async (_name, change) => {
    const stale = await staleSession();
    const stored = {
      token: "stored-token",
      refreshToken: "stored-refresh",
      space: "northwind",
      ...change,
    };
    if (stored.token === "same") stored.token = stale.token;
    const cb = spies(stored);
    EngineClient.configure(
      { token: stale.token, refreshToken: stale.refreshToken, space: stale.space },
      cb,
    );
    expect((await engineRequest("/v1/spaces/northwind/rooms")).status).toBe(200);
    expect(await control.requests({ path: "*/refresh" })).toHaveLength(1);
  });

  it("runs under the Web Lock where the page has one, and without it when the lock request fails", async () => {
    const names: string[] = [];
    const locks = {
      request: vi.fn((name: string, work: () => Promise<unknown>) => {
        names.push(name);
        return work();
      }),
    };
    vi.stubGlobal("navigator", { ...navigator, locks });
    try {
      const who = await staleSession();
      EngineClient.configure(
        { token: who.token, refreshToken: who.refreshToken, space: who.space },
        spies(),
      );
      expect((await engineRequest("/v1/spaces/northwind/rooms")).status).toBe(200);
      expect(names).toEqual([TOKEN_REFRESH_LOCK]);

      locks.request.mockImplementation(() => Promise.reject(new Error("locks unavailable")));
      await control.expireEngineToken(EngineClient.getToken()!);
      expect((await engineRequest("/v1/spaces/northwind/rooms")).status).toBe(200);
      expect(await control.requests({ path: "*/refresh" })).toHaveLength(2);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("error callback", () => {
  const path = "/v1/spaces/northwind/rooms";
  it.each([
    [
      "error.message",
      { status: 404, body: { error: { message: "Room not found" } } },
      {},
      "Room not found",
    ],
    ["error text", { status: 400, body: { error: "Name taken" } }, {}, "Name taken"],
    ["neither", { status: 403, body: { detail: "x" } }, {}, "Error 403"],
    ["a body that is not JSON", { status: 500, text: "<h1>oops</h1>" }, {}, "Error 500"],
    ["a silent call", { status: 500, body: {} }, { silent: true }, null],
    ["a quiet status", { status: 404, body: {} }, { silentOn: [404, 503] }, null],
    ["a status not in the quiet list", { status: 500, body: {} }, { silentOn: [404] }, "Error 500"],
  ] as const)("on %s", async (_name, script, options, message) => {
    const who = await control.signIn();
    const cb = spies();
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space: who.space },
      cb,
    );
    await control.script({ path, ...script });
    const res = await engineRequest(path, options);
    expect(res.status).toBe(script.status);
    if (message === null) expect(cb.onError).not.toHaveBeenCalled();
    else expect(cb.onError.mock.calls).toEqual([[message]]);
    // The caller can still read the body.
    expect(await res.text()).toBe("text" in script ? script.text : JSON.stringify(script.body));
  });

  it("never fires for a 401, whether the session ends or is kept", async () => {
    const who = await staleSession();
    const cb = spies();
    EngineClient.configure({ token: who.token, refreshToken: null, space: who.space }, cb);
    await engineRequest(path);
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space: who.space },
      cb,
    );
    await control.script({ path: "*/refresh", status: 503, body: {} });
    await engineRequest(path);
    expect(cb.onError).not.toHaveBeenCalled();
    expect(cb.onAuthFailure).toHaveBeenCalledTimes(1);
  });
});
