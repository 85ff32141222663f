// The WhatsApp numbers of a Business space on the app backend
// ("/api/wa/accounts"): list, connect, change and remove. Meta's tokens are
// kept but never answered. Harbor Goods starts with one number answered by
// "hb-concierge" with one staff member and an undelivered reply; each
// account has an internal bridge member ("wa-bridge-" and six hex digits),
// which is also a member of the space. Refusals carry `error` (a code) and
// `message`. Spaces of other editions answer 404.

import { randomBytes } from "node:crypto";
import { field, json, noContent, textField, type Ctx, type Reply, type Router } from "../http";
import type { Service } from "../service";
import type { AgentRec, World } from "../world";
import { requireSession } from "./session";

interface AccountRec {
  id: string;
  waba_phone_id: string;
  waba_id?: string;
  cs_agent_id: string;
  staff_ids: string[];
  updated_at: string;
  last_error?: { at: number; message: string };
  bridge_agent_id: string;
  /** Write-only: kept, never answered. */
  secrets: { access_token: string; app_secret: string; verify_token: string };
}

const ID = /^\d{5,30}$/;
const MAX_STAFF = 20;
const HARBOR_BRIDGE = "wa-bridge-3f9a1c";

const refusal = (status: number, error: string, message: string): Reply =>
  json(status, { error, message });

/** Harbor's bridge member, added to the seeded members of the space. */
export function seedWaBridge(world: World): void {
  addBridge(world, "harbor", HARBOR_BRIDGE);
}

function addBridge(world: World, space: string, id: string): void {
  if (world.agent(space, id)) return;
  const agent: AgentRec = {
    space,
    agent_id: id,
    name: "WhatsApp bridge",
    username: id,
    agent_type: "bot",
    key_id: null,
    created_at: new Date(world.now()).toISOString(),
    revoked_at: null,
    skills_policy: "mandate_first",
    enforce_mandate: false,
    avatar: null,
  };
  world.agents.push(agent);
}

const states = new WeakMap<World, Map<string, { accounts: AccountRec[]; next: number }>>();

function stateOf(world: World, space: string) {
  let spaces = states.get(world);
  if (!spaces) {
    spaces = new Map();
    states.set(world, spaces);
  }
  let state = spaces.get(space);
  if (!state) {
    const accounts: AccountRec[] =
      space === "harbor"
        ? [
            {
              id: "wa-acct-1",
              waba_phone_id: "109876543210987",
              waba_id: "203040506070809",
              cs_agent_id: "hb-concierge",
              staff_ids: ["hb-alice"],
              updated_at: new Date(world.now() - 5 * 86_400_000).toISOString(),
              last_error: {
                at: world.now() - 2 * 3600_000,
                message: "Message failed to send because more than 24 hours have passed",
              },
              bridge_agent_id: HARBOR_BRIDGE,
              secrets: {
                access_token: "EAAG-seeded-token",
                app_secret: "seeded-app-secret",
                verify_token: "SeededVerifyToken0000000",
              },
            },
          ]
        : [];
    state = { accounts, next: 2 };
    spaces.set(space, state);
  }
  return state;
}

function view(svc: Service, account: AccountRec) {
  const { secrets: _secrets, ...shown } = account;
  return { ...shown, webhook_url: `${svc.origins.app}/wa/webhook/${account.id}` };
}

/** The caller's space, when an owner or admin of a Business organisation asks. */
function adminOf(svc: Service, ctx: Ctx): { space: string } | Reply {
  const session = requireSession(svc, ctx);
  if ("status" in session) return session;
  const org = session.orgId === null ? undefined : svc.world.org(session.orgId);
  const member = org ? svc.world.membership(session.userId, org.id) : undefined;
  if (!org || !member) return refusal(404, "no_org", "No active organization");
  if (org.product !== "business") return json(404, { error: "Not found" });
  if (member.role !== "owner" && member.role !== "admin") {
    return refusal(403, "forbidden", "Only owners and admins can manage WhatsApp numbers");
  }
  return { space: org.space_id };
}

const isTextList = (v: unknown): v is string[] =>
  Array.isArray(v) && v.every((x) => typeof x === "string");

/** Checks the people fields of a body against the space's members. */
function peopleProblem(svc: Service, space: string, body: unknown): Reply | null {
  const cs = field(body, "cs_agent_id");
  if (cs !== undefined) {
    const agent = typeof cs === "string" ? svc.world.agent(space, cs) : undefined;
    if (
      !agent ||
      agent.agent_type !== "bot" ||
      agent.revoked_at ||
      /^wa-bridge-/.test(agent.agent_id)
    ) {
      return refusal(400, "invalid_cs_agent", "The CS agent must be an agent of this space");
    }
  }
  const staff = field(body, "staff_ids");
  if (staff !== undefined) {
    if (!isTextList(staff) || !staff.every((id) => svc.world.agent(space, id))) {
      return refusal(400, "invalid_staff", "Every staff member must be a member of this space");
    }
    if (new Set(staff).size > MAX_STAFF) {
      return refusal(400, "too_many_staff", `At most ${MAX_STAFF} staff`);
    }
  }
  return null;
}

const TOKENS = ["access_token", "app_secret", "verify_token"] as const;

export function registerWaAccounts(router: Router, svc: Service): void {
  const base = "/api/wa/accounts";

  const found = (ctx: Ctx) => {
    const who = adminOf(svc, ctx);
    if ("status" in who) return who;
    const state = stateOf(svc.world, who.space);
    const account = state.accounts.find((a) => a.id === ctx.params.id);
    if (!account) return refusal(404, "not_found", "That WhatsApp number is not connected");
    return { space: who.space, state, account };
  };

  router.get(base, (ctx) => {
    const who = adminOf(svc, ctx);
    if ("status" in who) return who;
    return json(200, { accounts: stateOf(svc.world, who.space).accounts.map((a) => view(svc, a)) });
  });

  router.post(base, (ctx) => {
    const who = adminOf(svc, ctx);
    if ("status" in who) return who;
    const state = stateOf(svc.world, who.space);
    const phoneId = textField(ctx.body, "waba_phone_id") ?? "";
    if (!ID.test(phoneId)) {
      return refusal(400, "invalid_phone_id", "The phone number ID must be 5 to 30 digits");
    }
    const wabaId = textField(ctx.body, "waba_id");
    if (wabaId !== null && !ID.test(wabaId)) {
      return refusal(
        400,
        "invalid_waba_id",
        "The WhatsApp Business Account ID must be 5 to 30 digits",
      );
    }
    const secrets = { access_token: "", app_secret: "", verify_token: "" };
    for (const name of TOKENS) {
      const value = textField(ctx.body, name) ?? "";
      if (!value || /\s/.test(value)) {
        return refusal(400, `invalid_${name}`, `${name} is missing or has spaces in it`);
      }
      secrets[name] = value;
    }
    if (field(ctx.body, "cs_agent_id") === undefined) {
      return refusal(400, "invalid_cs_agent", "The CS agent must be an agent of this space");
    }
    const bad = peopleProblem(svc, who.space, ctx.body);
    if (bad) return bad;
    if (state.accounts.some((a) => a.waba_phone_id === phoneId)) {
      return refusal(409, "phone_exists", "That number is already connected");
    }
    const bridge = `wa-bridge-${randomBytes(3).toString("hex")}`;
    addBridge(svc.world, who.space, bridge);
    const account: AccountRec = {
      id: `wa-acct-${state.next++}`,
      waba_phone_id: phoneId,
      ...(wabaId ? { waba_id: wabaId } : {}),
      cs_agent_id: textField(ctx.body, "cs_agent_id")!,
      staff_ids: [...new Set((field(ctx.body, "staff_ids") as string[] | undefined) ?? [])],
      updated_at: new Date(svc.world.now()).toISOString(),
      bridge_agent_id: bridge,
      secrets,
    };
    state.accounts.push(account);
    return json(201, { account: view(svc, account) });
  });

  router.patch(`${base}/:id`, (ctx) => {
    const hit = found(ctx);
    if ("status" in hit) return hit;
    const { account, space } = hit;
    const bad = peopleProblem(svc, space, ctx.body);
    if (bad) return bad;
    const next = { ...account.secrets };
    for (const name of TOKENS) {
      const value = field(ctx.body, name);
      if (value === undefined) continue;
      if (typeof value !== "string" || !value || /\s/.test(value)) {
        return refusal(400, `invalid_${name}`, `${name} is empty or has spaces in it`);
      }
      next[name] = value;
    }
    account.secrets = next;
    const cs = textField(ctx.body, "cs_agent_id");
    if (cs !== null) account.cs_agent_id = cs;
    const staff = field(ctx.body, "staff_ids");
    if (isTextList(staff)) account.staff_ids = [...new Set(staff)];
    account.updated_at = new Date(svc.world.now()).toISOString();
    return json(200, { account: view(svc, account) });
  });

  router.delete(`${base}/:id`, (ctx) => {
    const hit = found(ctx);
    if ("status" in hit) return hit;
    hit.state.accounts.splice(hit.state.accounts.indexOf(hit.account), 1);
    return noContent();
  });
}
