import { describe, expect, it } from "vitest";
import {
  buildNumberUpdate,
  csAgentOptions,
  digitsOnly,
  offeredMembers,
  staffOptions,
  staleStaff,
  validateNewNumber,
  withCsAgent,
  type NewNumberForm,
  type NumberEditForm,
  type WaMember,
} from "./waNumberRules";

const good: NewNumberForm = {
  wabaPhoneId: "109876543210",
  wabaId: "",
  accessToken: "EAAG-token",
  appSecret: "app-secret",
  verifyToken: "Verify24CharactersToken0",
  csAgentId: "hb-concierge",
  staffIds: ["hb-dana"],
};

const staff = (n: number) => Array.from({ length: n }, (_, i) => `member-${i}`);

describe("validateNewNumber", () => {
  it.each<[string, Partial<NewNumberForm>, string]>([
    [
      "a 4-digit phone id",
      { wabaPhoneId: "1234" },
      "Phone number ID is the digits from the Meta app",
    ],
    [
      "a 31-digit phone id",
      { wabaPhoneId: "1".repeat(31) },
      "Phone number ID is the digits from the Meta app",
    ],
    ["an empty phone id", { wabaPhoneId: "" }, "Phone number ID is the digits from the Meta app"],
    [
      "a token with an inner space",
      { accessToken: " EAAG tok " },
      "Access token has spaces in it; paste it as Meta shows it",
    ],
    ["an empty access token", { accessToken: "  " }, "Access token is required"],
    ["an empty app secret", { appSecret: "" }, "App secret is required"],
    [
      "a verify token with a tab",
      { verifyToken: "abc\tdef" },
      "Verify token has spaces in it; paste it as Meta shows it",
    ],
    ["no CS agent", { csAgentId: "" }, "Pick the CS agent"],
    ["21 staff", { staffIds: staff(21) }, "Pick at most 20 staff"],
    [
      "an invalid business account id",
      { wabaId: "12ab" },
      "WhatsApp Business Account ID is the digits from the Meta app",
    ],
    // The first failure wins.
    [
      "a bad id and no CS agent",
      { wabaPhoneId: "12", csAgentId: "" },
      "Phone number ID is the digits from the Meta app",
    ],
    [
      "an empty token and 21 staff",
      { appSecret: "", staffIds: staff(21) },
      "App secret is required",
    ],
  ])("refuses %s", (_, over, problem) => {
    expect(validateNewNumber({ ...good, ...over })).toEqual({ ok: false, problem });
  });

  it.each<[string, Partial<NewNumberForm>, Record<string, unknown>]>([
    ["5 digits", { wabaPhoneId: "12345" }, { waba_phone_id: "12345" }],
    ["30 digits", { wabaPhoneId: "9".repeat(30) }, { waba_phone_id: "9".repeat(30) }],
    [
      "surrounding spaces trimmed",
      { accessToken: "  EAAG-token \n" },
      { access_token: "EAAG-token" },
    ],
    [
      "20 staff, duplicates removed",
      { staffIds: [...staff(20), "member-0"] },
      { staff_ids: staff(20) },
    ],
    ["a business account id", { wabaId: " 203040506 " }, { waba_id: "203040506" }],
  ])("accepts %s", (_, over, part) => {
    const check = validateNewNumber({ ...good, ...over });
    expect(check.ok).toBe(true);
    if (check.ok) expect(check.value).toMatchObject(part);
  });

  it("sends waba_id only when given", () => {
    const check = validateNewNumber(good);
    expect(check).toEqual({
      ok: true,
      value: {
        waba_phone_id: "109876543210",
        access_token: "EAAG-token",
        app_secret: "app-secret",
        verify_token: "Verify24CharactersToken0",
        cs_agent_id: "hb-concierge",
        staff_ids: ["hb-dana"],
      },
    });
  });
});

describe("buildNumberUpdate", () => {
  const saved = { cs_agent_id: "hb-concierge", staff_ids: ["hb-dana", "hb-alice"] };
  const untouched: NumberEditForm = {
    accessToken: "",
    appSecret: "",
    verifyToken: "",
    csAgentId: "hb-concierge",
    staffIds: ["hb-dana", "hb-alice"],
  };
  it.each<[string, Partial<NumberEditForm>, unknown]>([
    ["nothing changed", {}, { ok: true, value: {} }],
    ["staff reordered", { staffIds: ["hb-alice", "hb-dana"] }, { ok: true, value: {} }],
    [
      "staff with a duplicate",
      { staffIds: ["hb-alice", "hb-dana", "hb-alice"] },
      { ok: true, value: {} },
    ],
    [
      "empty tokens keep the saved ones",
      { accessToken: "  ", appSecret: "" },
      { ok: true, value: {} },
    ],
    [
      "a new verify token",
      { verifyToken: " NewToken " },
      { ok: true, value: { verify_token: "NewToken" } },
    ],
    [
      "one staff removed",
      { staffIds: ["hb-dana"] },
      { ok: true, value: { staff_ids: ["hb-dana"] } },
    ],
    [
      "a CS agent that was staff is dropped from the staff",
      { csAgentId: "hb-alice" },
      { ok: true, value: { cs_agent_id: "hb-alice", staff_ids: ["hb-dana"] } },
    ],
    ["no CS agent", { csAgentId: "" }, { ok: false, problem: "Pick the CS agent" }],
    [
      "a token with a space inside",
      { appSecret: "ab cd" },
      { ok: false, problem: "App secret has spaces in it; paste it as Meta shows it" },
    ],
    ["21 staff", { staffIds: staff(21) }, { ok: false, problem: "Pick at most 20 staff" }],
  ])("%s", (_, over, result) => {
    expect(buildNumberUpdate(saved, { ...untouched, ...over })).toEqual(result);
  });
});

describe("offered members", () => {
  const member = (
    agent_id: string,
    agent_type = "bot",
    revoked_at: string | null = null,
  ): WaMember => ({
    agent_id,
    name: agent_id,
    agent_type,
    revoked_at,
  });
  const members = [
    member("hb-dana", "user"),
    member("hb-concierge"),
    member("wa-bridge-3f9a1c"),
    member("wa-bridge-3F9A1C"),
    member("wa-bridge-3f9a1"),
    member("relay-7"),
    member("hb-old", "bot", "2026-01-01T00:00:00Z"),
  ];

  it("never offers bridge members (by pattern or by an account's id) nor revoked ones", () => {
    const offered = offeredMembers(members, [{ bridge_agent_id: "relay-7" }, {}]);
    expect(offered.map((m) => m.agent_id)).toEqual([
      "hb-dana",
      "hb-concierge",
      "wa-bridge-3F9A1C",
      "wa-bridge-3f9a1",
    ]);
  });

  it("offers only agents as CS agent, and staff without the CS agent", () => {
    const offered = offeredMembers(members, []);
    expect(csAgentOptions(offered).map((m) => m.agent_id)).not.toContain("hb-dana");
    expect(staffOptions(offered, "hb-concierge").map((m) => m.agent_id)).not.toContain(
      "hb-concierge",
    );
  });

  it("keeps picks no longer offered; choosing a CS agent drops it from the staff", () => {
    const offered = offeredMembers(members, []);
    expect(staleStaff(["hb-dana", "hb-old", "gone"], offered)).toEqual(["hb-old", "gone"]);
    expect(
      withCsAgent({ csAgentId: "", staffIds: ["hb-concierge", "hb-dana"] }, "hb-concierge"),
    ).toEqual({ csAgentId: "hb-concierge", staffIds: ["hb-dana"] });
  });

  it("keeps only digits of a typed id", () => {
    expect(digitsOnly("12a3 4-5e6")).toBe("123456");
  });
});
