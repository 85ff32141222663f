// The rules of the WhatsApp numbers section: checking a new number, the
// change an edit sends, and which members may be offered as CS agent or
// staff. Meta's tokens are checked here and go only into request bodies.

export const WA_ID_PATTERN = /^\d{5,30}$/;
export const MAX_WA_STAFF = 20;
export const BRIDGE_MEMBER_PATTERN = /^wa-bridge-[0-9a-f]{6}$/;

export const META_WEBHOOK_STEPS = [
  "In the Meta app, open WhatsApp → Configuration and edit the webhook.",
  "Paste the Callback URL and the Verify token above, then Verify and save.",
  "Under Webhook fields, subscribe to the messages field.",
] as const;

/** What an id field keeps of the typed text: its digits. */
export const digitsOnly = (text: string) => text.replace(/\D/g, "");

export type WaTokenField = "Access token" | "App secret" | "Verify token";

type Checked<T> = { ok: true; value: T } | { ok: false; problem: string };

/** The trimmed token, refused when whitespace is left inside it. */
export function checkToken(field: WaTokenField, text: string): Checked<string> {
  const value = text.trim();
  if (/\s/.test(value))
    return { ok: false, problem: `${field} has spaces in it; paste it as Meta shows it` };
  return { ok: true, value };
}

const unique = (ids: readonly string[]) => [...new Set(ids)];

const STAFF_LIMIT = `Pick at most ${MAX_WA_STAFF} staff`;

export interface WaTokens {
  accessToken: string;
  appSecret: string;
  verifyToken: string;
}

export interface NewNumberForm extends WaTokens {
  wabaPhoneId: string;
  wabaId: string;
  csAgentId: string;
  staffIds: readonly string[];
}

export interface WaAccountCreate {
  waba_phone_id: string;
  access_token: string;
  app_secret: string;
  verify_token: string;
  cs_agent_id: string;
  staff_ids: string[];
  waba_id?: string;
}

export type WaAccountUpdate = Partial<
  Pick<
    WaAccountCreate,
    "access_token" | "app_secret" | "verify_token" | "cs_agent_id" | "staff_ids"
  >
>;

const TOKEN_FIELDS: [
  WaTokenField,
  keyof WaTokens,
  "access_token" | "app_secret" | "verify_token",
][] = [
  ["Access token", "accessToken", "access_token"],
  ["App secret", "appSecret", "app_secret"],
  ["Verify token", "verifyToken", "verify_token"],
];

/** Checks a new number; the first failure wins. */
export function validateNewNumber(form: NewNumberForm): Checked<WaAccountCreate> {
  const phoneId = form.wabaPhoneId.trim();
  if (!WA_ID_PATTERN.test(phoneId))
    return { ok: false, problem: "Phone number ID is the digits from the Meta app" };
  const tokens: Record<string, string> = {};
  for (const [field, key, wire] of TOKEN_FIELDS) {
    const token = checkToken(field, form[key]);
    if (!token.ok) return token;
    if (!token.value) return { ok: false, problem: `${field} is required` };
    tokens[wire] = token.value;
  }
  if (!form.csAgentId) return { ok: false, problem: "Pick the CS agent" };
  const staff = unique(form.staffIds);
  if (staff.length > MAX_WA_STAFF) return { ok: false, problem: STAFF_LIMIT };
  const wabaId = form.wabaId.trim();
  if (wabaId && !WA_ID_PATTERN.test(wabaId))
    return { ok: false, problem: "WhatsApp Business Account ID is the digits from the Meta app" };
  return {
    ok: true,
    value: {
      waba_phone_id: phoneId,
      access_token: tokens.access_token!,
      app_secret: tokens.app_secret!,
      verify_token: tokens.verify_token!,
      cs_agent_id: form.csAgentId,
      staff_ids: staff,
      ...(wabaId ? { waba_id: wabaId } : {}),
    },
  };
}

export interface NumberEditForm extends WaTokens {
  csAgentId: string;
  staffIds: readonly string[];
}

export interface SavedNumber {
  cs_agent_id: string;
  staff_ids: readonly string[];
}

const sameSet = (a: readonly string[], b: readonly string[]) => {
  const set = new Set(b);
  return a.length === set.size && a.every((id) => set.has(id));
};

/**
 * The change an edit sends: only what differs. An empty token keeps the saved
 * one; an empty change means no request.
 */
export function buildNumberUpdate(
  saved: SavedNumber,
  form: NumberEditForm,
): Checked<WaAccountUpdate> {
  const changes: WaAccountUpdate = {};
  for (const [field, key, wire] of TOKEN_FIELDS) {
    const token = checkToken(field, form[key]);
    if (!token.ok) return token;
    if (token.value) changes[wire] = token.value;
  }
  if (!form.csAgentId) return { ok: false, problem: "Pick the CS agent" };
  if (form.csAgentId !== saved.cs_agent_id) changes.cs_agent_id = form.csAgentId;
  const staff = unique(form.staffIds.filter((id) => id !== form.csAgentId));
  if (staff.length > MAX_WA_STAFF) return { ok: false, problem: STAFF_LIMIT };
  if (!sameSet(staff, unique(saved.staff_ids))) changes.staff_ids = staff;
  return { ok: true, value: changes };
}

export const hasNumberChanges = (changes: WaAccountUpdate) => Object.keys(changes).length > 0;

// --- offered members -----------------------------------------------------------

export interface WaMember {
  agent_id: string;
  name: string;
  agent_type: string;
  revoked_at: string | null;
}

export const isBridgeMember = (id: string, bridgeIds: ReadonlySet<string>) =>
  BRIDGE_MEMBER_PATTERN.test(id) || bridgeIds.has(id);

/** Members who may be CS agent or staff: never bridge members nor revoked ones. */
export function offeredMembers<M extends WaMember>(
  members: readonly M[],
  accounts: readonly { bridge_agent_id?: string }[],
): M[] {
  const bridges = new Set(accounts.flatMap((a) => (a.bridge_agent_id ? [a.bridge_agent_id] : [])));
  return members.filter((m) => !m.revoked_at && !isBridgeMember(m.agent_id, bridges));
}

/** The CS agent may only be an agent. */
export const csAgentOptions = <M extends WaMember>(offered: readonly M[]) =>
  offered.filter((m) => m.agent_type === "bot");

/** Staff may be people or agents, never the chosen CS agent. */
export const staffOptions = <M extends WaMember>(offered: readonly M[], csAgentId: string) =>
  offered.filter((m) => m.agent_id !== csAgentId);

/** Picked staff that are no longer offered, kept (and listed first) until unticked. */
export const staleStaff = (staffIds: readonly string[], offered: readonly WaMember[]) => {
  const ids = new Set(offered.map((m) => m.agent_id));
  return staffIds.filter((id) => !ids.has(id));
};

/** Choosing a CS agent drops it from the staff picks. */
export const withCsAgent = <F extends { csAgentId: string; staffIds: readonly string[] }>(
  form: F,
  csAgentId: string,
): F => ({ ...form, csAgentId, staffIds: form.staffIds.filter((id) => id !== csAgentId) });

export const memberName = (id: string, members: readonly { agent_id: string; name: string }[]) =>
  members.find((m) => m.agent_id === id)?.name ?? id;
