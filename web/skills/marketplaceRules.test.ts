import { describe, expect, it } from "vitest";
import {
  installsByRoom,
  marketplaceErrorText,
  marketplaceOrigins,
  parseTags,
  type MarketplaceInstall,
} from "./marketplaceRules";

const install = (id: number, fields: Partial<MarketplaceInstall>): MarketplaceInstall => ({
  id,
  template_id: `tpl-${id}`,
  template_name: `Template ${id}`,
  update_available: false,
  can_update: true,
  installer_gone: false,
  skill_room_ids: [],
  created_at: "",
  updated_at: "",
  ...fields,
});

describe("parseTags", () => {
  it.each([
    ["Review, code , REVIEW,, ,Ops", ["review", "code", "ops"]],
    ["", []],
    [
      Array.from({ length: 12 }, (_, i) => `t${i}`).join(","),
      Array.from({ length: 12 }, (_, i) => `t${i}`),
    ],
  ])("%j", (text, tags) => {
    expect(parseTags(text)).toEqual(tags);
  });
});

describe("installsByRoom", () => {
  it("maps every created room to the newest install that created it", () => {
    const older = install(1, { skill_room_ids: ["skill-a", "skill-b"], skill_set_id: "set-1" });
    const newer = install(3, { skill_room_ids: ["skill-b"], skill_set_id: "set-3" });
    const middle = install(2, { skill_room_ids: ["skill-b"] });
    const byRoom = installsByRoom([newer, older, middle]);
    expect(Object.fromEntries([...byRoom].map(([room, i]) => [room, i.id]))).toEqual({
      "skill-a": 1,
      "skill-b": 3,
      "set-1": 1,
      "set-3": 3,
    });
  });
});

describe("marketplaceOrigins", () => {
  const setRoom = (id: string, kind: Record<string, unknown>, name = `Set ${id}`) => ({
    room_id: id,
    name,
    kind: { type: "skill_set", ...kind },
  });

  it("takes a set's marketplace source, else its install, and gives skills to the first set", () => {
    const rooms = [
      setRoom("set-a", {
        source: { kind: "marketplace", id: "tpl-a", version: "1.1.0" },
        skills: [{ room_id: "skill-1" }, { room_id: "skill-2" }],
      }),
      setRoom("set-b", { skills: [{ room_id: "skill-2" }, { room_id: "skill-3" }] }, ""),
      setRoom("set-c", { source: { kind: "copy", id: "x" }, skills: [{ room_id: "skill-4" }] }),
    ];
    const byRoom = installsByRoom([
      install(7, {
        template_id: "tpl-b",
        template_name: "Triage",
        skill_set_id: "set-b",
        version: { id: "v", version: "2.0.0", created_at: "" },
      }),
    ]);
    const { sets, skills } = marketplaceOrigins(rooms, byRoom);
    expect(Object.fromEntries(sets)).toEqual({
      "set-a": { name: "Set set-a", templateId: "tpl-a", version: "1.1.0" },
      "set-b": { name: "Triage", templateId: "tpl-b", version: "2.0.0" },
    });
    expect(Object.fromEntries(skills)).toEqual({
      "skill-1": "set-a",
      "skill-2": "set-a",
      "skill-3": "set-b",
    });
  });

  it("gets a sourced set its origin without an install, and skips sets with neither", () => {
    const { sets } = marketplaceOrigins([
      setRoom("set-a", { source: { kind: "marketplace", id: "tpl-a" } }),
      setRoom("set-b", {}),
    ]);
    expect(Object.fromEntries(sets)).toEqual({
      "set-a": { name: "Set set-a", templateId: "tpl-a" },
    });
  });
});

describe("marketplaceErrorText", () => {
  it.each([
    ["a text", { error: "Template not found" }, 404, "Template not found"],
    ["an object with a message", { error: { message: "Quota reached" } }, 429, "Quota reached"],
    ["an empty object", { error: {} }, 500, "Request failed (500)"],
    ["an empty text", { error: "" }, 400, "Request failed (400)"],
    ["an unreadable body", undefined, 502, "Request failed (502)"],
  ])("%s", (_, body, status, text) => {
    expect(marketplaceErrorText(body, status)).toBe(text);
  });
});
