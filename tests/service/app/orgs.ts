// Organisations, switching between them, invitations and the people list with
// roles and e-mail addresses.

import { announce, appFlavour, deletePhoto, putPhoto } from "../avatars";
import {
  appError,
  engineError,
  field,
  json,
  textField,
  type Ctx,
  type Reply,
  type Router,
} from "../http";
import type { Service } from "../service";
import { randomToken, type AgentRec, type OrgRole, type Product } from "../world";
import { requireSession, sessionAnswer, sessionCookie } from "./session";

const PRODUCTS: readonly Product[] = ["teams", "business"];
const INVITE_ROLES: readonly OrgRole[] = ["owner", "admin", "member"];

/** Puts the user into the invitation's organisation; the organisation id, or null. */
export function redeemInvite(svc: Service, token: string, userId: number): number | null {
  const world = svc.world;
  const invite = world.invites.find((i) => i.token === token);
  if (!invite || invite.used || Date.parse(invite.expires_at) < Date.now()) return null;
  const org = world.org(invite.orgId);
  const user = world.user(userId);
  if (!org || !user) return null;
  if (!world.membership(userId, org.id)) {
    const agent = world.addPerson(org.space_id, user);
    world.memberships.push({ userId, orgId: org.id, role: invite.role, agentId: agent.agent_id });
    for (const room of world.roomsOf(org.space_id)) {
      if (room.public && !room.parent)
        room.members.push({ agent_id: agent.agent_id, role: "member" });
    }
  }
  invite.used = true;
  return org.id;
}

const USERNAME = /^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$/;

/** The session's organisation and the caller's membership in it, or the error answer. */
export function activeMember(svc: Service, ctx: Ctx) {
  const session = requireSession(svc, ctx);
  if ("status" in session) return session;
  const org = session.orgId === null ? undefined : svc.world.org(session.orgId);
  const member = org ? svc.world.membership(session.userId, org.id) : undefined;
  if (!org || !member) return appError(404, "No active organization");
  return { session, org, member };
}

/** A member or agent of the session's space that the caller may rename and change the photo of. */
function editableAgent(svc: Service, ctx: Ctx): AgentRec | Reply {
  const found = activeMember(svc, ctx);
  if ("status" in found) return found;
  const { org, member } = found;
  const agent = svc.world.agent(org.space_id, ctx.params.agent!);
  if (!agent) return appError(404, "No such member");
  const allowed =
    member.role === "owner" || (member.role === "admin" && agent.agent_type === "bot");
  if (!allowed) return appError(403, "You can't change this member");
  return agent;
}

export function registerOrgs(router: Router, svc: Service): void {
  router.get("/api/orgs", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    return json(200, { orgs: svc.world.orgsOf(session.userId) });
  });

  router.post("/api/orgs", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const world = svc.world;
    const name = (textField(ctx.body, "name") ?? "").trim();
    const product = (textField(ctx.body, "product") ?? "teams") as Product;
    if (name === "" || name.length > 128) return appError(400, "Give the organization a name");
    if (!PRODUCTS.includes(product)) return appError(400, "invalid_product");
    const slug =
      name
        .toLowerCase()
        .replace(/[^a-z0-9]+/g, "-")
        .replace(/^-|-$/g, "")
        .slice(0, 24) || "space";
    const org = {
      id: world.nextOrgId++,
      name,
      space_id: `${slug}-${randomToken("").slice(0, 6).toLowerCase()}`,
      product,
    };
    world.orgs.push(org);
    const user = world.user(session.userId)!;
    const agent = world.addPerson(org.space_id, user);
    world.memberships.push({
      userId: user.id,
      orgId: org.id,
      role: "owner",
      agentId: agent.agent_id,
    });
    world.addRoom({
      id: `${org.space_id}-general`,
      space: org.space_id,
      name: "general",
      kind: { type: "channel", description: "Everyone in the organization" },
      members: [{ agent_id: agent.agent_id, role: "owner" }],
      public: true,
    });
    session.orgId = org.id;
    world.renewSessionKeys(session);
    return json(200, sessionAnswer(world, session));
  });

  router.patch("/api/orgs", (ctx) => {
    const found = activeMember(svc, ctx);
    if ("status" in found) return found;
    const { session, org, member } = found;
    const world = svc.world;
    if (member.role === "member") return appError(403, "Only owners and admins can change this.");
    const name = textField(ctx.body, "name");
    const product = textField(ctx.body, "product");
    if (name !== null) {
      if (name.trim() === "" || name.length > 128)
        return appError(400, "Give the organization a name");
      org.name = name.trim();
    }
    if (product !== null) {
      if (!PRODUCTS.includes(product as Product)) return appError(400, "invalid_product");
      org.product = product as Product;
    }
    return json(200, { org: { ...org, role: member.role }, orgs: world.orgsOf(session.userId) });
  });

  router.delete("/api/orgs", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const world = svc.world;
    const org = session.orgId === null ? undefined : world.org(session.orgId);
    if (!org || world.membership(session.userId, org.id)?.role !== "owner") {
      return appError(403, "Only the owner can delete the space");
    }
    world.orgs = world.orgs.filter((o) => o.id !== org.id);
    world.memberships = world.memberships.filter((m) => m.orgId !== org.id);
    for (const room of world.roomsOf(org.space_id)) world.rooms.delete(room.id);
    session.orgId = world.orgsOf(session.userId)[0]?.id ?? null;
    world.renewSessionKeys(session);
    return json(200, { success: true });
  });

  router.post("/api/orgs/switch", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const orgId = field(ctx.body, "org_id");
    if (typeof orgId !== "number" || !svc.world.membership(session.userId, orgId)) {
      return appError(404, "You are not a member of that organization");
    }
    session.orgId = orgId;
    svc.world.renewSessionKeys(session);
    return json(200, sessionAnswer(svc.world, session), { "Set-Cookie": sessionCookie(session) });
  });

  router.get("/api/invites", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const invites = svc.world.invites
      .filter((i) => i.orgId === session.orgId && !i.used)
      .map(({ id, email, role, expires_at }) => ({ id, email, role, expires_at }));
    return json(200, { invites });
  });

  router.post("/api/invites", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const world = svc.world;
    const member =
      session.orgId === null ? undefined : world.membership(session.userId, session.orgId);
    if (!member || member.role === "member")
      return appError(403, "Only owners and admins can invite people");
    const email = (textField(ctx.body, "email") ?? "").trim();
    const role = (textField(ctx.body, "role") ?? "member") as OrgRole;
    if (!/^[^@\s]+@[^@\s]+$/.test(email)) return appError(400, "Enter an email address");
    if (!INVITE_ROLES.includes(role)) return appError(400, "Unknown role");
    if (role === "owner" && member.role !== "owner")
      return appError(403, "Only owners can invite owners");
    const token = randomToken("inv_");
    world.invites.push({
      id: randomToken("iv_"),
      token,
      orgId: member.orgId,
      email,
      role,
      invitedBy: world.user(session.userId)!.name,
      expires_at: new Date(Date.now() + 7 * 86400_000).toISOString(),
      used: false,
    });
    return json(200, { email_sent: false, invite_url: `/invite/${token}` });
  });

  router.delete("/api/invites", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const id = textField(ctx.body, "invite_id");
    const before = svc.world.invites.length;
    svc.world.invites = svc.world.invites.filter(
      (i) => !(i.id === id && i.orgId === session.orgId),
    );
    if (svc.world.invites.length === before) return appError(404, "No such invitation");
    return json(200, { success: true });
  });

  router.get("/api/invites/:token", (ctx) => {
    const invite = svc.world.invites.find((i) => i.token === ctx.params.token);
    if (!invite) return json(404, { valid: false, reason: "not_found" });
    if (invite.used) return json(410, { valid: false, reason: "used" });
    if (Date.parse(invite.expires_at) < Date.now())
      return json(410, { valid: false, reason: "expired" });
    const org = svc.world.org(invite.orgId)!;
    // The agent the invited person will manage: the space's first bot.
    const agent = svc.world.agentsOf(org.space_id).find((a) => a.agent_type === "bot");
    return json(200, {
      valid: true,
      invitedBy: invite.invitedBy,
      agentName: agent?.name ?? org.name,
      spaceName: org.name,
      email: invite.email,
    });
  });

  router.post("/api/invites/:token/redeem", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const orgId = redeemInvite(svc, ctx.params.token!, session.userId);
    if (orgId === null) return appError(410, "This invitation is no longer valid");
    return json(200, { orgId });
  });

  router.get("/api/agents", (ctx) => {
    const session = requireSession(svc, ctx);
    if ("status" in session) return session;
    const world = svc.world;
    const org = session.orgId === null ? undefined : world.org(session.orgId);
    if (!org) return appError(404, "No active organization");
    const agents = world.agentsOf(org.space_id).map((a) => {
      const member = world.memberships.find((m) => m.orgId === org.id && m.agentId === a.agent_id);
      return {
        agent_id: a.agent_id,
        name: a.name,
        username: a.username,
        agent_type: a.agent_type,
        role: member?.role ?? (a.agent_type === "bot" ? "agent" : "member"),
        linked_user_email: member ? (world.user(member.userId)?.email ?? null) : null,
      };
    });
    return json(200, { agents });
  });

  router.patch("/api/agents/:agent", (ctx) => {
    const agent = editableAgent(svc, ctx);
    if ("status" in agent) return agent;
    const name = textField(ctx.body, "name");
    const username = textField(ctx.body, "username");
    if (name !== null && (name.trim() === "" || name.length > 128)) {
      return appError(400, "Name cannot be empty");
    }
    if (username !== null) {
      if (
        username.length < 2 ||
        username.length > 40 ||
        !USERNAME.test(username) ||
        username.includes("--")
      ) {
        return appError(400, "That username is not allowed");
      }
      const taken = svc.world
        .agentsOf(agent.space)
        .some((a) => a !== agent && (a.username ?? a.agent_id) === username);
      if (taken) return appError(409, "That username is taken");
    }
    if (name !== null) agent.name = name.trim();
    if (username !== null) agent.username = username;
    announce(svc, agent);
    return json(200, { agent_id: agent.agent_id, name: agent.name, username: agent.username });
  });

  // The member's own display name, on an engine-style path with engine-style errors.
  router.patch("/v1/spaces/:space/agents/:agent", (ctx) => {
    const found = activeMember(svc, ctx);
    if ("status" in found) return engineError(found.status, "unauthorized", "Not signed in");
    const { org, member } = found;
    if (ctx.params.space !== org.space_id || ctx.params.agent !== member.agentId) {
      return engineError(403, "forbidden", "You can only rename yourself");
    }
    const agent = svc.world.agent(org.space_id, member.agentId);
    if (!agent) return engineError(404, "not_found", "No such member");
    const name = (textField(ctx.body, "name") ?? "").trim();
    if (name === "" || name.length > 128) {
      return engineError(400, "invalid_name", "Name cannot be empty");
    }
    agent.name = name;
    announce(svc, agent);
    return json(200, { agent_id: agent.agent_id, name: agent.name });
  });

  router.put("/api/agents/:agent/avatar", (ctx) => {
    const agent = editableAgent(svc, ctx);
    if ("status" in agent) return agent;
    return putPhoto(svc, agent, ctx.headers["content-type"], ctx.rawBody, appFlavour);
  });

  router.delete("/api/agents/:agent/avatar", (ctx) => {
    const agent = editableAgent(svc, ctx);
    if ("status" in agent) return agent;
    return deletePhoto(svc, agent);
  });
}
