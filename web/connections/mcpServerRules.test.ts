import { describe, expect, it } from "vitest";
import {
  HEADER_KEEPS_SECRET,
  HEADER_NEEDED,
  canUseSuggestions,
  checkMcpAddForm,
  checkMcpConnectionEdit,
  isMcpServerListFull,
  mcpAddressText,
  mcpNameProblem,
  mcpStatusChip,
  mcpUrlProblem,
  type McpConnectionForm,
  type McpConnectionSaved,
} from "./mcpServerRules";

const PATTERN = "Use 2-31 lowercase letters, digits or dashes, starting with a letter or digit.";

describe("mcpNameProblem", () => {
  it.each([
    ["a", PATTERN],
    ["ab", null],
    ["Ab", PATTERN],
    ["-ab", PATTERN],
    ["a b", PATTERN],
    ["team-ovela-x", "The name can’t contain “ovela”."],
    ["a".repeat(31), null],
    ["a".repeat(32), PATTERN],
    ["9-docs", null],
  ])("%j: %j", (name, problem) => {
    expect(mcpNameProblem(name)).toBe(problem);
  });
});

describe("mcpUrlProblem", () => {
  it.each([
    ["http://mcp.example.com/mcp", "Only https:// servers can be added."],
    ["https://user:pass@mcp.example.com/mcp", "Put the key in the secret field, not in the URL."],
    ["https://user@mcp.example.com/mcp", "Put the key in the secret field, not in the URL."],
    ["mcp.example.com/mcp", "Enter the server’s full URL, starting with https://."],
    ["https://", "Enter the server’s full URL, starting with https://."],
    ["https://mcp.example.com/mcp", null],
  ])("%j: %j", (address, problem) => {
    expect(mcpUrlProblem(address)).toBe(problem);
  });
});

describe("checkMcpAddForm", () => {
  const base = {
    name: " docs-search ",
    url: " https://docs.example.com/mcp ",
    authHeader: "",
    authSecret: "",
  };
  it.each([
    [{}, { ok: true, body: { name: "docs-search", url: "https://docs.example.com/mcp" } }],
    [
      { authHeader: " Authorization ", authSecret: " Bearer k " },
      {
        ok: true,
        body: {
          name: "docs-search",
          url: "https://docs.example.com/mcp",
          auth_header: "Authorization",
          auth_secret: "Bearer k",
        },
      },
    ],
    [{ authSecret: "k" }, { ok: false, problem: HEADER_NEEDED }],
    // The name is checked before the address.
    [
      { name: "A", url: "http://x" },
      { ok: false, problem: PATTERN },
    ],
  ])("%j", (over, result) => {
    expect(checkMcpAddForm({ ...base, ...over })).toEqual(result);
  });
});

describe("checkMcpConnectionEdit", () => {
  const saved: McpConnectionSaved = {
    url: "https://api.firecrawl.example/mcp",
    auth_header: "Authorization",
    has_secret: true,
  };
  const untouched: McpConnectionForm = {
    url: saved.url,
    authHeader: "Authorization",
    newSecret: "",
    removeSecret: false,
  };
  it.each<[string, McpConnectionSaved, Partial<McpConnectionForm>, object]>([
    ["untouched", saved, {}, { ok: true, changes: {} }],
    [
      "new address, secret untouched: no auth_secret",
      saved,
      { url: "https://other.example/mcp" },
      { ok: true, changes: { url: "https://other.example/mcp" } },
    ],
    ["remove ticked", saved, { removeSecret: true }, { ok: true, changes: { auth_secret: "" } }],
    [
      "remove ticked wins over a typed secret",
      saved,
      { removeSecret: true, newSecret: "typed" },
      { ok: true, changes: { auth_secret: "" } },
    ],
    ["typed secret", saved, { newSecret: " k2 " }, { ok: true, changes: { auth_secret: "k2" } }],
    [
      "header cleared with a stored secret",
      saved,
      { authHeader: "" },
      { ok: false, problem: HEADER_KEEPS_SECRET },
    ],
    [
      "header cleared and the secret removed",
      saved,
      { authHeader: "", removeSecret: true },
      { ok: true, changes: { auth_header: "", auth_secret: "" } },
    ],
    [
      "a typed secret without a header",
      { url: saved.url, has_secret: false },
      { authHeader: "", newSecret: "k" },
      { ok: false, problem: HEADER_NEEDED },
    ],
    [
      "no header stored counts as the empty text",
      { url: saved.url, has_secret: false },
      { authHeader: "" },
      { ok: true, changes: {} },
    ],
    [
      "bad address",
      saved,
      { url: "http://x.example" },
      { ok: false, problem: "Only https:// servers can be added." },
    ],
  ])("%s", (_, stored, over, result) => {
    expect(checkMcpConnectionEdit(stored, { ...untouched, ...over })).toEqual(result);
  });
});

describe("mcpStatusChip", () => {
  it.each([
    [{ enabled: true, enabled_agents: ["a"], last_error: "timeout" }, "Error", "bad"],
    [{ enabled: false, enabled_agents: [], last_error: "timeout" }, "Error", "bad"],
    [{ enabled: true, enabled_agents: [] }, "On, no agents", "warn"],
    [{ enabled: true, enabled_agents: ["a"] }, "On · 1 agent", "good"],
    [{ enabled: true, enabled_agents: ["a", "b"] }, "On · 2 agents", "good"],
    [{ enabled: false, enabled_agents: ["a"] }, "Off", "neutral"],
  ])("%j: %s", (server, label, tone) => {
    expect(mcpStatusChip(server)).toEqual({ label, tone });
  });
});

describe("the tool and list rules", () => {
  it.each([
    [
      [
        { policy: "off", suggested: "off" },
        { policy: "read", suggested: "read" },
      ],
      false,
    ],
    [[{ policy: "off", suggested: "read" }], true],
    [[], false],
  ] as const)("use suggestions with %j: %s", (tools, can) => {
    expect(canUseSuggestions(tools)).toBe(can);
  });

  it.each([
    ["https://api.firecrawl.example/mcp/", "api.firecrawl.example/mcp"],
    ["https://api.firecrawl.example/", "api.firecrawl.example"],
    ["not a url", "not a url"],
  ])("address %j reads %j", (address, text) => {
    expect(mcpAddressText(address)).toBe(text);
  });

  it.each([
    [9, false],
    [10, true],
  ])("%i servers: full %s", (count, full) => {
    expect(isMcpServerListFull(count)).toBe(full);
  });
});
