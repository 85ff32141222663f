// Skill sets: the agents a set is attached to.

import { engineError, json, type Router } from "../http";
import type { Service } from "../service";
import { attachedAgents } from "../seedBodies";
import { requireMember } from "./auth";

export function registerSkillSets(router: Router, svc: Service): void {
  router.get("/v1/spaces/:space/skill-sets/:set/agents", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const room = svc.world.rooms.get(ctx.params.set!);
    if (!room || room.space !== who.space || room.kind.type !== "skill_set")
      return engineError(404, "not_found", "Skill set not found");
    const agents = attachedAgents(svc.world, room.id) ?? [];
    return json(200, {
      agents: agents.map((agent_id, position) => ({ agent_id, position })),
    });
  });
}
