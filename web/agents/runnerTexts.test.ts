import { describe, expect, it } from "vitest";
import {
  buildMcpClientConfig,
  buildRunCommand,
  HARNESSES,
  runnerInstallCommand,
  runnerInstallGuide,
  type RunnerSettings,
} from "./runnerTexts";

const local: RunnerSettings = {
  defaultEngineOrigin: "http://127.0.0.1:8787",
  engineHosts: ["127.0.0.1:8787"],
  publicSiteOrigin: "http://127.0.0.1:8788",
};

const MCP = "http://127.0.0.1:8787";

describe("HARNESSES", () => {
  it("lists the seven coding tools with the default first", () => {
    expect(HARNESSES.map((harness) => harness.id)).toEqual([
      "claude",
      "codex",
      "gemini",
      "cursor",
      "opencode",
      "amp",
      "copilot",
    ]);
    expect(HARNESSES[0]?.label).toBe("Claude Code");
  });
});

describe("buildRunCommand", () => {
  it.each([
    ["claude", "http://127.0.0.1:8787", MCP, "ovela-agent"],
    ["codex", "http://127.0.0.1:8787", MCP, "ovela-agent --harness codex"],
    ["claude", "http://127.0.0.1:8787/", `${MCP}/`, "ovela-agent"],
    ["gemini", "http://127.0.0.1:8787//", MCP, "ovela-agent --harness gemini"],
    // Same host name, other port: not one of the service's own hosts.
    [
      "claude",
      "http://127.0.0.1:9999",
      MCP,
      "ovela-agent --url http://127.0.0.1:9999 --mcp-url http://127.0.0.1:8787/mcp",
    ],
    [
      "codex",
      "https://engine.example.org/",
      "https://mcp.example.org//",
      "ovela-agent --harness codex --url https://engine.example.org --mcp-url https://mcp.example.org/mcp",
    ],
  ])("harness %j, engine %j, MCP %j runs %j", (harness, engine, mcp, line) => {
    expect(buildRunCommand("tok_1", harness, engine, mcp, local)).toBe(
      `export OVELA_TOKEN=tok_1\n${line}`,
    );
  });

  it("adds only --url for another origin on one of the service's own hosts", () => {
    const settings = { ...local, engineHosts: ["127.0.0.1:8787", "engine.example.org"] };
    expect(buildRunCommand("t", "claude", "https://engine.example.org", MCP, settings)).toBe(
      "export OVELA_TOKEN=t\novela-agent --url https://engine.example.org",
    );
  });

  it("a trailing slash on the default engine setting changes nothing", () => {
    const settings = { ...local, defaultEngineOrigin: "http://127.0.0.1:8787/" };
    expect(buildRunCommand("t", "claude", "http://127.0.0.1:8787", MCP, settings)).toBe(
      "export OVELA_TOKEN=t\novela-agent",
    );
  });

  it("adds no --mcp-url for an engine origin that is not a URL", () => {
    expect(buildRunCommand("t", "claude", "not a url", MCP, local)).toBe(
      "export OVELA_TOKEN=t\novela-agent --url not a url",
    );
  });
});

describe("buildMcpClientConfig", () => {
  it("writes the entry with two-space indentation", () => {
    expect(buildMcpClientConfig("tok_1", "https://mcp.example.org/")).toBe(
      [
        "{",
        '  "mcpServers": {',
        '    "ovela": {',
        '      "type": "http",',
        '      "url": "https://mcp.example.org/mcp",',
        '      "headers": {',
        '        "Authorization": "Bearer tok_1"',
        "      }",
        "    }",
        "  }",
        "}",
      ].join("\n"),
    );
  });
});

describe("runner install texts", () => {
  it("point under the public site and build from source", () => {
    expect(runnerInstallGuide({ publicSiteOrigin: "https://ovela.example/" })).toBe(
      "https://ovela.example/install",
    );
    const command = runnerInstallCommand({ publicSiteOrigin: "https://ovela.example" });
    expect(command).toContain("https://ovela.example/source/ovela-agent.git");
    expect(command).not.toMatch(/\|\s*(sh|bash)/);
  });
});
