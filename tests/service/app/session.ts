// App-backend sessions: the desktop sends the session token as a bearer
// token, the web build the session cookie. The answers that sign a member in
// carry the session, the user, the organisations and the engine membership.

import { appError, type Ctx, type Reply } from "../http";
import type { Service } from "../service";
import type { AppSession, UserRec, World } from "../world";

export const SESSION_COOKIE = "ovela_session";

function cookieToken(ctx: Ctx): string | null {
  for (const piece of (ctx.headers.cookie ?? "").split(";")) {
    const [name, ...rest] = piece.trim().split("=");
    if (name === SESSION_COOKIE) return rest.join("=") || null;
  }
  return null;
}

/** The session of a request (bearer first, then cookie), or the 401 answer. */
export function requireSession(
  svc: Service,
  ctx: Ctx,
  opts: { allowExpiredKey?: boolean } = {},
): AppSession | Reply {
  const header = /^Bearer (.+)$/.exec(ctx.headers.authorization ?? "");
  const token = header ? header[1]!.trim() : cookieToken(ctx);
  if (!token) return appError(401, "Not signed in", "unauthorized");
  const session = svc.world.sessions.get(token);
  if (!session) return appError(401, "Session expired", "session_expired");
  if (!opts.allowExpiredKey && session.keyState !== "ok") {
    return session.keyState === "expired"
      ? appError(401, "Engine key expired", "expired_key")
      : appError(401, "Engine key revoked", "revoked_key");
  }
  return session;
}

export function userView(user: UserRec) {
  return { id: user.id, email: user.email, name: user.name };
}

/** Everything a sign-in, a switch or an organisation creation answers. */
export function sessionAnswer(world: World, session: AppSession) {
  const user = world.user(session.userId)!;
  const orgs = world.orgsOf(user.id);
  const org = session.orgId === null ? null : (orgs.find((o) => o.id === session.orgId) ?? null);
  const member = org ? world.membership(user.id, org.id) : undefined;
  return {
    sessionToken: session.token,
    user: userView(user),
    org,
    orgs,
    membership:
      org && member && session.engineToken
        ? {
            ovela_token: session.engineToken,
            ovela_refresh_token: session.engineRefresh,
            ovela_agent_id: member.agentId,
            role: member.role,
          }
        : null,
  };
}

export function sessionCookie(session: AppSession): string {
  return `${SESSION_COOKIE}=${session.token}; Path=/; HttpOnly; SameSite=Lax; Max-Age=2592000`;
}
