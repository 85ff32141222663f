// Taking people and agents out of a space: DELETE "/api/agents/<id>" revokes
// the agent's token (the agent stays, marked revoked); with "?action=delete"
// the agent, its membership and its engine tokens go for good. Owners and
// admins only; an admin cannot take out an owner, and nobody themselves.

import { appError, json, type Ctx, type Router } from "../http";
import type { Service } from "../service";
import { requireSession } from "./session";

/** The signed-in caller's active space and membership there. */
export function sessionMember(svc: Service, ctx: Ctx) {
  const session = requireSession(svc, ctx);
  if ("status" in session) return session;
  const world = svc.world;
  const org = session.orgId === null ? undefined : world.org(session.orgId);
  const me = org ? world.membership(session.userId, org.id) : undefined;
  if (!org || !me) return appError(404, "No active organization");
  return { org, me };
}

export function registerPeople(router: Router, svc: Service): void {
  router.delete("/api/agents/:agent", (ctx) => {
    const found = sessionMember(svc, ctx);
    if ("status" in found) return found;
    const { org, me } = found;
    const world = svc.world;
    if (me.role !== "owner" && me.role !== "admin") {
      return appError(403, "Only owners and admins can remove people");
    }
    const id = ctx.params.agent!;
    const agent = world.agent(org.space_id, id);
    if (!agent) return appError(404, "No such member");
    if (id === me.agentId) return appError(400, "You can't remove yourself");
    const membership = world.memberships.find((m) => m.orgId === org.id && m.agentId === id);
    if (membership?.role === "owner" && me.role !== "owner") {
      return appError(403, "Only an owner can remove an owner");
    }
    for (const [token, owner] of world.engineTokens) {
      if (owner.space === org.space_id && owner.agentId === id) world.engineTokens.delete(token);
    }
    for (const [token, owner] of world.refreshTokens) {
      if (owner.space === org.space_id && owner.agentId === id) world.refreshTokens.delete(token);
    }
    if (ctx.query.get("action") !== "delete") {
      agent.revoked_at = new Date(world.now()).toISOString();
      return json(200, { success: true });
    }
    world.agents = world.agents.filter((a) => a !== agent);
    world.memberships = world.memberships.filter((m) => m !== membership);
    for (const room of world.roomsOf(org.space_id)) {
      room.members = room.members.filter((m) => m.agent_id !== id);
    }
    return json(200, { success: true });
  });
}
