// The texts that tell a user how to start the local runner with a bot token:
// the run command, the MCP client entry and the runner's addresses.

import { buildSettings, type BuildSettings } from "../core/buildSettings";

export interface Harness {
  id: string;
  label: string;
}

/** The coding tools the runner can drive; the first is the default. */
export const HARNESSES: readonly Harness[] = [
  { id: "claude", label: "Claude Code" },
  { id: "codex", label: "Codex" },
  { id: "gemini", label: "Gemini" },
  { id: "cursor", label: "Cursor" },
  { id: "opencode", label: "OpenCode" },
  { id: "amp", label: "Amp" },
  { id: "copilot", label: "Copilot" },
];

export const DEFAULT_HARNESS = "claude";

export const RUNNER_NAME = "ovela-agent";

/** The runner's service settings: its default engine and the service's own hosts. */
export type RunnerSettings = Pick<
  BuildSettings,
  "defaultEngineOrigin" | "engineHosts" | "publicSiteOrigin"
>;

function trimOrigin(origin: string): string {
  return origin.replace(/\/+$/, "");
}

export const PUBLIC_SITE_ORIGIN = trimOrigin(buildSettings.publicSiteOrigin);

export function runnerInstallGuide(settings: Pick<RunnerSettings, "publicSiteOrigin">): string {
  return `${trimOrigin(settings.publicSiteOrigin)}/install`;
}

/** Builds and installs the runner from its public source, read before it runs. */
export function runnerInstallCommand(settings: Pick<RunnerSettings, "publicSiteOrigin">): string {
  const repository = `${trimOrigin(settings.publicSiteOrigin)}/source/${RUNNER_NAME}.git`;
  return `git clone --depth 1 ${repository} && make -C ${RUNNER_NAME} install`;
}

export const RUNNER_INSTALL_GUIDE = runnerInstallGuide(buildSettings);
export const RUNNER_INSTALL_COMMAND = runnerInstallCommand(buildSettings);

function hostOf(origin: string): string | null {
  try {
    return new URL(origin).host;
  } catch {
    return null;
  }
}

export function buildRunCommand(
  token: string,
  harness: string,
  engineOrigin: string = buildSettings.engineOrigin,
  mcpOrigin: string = buildSettings.mcpOrigin,
  settings: RunnerSettings = buildSettings,
): string {
  const options: string[] = [];
  if (harness !== DEFAULT_HARNESS) options.push(`--harness ${harness}`);
  const engine = trimOrigin(engineOrigin);
  if (engine !== trimOrigin(settings.defaultEngineOrigin)) options.push(`--url ${engine}`);
  const host = hostOf(engine);
  if (host !== null && !settings.engineHosts.includes(host)) {
    options.push(`--mcp-url ${trimOrigin(mcpOrigin)}/mcp`);
  }
  const run = [RUNNER_NAME, ...options].join(" ");
  return `export OVELA_TOKEN=${token}\n${run}`;
}

export function buildMcpClientConfig(
  token: string,
  mcpOrigin: string = buildSettings.mcpOrigin,
): string {
  const entry = {
    mcpServers: {
      ovela: {
        type: "http",
        url: `${trimOrigin(mcpOrigin)}/mcp`,
        headers: { Authorization: `Bearer ${token}` },
      },
    },
  };
  return JSON.stringify(entry, null, 2);
}
