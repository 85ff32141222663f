// The control interface for tests, under "/__control/" on every origin: the
// request log, scripted answers, stream commands, token and session states,
// and reset. Control requests are not logged.

import {
  field,
  json,
  noContent,
  pathMatches,
  textField,
  type Router,
  type ScriptRule,
} from "./http";
import type { Service } from "./service";
import type { StreamTarget } from "./engine/stream";
import { registerMarketplaceControl } from "./app/marketplace";
import { registerMessageControl } from "./controlMessages";
import { registerLogControl } from "./engine/logs";
import { DEMO_ACCOUNTS } from "./seed";
import { registerManagedControl } from "./app/managed";
import { registerManagedConnectionsControl } from "./app/managedConnections";
import { registerHandoffControl } from "./app/handoff";
import { registerMcpControl } from "./app/mcp";
import { registerRoomGeneratorControl } from "./roomGenerator";
import { registerThreadPagesControl } from "./engine/threadPages";
import { registerManagedSetupControl } from "./app/managedSetup";
import { randomToken, type AgentStatusLine, type OrgRole } from "./world";

const INVITE_STATES = ["valid", "expired", "used"] as const;

function targetOf(body: unknown): StreamTarget {
  const target: StreamTarget = {};
  const space = textField(body, "space");
  const stream = field(body, "stream");
  const agentId = textField(body, "agentId");
  const room = textField(body, "room");
  if (space) target.space = space;
  if (room) target.room = room;
  if (typeof stream === "number") target.stream = stream;
  if (agentId) target.agentId = agentId;
  return target;
}

export function registerControl(router: Router, svc: Service): void {
  registerMarketplaceControl(router, svc);
  registerLogControl(router, svc);
  router.get("/__control/origins", () => json(200, svc.origins));
  router.get("/__control/seed", () => json(200, { accounts: DEMO_ACCOUNTS }));
  registerManagedControl(router, svc);
  registerManagedConnectionsControl(router, svc);
  registerMcpControl(router, svc);
  registerManagedSetupControl(router, svc);
  registerMessageControl(router, svc);
  registerRoomGeneratorControl(router, svc);
  registerThreadPagesControl(router, svc);
  registerHandoffControl(router, svc);

  router.post("/__control/reset", () => {
    svc.reset();
    return noContent();
  });

  router.get("/__control/requests", (ctx) => {
    const origin = ctx.query.get("origin");
    const method = ctx.query.get("method");
    const path = ctx.query.get("path");
    const since = Number(ctx.query.get("since") ?? 0);
    const requests = svc.log.filter(
      (r) =>
        r.seq > since &&
        (!origin || r.origin === origin) &&
        (!method || r.method === method.toUpperCase()) &&
        (!path || pathMatches(path, r.path)),
    );
    return json(200, { requests });
  });

  router.delete("/__control/requests", () => {
    svc.log.length = 0;
    return noContent();
  });

  router.post("/__control/scripts", (ctx) => {
    const rules = (Array.isArray(ctx.body) ? ctx.body : [ctx.body]) as ScriptRule[];
    for (const rule of rules) {
      if (!rule || typeof rule.path !== "string")
        return json(400, { error: "a script needs a path" });
      svc.addScript(rule);
    }
    return noContent();
  });

  router.post("/__control/release", (ctx) => {
    const version = textField(ctx.body, "version");
    if (!version) return json(400, { error: "a release needs a version" });
    svc.releaseVersion = version;
    return noContent();
  });

  router.delete("/__control/scripts", () => {
    svc.clearScripts();
    return noContent();
  });

  router.get("/__control/streams", () => json(200, { streams: svc.hub.list() }));

  router.post("/__control/streams/push", (ctx) => {
    const event = textField(ctx.body, "event");
    if (!event) return json(400, { error: "event is required" });
    return json(200, {
      streams: svc.hub.push(targetOf(ctx.body), event, field(ctx.body, "data") ?? {}),
    });
  });

  router.post("/__control/streams/chunks", async (ctx) => {
    const chunks = field(ctx.body, "chunks");
    if (!Array.isArray(chunks) || !chunks.every((c) => typeof c === "string")) {
      return json(400, { error: "chunks must be a list of texts" });
    }
    const gap = field(ctx.body, "gapMs");
    const n = await svc.hub.chunks(targetOf(ctx.body), chunks, typeof gap === "number" ? gap : 20);
    return json(200, { streams: n });
  });

  router.post("/__control/streams/bytes", async (ctx) => {
    const text = field(ctx.body, "text");
    const at = field(ctx.body, "at");
    if (typeof text !== "string") return json(400, { error: "text is required" });
    if (!Array.isArray(at) || !at.every((n) => Number.isInteger(n))) {
      return json(400, { error: "at must be a list of byte positions" });
    }
    const gap = field(ctx.body, "gapMs");
    const n = await svc.hub.bytes(targetOf(ctx.body), text, at, typeof gap === "number" ? gap : 20);
    return json(200, { streams: n });
  });

  router.post("/__control/streams/drop", (ctx) =>
    json(200, { streams: svc.hub.drop(targetOf(ctx.body)) }),
  );

  router.post("/__control/streams/accept-end", (ctx) => {
    const times = field(ctx.body, "times");
    svc.hub.acceptThenEnd(
      typeof times === "number" ? times : 1,
      textField(ctx.body, "room") ?? undefined,
    );
    return noContent();
  });

  router.post("/__control/agents/status", (ctx) => {
    const space = textField(ctx.body, "space");
    const agentId = textField(ctx.body, "agentId");
    const line = field(ctx.body, "line") as AgentStatusLine | null | undefined;
    if (!space || !agentId || line === undefined) {
      return json(400, { error: "space, agentId and line are required" });
    }
    const key = `${space}\u0000${agentId}`;
    const status = svc.world.agentStatus.get(key) ?? { current: null, log: [] };
    status.current = line;
    if (line) status.log.push(line);
    svc.world.agentStatus.set(key, status);
    if (field(ctx.body, "emit") !== false) {
      svc.hub.emit(
        space,
        "agent_status",
        line ? { agent_id: agentId, ...line } : { agent_id: agentId },
      );
    }
    return noContent();
  });

  router.post("/__control/streams/silence", (ctx) =>
    json(200, { streams: svc.hub.silence(targetOf(ctx.body)) }),
  );
  router.post("/__control/streams/end", (ctx) =>
    json(200, { streams: svc.hub.end(targetOf(ctx.body)) }),
  );

  router.post("/__control/streams/status", (ctx) => {
    const status = field(ctx.body, "status");
    if (typeof status !== "number") return json(400, { error: "status is required" });
    const times = field(ctx.body, "times");
    const space = textField(ctx.body, "space");
    const room = textField(ctx.body, "room");
    const spacePath = `/v1/spaces/${space ? encodeURIComponent(space) : "*"}`;
    svc.addScript({
      origin: "engine",
      method: "GET",
      path: room ? `${spacePath}/rooms/${encodeURIComponent(room)}/stream` : `${spacePath}/stream`,
      status,
      body: field(ctx.body, "body") ?? { error: { code: "scripted", message: `Error ${status}` } },
      times: typeof times === "number" ? times : 1,
    });
    return noContent();
  });

  router.get("/__control/uploads", () =>
    json(200, {
      uploads: [...svc.world.uploads.values()]
        .filter((u) => !u.seeded)
        .map((u) => ({
          upload_id: u.upload_id,
          name: u.name,
          mime_type: u.mime_type,
          size: u.size,
          complete: u.complete,
          stored: svc.store.objects.has(u.key),
        })),
    }),
  );

  router.post("/__control/tokens/expire", (ctx) => {
    const token = textField(ctx.body, "token");
    const rec = token ? svc.world.engineTokens.get(token) : undefined;
    if (!rec) return json(404, { error: "no such engine token" });
    rec.expiresAt = 0;
    return noContent();
  });

  router.post("/__control/sessions/key", (ctx) => {
    const token = textField(ctx.body, "sessionToken");
    const state = textField(ctx.body, "state");
    const session = token ? svc.world.sessions.get(token) : undefined;
    if (!session) return json(404, { error: "no such session" });
    if (state !== "ok" && state !== "expired" && state !== "revoked") {
      return json(400, { error: "state is ok, expired or revoked" });
    }
    session.keyState = state;
    return noContent();
  });

  router.delete("/__control/sessions", (ctx) => {
    const token = textField(ctx.body, "sessionToken");
    if (!token || !svc.world.sessions.delete(token)) return json(404, { error: "no such session" });
    return noContent();
  });

  // The mailbox of password resets: the newest link mailed to an address that can still be used.
  router.get("/__control/mail/reset", (ctx) => {
    const user = svc.world.userByEmail(ctx.query.get("email") ?? "");
    const link = svc.world.resetLinks.findLast(
      (l) => l.userId === user?.id && !l.used && l.expiresAt > Date.now(),
    );
    if (!link) return json(404, { error: "no reset link for that address" });
    return json(200, {
      token: link.token,
      path: `/reset-password?token=${encodeURIComponent(link.token)}`,
    });
  });

  // An invitation into a seeded (or created) organisation, named by its space.
  router.post("/__control/invites", (ctx) => {
    const world = svc.world;
    const space = textField(ctx.body, "space");
    const org = world.orgs.find((o) => o.space_id === space);
    const email = textField(ctx.body, "email");
    const state = textField(ctx.body, "state") ?? "valid";
    const role = (textField(ctx.body, "role") ?? "member") as OrgRole;
    if (!org || !email) return json(400, { error: "space and email are required" });
    if (!(INVITE_STATES as readonly string[]).includes(state)) {
      return json(400, { error: "state is valid, expired or used" });
    }
    const token = textField(ctx.body, "token") ?? randomToken("inv_");
    const owner = world.memberships.find((m) => m.orgId === org.id && m.role === "owner");
    world.invites.push({
      id: randomToken("iv_"),
      token,
      orgId: org.id,
      email,
      role,
      invitedBy:
        textField(ctx.body, "invitedBy") ?? (owner ? world.user(owner.userId)?.name : null) ?? "",
      expires_at: new Date(Date.now() + (state === "expired" ? -1 : 7) * 86400_000).toISOString(),
      used: state === "used",
    });
    return json(200, { token, path: `/invite/${encodeURIComponent(token)}` });
  });
}
