// The members of a space (people and agents), who is online, the schedules,
// and each agent's status line.

import { deletePhoto, engineFlavour, putPhoto } from "../avatars";
import { engineError, json, type Router } from "../http";
import type { Service } from "../service";
import { requireMember } from "./auth";
import { agentView } from "./views";

export function registerAgents(router: Router, svc: Service): void {
  router.get("/v1/spaces/:space/agents", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    return json(200, svc.world.agentsOf(who.space).map(agentView));
  });

  router.get("/v1/spaces/:space/agents/:agent", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const agent = svc.world.agent(who.space, ctx.params.agent!);
    if (!agent) return engineError(404, "not_found", "No such member");
    return json(200, agentView(agent));
  });

  router.get("/v1/spaces/:space/agents/:agent/avatar", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const agent = svc.world.agent(who.space, ctx.params.agent!);
    if (!agent) return engineError(404, "not_found", "No such member");
    const hash = ctx.query.get("h") ?? agent.avatar?.hash;
    const photo = hash ? svc.world.photos.get(hash) : undefined;
    if (!agent.avatar || !photo) return engineError(404, "not_found", "No photo");
    ctx.tookOver = true;
    ctx.res.writeHead(200, {
      ...svc.cors(ctx.req),
      "Content-Type": photo.mime,
      "Content-Length": String(photo.bytes.length),
      "Cache-Control": "private, max-age=31536000, immutable",
    });
    ctx.res.end(photo.bytes);
    return undefined;
  });

  // A member's own photo; other members' and agents' go through the app backend.
  const ownPhoto = (ctx: Parameters<Parameters<Router["put"]>[1]>[0]) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const agent = svc.world.agent(who.space, ctx.params.agent!);
    if (!agent) return engineError(404, "not_found", "No such member");
    if (agent.agent_id !== who.agentId) {
      return engineError(403, "forbidden", "Only your own photo can be changed here");
    }
    return agent;
  };

  router.put("/v1/spaces/:space/agents/:agent/avatar", (ctx) => {
    const agent = ownPhoto(ctx);
    if ("status" in agent) return agent;
    return putPhoto(svc, agent, ctx.headers["content-type"], ctx.rawBody, engineFlavour);
  });

  router.delete("/v1/spaces/:space/agents/:agent/avatar", (ctx) => {
    const agent = ownPhoto(ctx);
    if ("status" in agent) return agent;
    return deletePhoto(svc, agent);
  });

  router.get("/v1/spaces/:space/presence", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const online = svc.world
      .agentsOf(who.space)
      .filter((a) => a.alwaysOnline || svc.hub.isStreaming(who.space, a.agent_id))
      .map((a) => a.agent_id);
    return json(200, { online });
  });

  router.get("/v1/spaces/:space/schedules", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const schedules = svc.world.schedules
      .filter((s) => s.space === who.space)
      .map(({ space: _space, ...rest }) => rest);
    return json(200, { schedules });
  });

  router.get("/v1/spaces/:space/agents/:agent/status", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const agent = svc.world.agent(who.space, ctx.params.agent!);
    if (!agent) return engineError(404, "not_found", "No such member");
    const status = svc.world.agentStatus.get(`${who.space}\u0000${agent.agent_id}`);
    return json(200, { current: status?.current ?? null, log: status?.log ?? [] });
  });
}
