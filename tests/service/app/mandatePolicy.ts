// An agent's mandate policy: how it follows its skill sets and whether its
// messages must carry the current mandate hash. Owners and admins change it.

import { appError, field, json, type Router } from "../http";
import type { Service } from "../service";
import { emitMandateUpdate } from "../engine/skillsState";
import { activeMember } from "./orgs";

const POLICIES = ["mandate_first", "mandate_only"];

export function registerMandatePolicy(router: Router, svc: Service): void {
  router.put("/api/agents/:agent/mandate-policy", (ctx) => {
    const found = activeMember(svc, ctx);
    if ("status" in found) return found;
    const { org, member } = found;
    if (member.role !== "owner" && member.role !== "admin")
      return appError(
        403,
        "Only owners and admins can change an agent's mandate policy",
        "forbidden",
      );
    const agent = svc.world.agent(org.space_id, ctx.params.agent!);
    if (!agent || agent.agent_type !== "bot") return appError(404, "No such agent", "not_found");
    const policy = field(ctx.body, "skills_policy");
    const enforce = field(ctx.body, "enforce_mandate");
    if (typeof policy !== "string" || !POLICIES.includes(policy))
      return appError(400, "skills_policy must be mandate_first or mandate_only", "bad_request");
    if (typeof enforce !== "boolean")
      return appError(400, "enforce_mandate must be true or false", "bad_request");
    agent.skills_policy = policy;
    agent.enforce_mandate = enforce;
    emitMandateUpdate(svc, org.space_id, agent.agent_id);
    return json(200, { skills_policy: policy, enforce_mandate: enforce });
  });
}
