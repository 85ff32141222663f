// Self-hosted bots and their tokens: POST "/api/agents" creates a bot and
// hands out its engine token once; POST "/api/agents/<id>" with action
// "regenerate" replaces the token of a bot or a person (the old one is
// refused from then on). Any member may add a bot; only owners and admins
// regenerate. Revoking and deleting live in people.ts.

import { appError, json, textField, type Router } from "../http";
import type { Service } from "../service";
import { randomToken, type AgentRec } from "../world";
import { sessionMember } from "./people";

const USERNAME = /^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$/;

function replaceToken(svc: Service, agent: AgentRec): string {
  const world = svc.world;
  for (const [token, owner] of world.engineTokens) {
    if (owner.space === agent.space && owner.agentId === agent.agent_id) {
      world.engineTokens.delete(token);
    }
  }
  const token = randomToken("bt_");
  world.engineTokens.set(token, {
    space: agent.space,
    agentId: agent.agent_id,
    expiresAt: Number.MAX_SAFE_INTEGER,
  });
  agent.key_id = randomToken("key_").slice(0, 16);
  return token;
}

export function registerBotTokens(router: Router, svc: Service): void {
  router.post("/api/agents", (ctx) => {
    const found = sessionMember(svc, ctx);
    if ("status" in found) return found;
    const { org } = found;
    const world = svc.world;
    const name = (textField(ctx.body, "name") ?? "").trim();
    if (name === "" || name.length > 128) return appError(400, "Name is required");
    const username = textField(ctx.body, "username");
    if (username !== null && (username.length > 40 || !USERNAME.test(username))) {
      return appError(400, "That username is not allowed");
    }
    const handle = username ?? (name.toLowerCase().replace(/[^a-z0-9-]/g, "") || "bot");
    const base = `${org.space_id.split("-")[0]}-${handle}`;
    if (username !== null && world.agent(org.space_id, base)) {
      return appError(409, "That username is taken");
    }
    let id = base;
    for (let n = 2; world.agent(org.space_id, id); n++) id = `${base}${n}`;
    const agent: AgentRec = {
      space: org.space_id,
      agent_id: id,
      name,
      username: username ?? handle,
      agent_type: "bot",
      key_id: null,
      created_at: new Date(world.now()).toISOString(),
      revoked_at: null,
      skills_policy: "mandate_first",
      enforce_mandate: false,
      avatar: null,
    };
    world.agents.push(agent);
    const token = replaceToken(svc, agent);
    return json(201, { agent_id: id, token, key_id: agent.key_id });
  });

  router.post("/api/agents/:agent", (ctx) => {
    const found = sessionMember(svc, ctx);
    if ("status" in found) return found;
    const { org, me } = found;
    const world = svc.world;
    if (textField(ctx.body, "action") !== "regenerate") return appError(400, "Unknown action");
    if (me.role !== "owner" && me.role !== "admin") {
      return appError(403, "Only owners and admins can regenerate tokens");
    }
    const agent = world.agent(org.space_id, ctx.params.agent!);
    if (!agent) return appError(404, "No such member");
    if (agent.revoked_at) return appError(400, "This agent is revoked");
    return json(200, { token: replaceToken(svc, agent) });
  });
}
