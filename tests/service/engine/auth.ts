// Engine authentication: the bearer engine token of a space member, and the
// token renewal with a refresh token.

import { engineError, json, textField, type Ctx, type Reply, type Router } from "../http";
import type { Service } from "../service";

export interface Member {
  space: string;
  agentId: string;
  token: string;
}

export function bearerOf(ctx: Ctx): string | null {
  const header = ctx.headers.authorization ?? "";
  const match = /^Bearer (.+)$/.exec(header);
  return match ? match[1]!.trim() : null;
}

/** The member behind the request's bearer token, or the 401/403 answer. */
export function requireMember(svc: Service, ctx: Ctx): Member | Reply {
  const space = ctx.params.space!;
  const token = bearerOf(ctx);
  if (!token) return engineError(401, "unauthorized", "Missing bearer token");
  const world = svc.world;
  const rec = world.checkEngineToken(token);
  if (rec) {
    if (rec.space !== space) return engineError(403, "forbidden", "Token is for another space");
    return { space, agentId: rec.agentId, token };
  }
  // Agent tokens of self-hosted agents: "ovela_<agent id>_<secret>".
  const bot = svc.botTokens.get(token);
  if (bot && bot.space === space) return { space, agentId: bot.agentId, token };
  return engineError(401, "unauthorized", "Token is not valid");
}

export function registerEngineAuth(router: Router, svc: Service): void {
  router.post("/v1/spaces/:space/refresh", (ctx) => {
    const refresh = textField(ctx.body, "refresh_token");
    if (!refresh) return engineError(400, "bad_request", "refresh_token is required");
    const rec = svc.world.refreshTokens.get(refresh);
    if (!rec || rec.space !== ctx.params.space) {
      return engineError(401, "invalid_refresh_token", "Refresh token is not valid");
    }
    // Refresh tokens are single-use: the pair is rotated.
    svc.world.refreshTokens.delete(refresh);
    return json(200, svc.world.issueEngineTokens(rec.space, rec.agentId));
  });
}
