import { describe, expect, it } from "vitest";
import type { LlmKey } from "../agents/managedRecords";
import {
  apiKeysKey,
  availableSections,
  listNames,
  routeSectionBeforeLoad,
  withMissing,
  type SectionId,
} from "./connectionsPageRules";

describe("availableSections", () => {
  const ALL: SectionId[] = [
    "whatsapp",
    "github",
    "webhooks",
    "connectors",
    "mcp",
    "keys",
    "internet",
  ];
  it.each<[string, [boolean, boolean, boolean, boolean, string[]], SectionId[]]>([
    ["a business manager with everything", [true, true, true, true, []], ALL],
    [
      "a teams manager: no WhatsApp",
      [false, true, true, true, []],
      ["github", "webhooks", "connectors", "mcp", "keys", "internet"],
    ],
    [
      "a business member: no WhatsApp, webhooks or MCP",
      [true, false, true, true, []],
      ["github", "connectors", "keys", "internet"],
    ],
    [
      "a member without connectors or keys",
      [false, false, false, false, []],
      ["github", "internet"],
    ],
    [
      "a manager without connectors or keys",
      [false, true, false, false, []],
      ["github", "webhooks", "mcp", "internet"],
    ],
    [
      "webhooks and MCP missing on the server",
      [true, true, true, true, ["incoming webhooks", "MCP servers"]],
      ["whatsapp", "github", "connectors", "keys", "internet"],
    ],
    [
      "WhatsApp and internet access missing",
      [true, true, false, true, ["WhatsApp", "internet access"]],
      ["github", "webhooks", "mcp", "keys"],
    ],
    [
      "a missing name that names no section changes nothing",
      [false, false, true, false, ["GitHub", "connectors"]],
      ["github", "connectors", "internet"],
    ],
  ])("%s", (_, args, expected) => {
    expect(availableSections(...args)).toEqual(expected);
  });
});

describe("listNames", () => {
  it.each([
    [[], ""],
    [["MCP servers"], "MCP servers"],
    [["incoming webhooks", "MCP servers"], "incoming webhooks and MCP servers"],
    [
      ["WhatsApp", "incoming webhooks", "MCP servers"],
      "WhatsApp, incoming webhooks and MCP servers",
    ],
  ])("%j reads %j", (names, text) => {
    expect(listNames(names)).toBe(text);
  });
});

describe("withMissing", () => {
  it("adds each name once, in the order found", () => {
    let list: readonly string[] = [];
    for (const name of ["MCP servers", "incoming webhooks", "MCP servers"]) {
      list = withMissing(list, name);
    }
    expect(list).toEqual(["MCP servers", "incoming webhooks"]);
  });
});

describe("apiKeysKey", () => {
  const key = (key_id: string | undefined, set_ms: number): LlmKey => ({
    ...(key_id !== undefined ? { key_id } : {}),
    key_hint: "…abcd",
    base_url: "",
    set_ms,
  });
  it.each([
    [[], "none"],
    [[key("main", 5)], "main:5"],
    [[key("main", 5), key("ci", 7)], "main:5,ci:7"],
    [[key(undefined, 9)], ":9"],
  ])("%#: %s", (keys, expected) => {
    expect(apiKeysKey(keys)).toBe(expected);
  });
});

describe("routeSectionBeforeLoad", () => {
  it.each([
    [undefined, true, null],
    ["mcp", false, "mcp"],
    ["whatsapp", true, "whatsapp"],
    ["whatsapp", false, null],
    ["billing", true, null],
  ])("%s in the WhatsApp edition %s: %s", (route, edition, expected) => {
    expect(routeSectionBeforeLoad(route, edition)).toBe(expected);
  });
});
