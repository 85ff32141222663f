// The local service's own promises to the tests: CORS for the page origins,
// the stream framing and its commands, scripted answers, the object store,
// the password-reset mailbox and scripted invitations.

import { describe, expect, it } from "vitest";
import { useLocalService } from "./vitestHarness";

const control = useLocalService();

function preflight(url: string, origin: string, method: string, headers: string) {
  return fetch(url, {
    method: "OPTIONS",
    headers: {
      Origin: origin,
      "Access-Control-Request-Method": method,
      "Access-Control-Request-Headers": headers,
    },
  });
}

describe("CORS", () => {
  it.each([
    ["the desktop page", "app://localhost"],
    ["a loopback web build", "http://127.0.0.1:4173"],
    ["a localhost web build", "http://localhost:5173"],
  ])(
    "answers the preflight of %s for Authorization, Content-Type, PATCH and DELETE",
    async (_name, origin) => {
      for (const base of [control.origins.engine, control.origins.app, control.origins.store]) {
        for (const method of ["PATCH", "DELETE", "PUT"]) {
          const res = await preflight(
            `${base}/anything`,
            origin,
            method,
            "authorization,content-type",
          );
          expect(res.status).toBe(204);
          expect(res.headers.get("access-control-allow-origin")).toBe(origin);
          expect(res.headers.get("access-control-allow-credentials")).toBe("true");
          expect(res.headers.get("access-control-allow-methods")).toContain(method);
          expect(res.headers.get("access-control-allow-headers")).toMatch(
            /Authorization.*Content-Type/,
          );
        }
      }
      const res = await fetch(`${control.origins.engine}/v1/spaces/northwind/rooms`, {
        headers: { Origin: origin },
      });
      expect(res.status).toBe(401);
      expect(res.headers.get("access-control-allow-origin")).toBe(origin);
    },
  );

  it("refuses other origins and unknown headers", async () => {
    const other = await preflight(
      `${control.origins.engine}/x`,
      "https://evil.example",
      "GET",
      "authorization",
    );
    expect(other.status).toBe(403);
    expect(other.headers.get("access-control-allow-origin")).toBeNull();
    const header = await preflight(
      `${control.origins.engine}/x`,
      "app://localhost",
      "GET",
      "x-secret",
    );
    expect(header.status).toBe(403);
  });
});

async function openStream(token: string) {
  const res = await fetch(`${control.origins.engine}/v1/spaces/northwind/stream`, {
    headers: { Authorization: `Bearer ${token}`, "Accept-Encoding": "gzip, br" },
  });
  const reader = res.body!.getReader();
  const decoder = new TextDecoder();
  return {
    res,
    async read(): Promise<string> {
      const { value, done } = await reader.read();
      return done ? "<end>" : decoder.decode(value, { stream: true });
    },
    cancel: () => reader.cancel(),
  };
}

describe("the space stream", () => {
  it("is uncompressed text/event-stream, one write per event, steerable by the control interface", async () => {
    const who = await control.signIn();
    const stream = await openStream(who.token);
    expect(stream.res.headers.get("content-type")).toBe("text/event-stream");
    expect(stream.res.headers.get("content-encoding")).toBeNull();
    await control.waitForStreams(1, { agentId: who.agentId });

    await control.pushEvent(
      "presence",
      { agent_id: "nw-bruno", online: true },
      { agentId: who.agentId },
    );
    expect(await stream.read()).toBe(
      'event: presence\ndata: {"agent_id":"nw-bruno","online":true}\n\n',
    );

    await control.streamChunks(
      ['event: entry\ndata: {"room_', 'id":"general"}\n\n'],
      { agentId: who.agentId },
      30,
    );
    expect(await stream.read()).toBe('event: entry\ndata: {"room_');
    expect(await stream.read()).toBe('id":"general"}\n\n');

    await control.endStreams({ agentId: who.agentId });
    expect(await stream.read()).toBe("<end>");
  });

  it("reports live changes: a posted message arrives as an entry event", async () => {
    const who = await control.signIn();
    const stream = await openStream(who.token);
    await control.waitForStreams(1, { agentId: who.agentId });
    await control.pushEvent("hello", {}, { agentId: who.agentId });
    await stream.read();
    await fetch(`${control.origins.engine}/v1/spaces/northwind/rooms/random/messages`, {
      method: "POST",
      headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
      body: JSON.stringify({
        message_id: "live-1",
        parts: [{ kind: "text", text: "hi" }],
        mentions: [],
      }),
    });
    const text = await stream.read();
    expect(text.startsWith("event: entry\ndata: ")).toBe(true);
    const data = JSON.parse(text.split("\n")[1]!.slice(6));
    expect(data).toMatchObject({
      room_id: "random",
      entry: { sender: who.agentId, payload: { message_id: "live-1" } },
    });
    await stream.cancel();
  });

  it("answers a scripted status, and a silenced stream sends nothing more", async () => {
    const who = await control.signIn();
    await control.streamStatus(503, { times: 1 });
    const refused = await fetch(`${control.origins.engine}/v1/spaces/northwind/stream`, {
      headers: { Authorization: `Bearer ${who.token}` },
    });
    expect(refused.status).toBe(503);
    const stream = await openStream(who.token);
    const [open] = await control.waitForStreams(1, { agentId: who.agentId });
    await control.silenceStreams({ stream: open!.id });
    await control.pushEvent("presence", { agent_id: "x", online: true }, { stream: open!.id });
    const next = await Promise.race([
      stream.read(),
      new Promise((done) => setTimeout(() => done("<quiet>"), 150)),
    ]);
    expect(next).toBe("<quiet>");
    await stream.cancel();
  });
});

describe("scripted answers", () => {
  it("answer the next N calls of a route, then the real route answers again", async () => {
    await control.script({
      origin: "app",
      method: "GET",
      path: "/api/invites/*",
      status: 418,
      body: { error: "teapot" },
      times: 2,
    });
    const statuses = [];
    for (let i = 0; i < 3; i++)
      statuses.push((await fetch(`${control.origins.app}/api/invites/abc`)).status);
    expect(statuses).toEqual([418, 418, 404]);
    const log = await control.requests({ path: "/api/invites/abc" });
    expect(log.map((r) => [r.scripted, r.status])).toEqual([
      [true, 418],
      [true, 418],
      [false, 404],
    ]);
  });

  it("drop the connection: the client sees a network failure", async () => {
    await control.script({ path: "/api/me", drop: true });
    await expect(fetch(`${control.origins.app}/api/me`)).rejects.toThrow();
  });
});

describe("uploads", () => {
  it("go to a pre-signed address with the given headers and come back from a signed one", async () => {
    const who = await control.signIn();
    const engine = (path: string, init: RequestInit = {}) =>
      fetch(`${control.origins.engine}/v1/spaces/northwind/rooms/engineering/uploads${path}`, {
        ...init,
        headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
      }).then((r) => r.json());
    const bytes = new TextEncoder().encode("# notes\n");
    const created = await engine("", {
      method: "POST",
      body: JSON.stringify({ name: "notes.md", mime_type: "text/markdown", size: bytes.length }),
    });
    expect(created.put_headers).toEqual({ "Content-Type": "text/markdown" });
    expect(new URL(created.put_url).origin).toBe(control.origins.store);
    const wrongType = await fetch(created.put_url, {
      method: "PUT",
      body: bytes,
      headers: { "Content-Type": "text/plain" },
    });
    expect(wrongType.status).toBe(400);
    const put = await fetch(created.put_url, {
      method: "PUT",
      body: bytes,
      headers: created.put_headers,
    });
    expect(put.status).toBe(200);
    const done = await engine(`/${created.upload.upload_id}/complete`, {
      method: "POST",
      body: "{}",
    });
    expect(done).toEqual({
      upload_id: created.upload.upload_id,
      name: "notes.md",
      mime_type: "text/markdown",
      size: bytes.length,
    });
    const signed = await engine(`/${created.upload.upload_id}`);
    expect(signed.expires_at_ms).toBeGreaterThan(Date.now());
    const download = await fetch(signed.url);
    expect(await download.text()).toBe("# notes\n");
    const forged = await fetch(signed.url.replace(/sig=[0-9a-f]/, "sig=g"));
    expect(forged.status).toBe(403);
  });
});

describe("message search", () => {
  it("answers the member's readable messages holding every term, newest first, up to the limit", async () => {
    const who = await control.signIn();
    const search = (body: unknown) =>
      fetch(`${control.origins.engine}/v1/spaces/northwind/search`, {
        method: "POST",
        headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
        body: JSON.stringify(body),
      });
    const answer = await (await search({ terms: ["DARK", "mode"], limit: 10 })).json();
    expect(answer.results.length).toBeGreaterThan(0);
    for (const hit of answer.results) {
      expect(hit.text.toLowerCase()).toContain("dark mode");
      expect(hit).toMatchObject({ room_id: expect.any(String), global_index: expect.any(Number) });
      expect(typeof hit.sender_name).toBe("string");
    }
    const one = await (await search({ terms: ["the"], limit: 1 })).json();
    expect(one.results).toHaveLength(1);
    expect((await search({ terms: "the" })).status).toBe(400);
    const nobody = await fetch(`${control.origins.engine}/v1/spaces/northwind/search`, {
      method: "POST",
      body: JSON.stringify({ terms: ["the"] }),
    });
    expect(nobody.ok).toBe(false);
  });
});

describe("password resets and invitations", () => {
  const app = (path: string, init?: RequestInit) =>
    fetch(`${control.origins.app}${path}`, {
      ...init,
      headers: { "Content-Type": "application/json" },
    });
  const post = (path: string, body: unknown) =>
    app(path, { method: "POST", body: JSON.stringify(body) });

  it("mails a reset link that works once and then signs in with the new password", async () => {
    await control.reset();
    await post("/api/auth/forgot-password", { email: "bruno@northwind.test" });
    const link = await control.resetLink("bruno@northwind.test");
    const check = async () =>
      (
        (await (
          await app(link.path.replace("/reset-password", "/api/auth/reset-password"))
        ).json()) as {
          valid: boolean;
        }
      ).valid;
    expect(await check()).toBe(true);
    const reset = await post("/api/auth/reset-password", {
      token: link.token,
      password: "fresh-pass-1",
    });
    expect(await reset.json()).toEqual({ success: true, email: "bruno@northwind.test" });
    expect(await check()).toBe(false);
    const again = await post("/api/auth/reset-password", {
      token: link.token,
      password: "x".repeat(9),
    });
    expect(((await again.json()) as { code: string }).code).toBe("invalid_token");
    await expect(control.signIn("bruno@northwind.test", "fresh-pass-1")).resolves.toBeTruthy();
    await expect(control.resetLink("nobody@nowhere.test")).rejects.toThrow(/404/);
  });

  it.each([
    ["valid", 200, { valid: true, email: "new@x.test", spaceName: "Harbor Goods" }],
    ["expired", 410, { valid: false, reason: "expired" }],
    ["used", 410, { valid: false, reason: "used" }],
  ] as const)("answers a scripted %s invitation", async (state, status, expected) => {
    await control.reset();
    const { space } = await control.signIn("dana@harbor.test");
    const { token, path } = await control.invite({
      space,
      email: "new@x.test",
      state,
      token: "inv a/b",
    });
    expect(path).toBe("/invite/inv%20a%2Fb");
    const res = await app(`/api/invites/${encodeURIComponent(token)}`);
    expect(res.status).toBe(status);
    expect(await res.json()).toMatchObject(expected);
  });
});

describe("generated rooms", () => {
  const roomsOf = async (email: string) => {
    const who = await control.signIn(email);
    const res = await fetch(`${control.origins.engine}/v1/spaces/${who.space}/rooms`, {
      headers: { Authorization: `Bearer ${who.token}` },
    });
    return (await res.json()) as {
      id: string;
      kind: { type: string };
      unread_count: number;
      last_message: unknown;
    }[];
  };

  it("add a large workspace that every person of the space lists, gone again after reset", async () => {
    await control.reset();
    const people = ["alice@northwind.test", "chen@northwind.test"];
    const seeded = new Map<string, number>();
    for (const email of people) seeded.set(email, (await roomsOf(email)).length);
    const ids = await control.generateRooms("northwind", 2000);
    expect(new Set(ids).size).toBe(2000);
    const more = await control.generateRooms("northwind", 3);
    expect(more.filter((id) => ids.includes(id))).toEqual([]);

    for (const email of people) {
      const rooms = await roomsOf(email);
      expect(rooms).toHaveLength(seeded.get(email)! + 2003);
      const generated = rooms.filter((r) => ids.includes(r.id) || more.includes(r.id));
      expect(generated).toHaveLength(2003);
      expect(new Set(generated.map((r) => r.kind.type))).toEqual(
        new Set(["channel", "task", "doc"]),
      );
      expect(generated.every((r) => r.last_message !== null)).toBe(true);
      expect(generated.some((r) => r.unread_count > 0)).toBe(true);
    }
    // Another space's people see none of them.
    expect((await roomsOf("dana@harbor.test")).some((r) => ids.includes(r.id))).toBe(false);

    await control.reset();
    expect(await roomsOf("alice@northwind.test")).toHaveLength(seeded.get(people[0]!)!);
  });

  it.each([
    ["an unknown space", { space: "nowhere", count: 10 }],
    ["no count", { space: "northwind" }],
    ["a count of 0", { space: "northwind", count: 0 }],
    ["a fractional count", { space: "northwind", count: 2.5 }],
  ])("are refused for %s", async (_name, body) => {
    const res = await fetch(`${control.origins.engine}/__control/rooms`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    expect(res.status).toBe(400);
  });
});
