// Sign-in, sign-up, address confirmation, password reset and the renewal of
// the session and its engine token.

import { appError, json, textField, type Router } from "../http";
import type { Service } from "../service";
import { randomToken } from "../world";
import { redeemInvite } from "./orgs";
import { requireSession, sessionAnswer, sessionCookie } from "./session";

const MIN_PASSWORD = 8;
export const RESET_LINK_TTL_MS = 3600_000;

export function registerAppAuth(router: Router, svc: Service): void {
  /** The reset link of a token while it can still be used. */
  const liveLink = (token: string) =>
    svc.world.resetLinks.find((l) => l.token === token && !l.used && l.expiresAt > Date.now());

  router.post("/api/auth/login", (ctx) => {
    const world = svc.world;
    const email = textField(ctx.body, "email") ?? "";
    const password = textField(ctx.body, "password") ?? "";
    const user = world.userByEmail(email);
    if (!user || user.password !== password) return appError(401, "Invalid email or password");
    if (!user.verified) {
      return appError(403, "Confirm your email address to sign in.", "email_not_verified", {
        email: user.email,
      });
    }
    const invite = textField(ctx.body, "inviteToken");
    if (invite) redeemInvite(svc, invite, user.id);
    const orgs = world.orgsOf(user.id);
    const session = world.openSession(user.id, orgs[0]?.id ?? null);
    return json(200, sessionAnswer(world, session), { "Set-Cookie": sessionCookie(session) });
  });

  router.post("/api/auth/signup", (ctx) => {
    const world = svc.world;
    const name = (textField(ctx.body, "name") ?? "").trim();
    const email = (textField(ctx.body, "email") ?? "").trim();
    const password = textField(ctx.body, "password") ?? "";
    if (name === "" || !/^[^@\s]+@[^@\s]+$/.test(email))
      return appError(400, "Enter your name and email address");
    if (password.length < MIN_PASSWORD)
      return appError(400, "Passwords need at least 8 characters");
    if (world.userByEmail(email)) {
      return appError(409, "An account with this email already exists", "exists", {
        redirect: `/login?email=${encodeURIComponent(email)}`,
      });
    }
    world.users.push({ id: world.nextUserId++, email, name, password, verified: false });
    const invite = textField(ctx.body, "inviteToken");
    return json(200, {
      verificationRequired: true,
      ...(invite
        ? {
            invite: {
              success: false,
              message: "Confirm your email address first; the invitation waits.",
            },
          }
        : {}),
    });
  });

  router.post("/api/auth/resend-verification", (ctx) => {
    if (!textField(ctx.body, "email")) return appError(400, "Enter your email address");
    return json(200, { success: true });
  });

  router.post("/api/auth/forgot-password", (ctx) => {
    const email = textField(ctx.body, "email") ?? "";
    const user = svc.world.userByEmail(email);
    if (user) {
      svc.world.resetLinks.push({
        token: randomToken("pr_"),
        userId: user.id,
        expiresAt: Date.now() + RESET_LINK_TTL_MS,
        used: false,
      });
    }
    return json(200, { success: true });
  });

  router.get("/api/auth/reset-password", (ctx) => {
    return json(200, { valid: liveLink(ctx.query.get("token") ?? "") !== undefined });
  });

  router.post("/api/auth/reset-password", (ctx) => {
    const token = textField(ctx.body, "token") ?? "";
    const password = textField(ctx.body, "password") ?? "";
    const link = liveLink(token);
    if (!link) return appError(400, "This reset link is no longer valid", "invalid_token");
    if (password.length < MIN_PASSWORD)
      return appError(400, "Passwords need at least 8 characters");
    const user = svc.world.user(link.userId)!;
    user.password = password;
    link.used = true;
    return json(200, { success: true, email: user.email });
  });

  router.post("/api/auth/refresh", (ctx) => {
    const old = requireSession(svc, ctx, { allowExpiredKey: true });
    if ("status" in old) return old;
    // The session token is rotated with the engine key: the old one stops working.
    const session = svc.world.rotateSession(old);
    if (!session.engineToken) return appError(400, "No organisation to renew a key for", "no_org");
    return json(
      200,
      {
        sessionToken: session.token,
        ovela_token: session.engineToken,
        ovela_refresh_token: session.engineRefresh,
      },
      { "Set-Cookie": sessionCookie(session) },
    );
  });
}
