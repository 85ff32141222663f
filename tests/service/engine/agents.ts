// The members of a space (people and agents), who is online, the schedules,
// and each agent's status line.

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
