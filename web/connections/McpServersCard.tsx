// The MCP servers section: the space's remote tool servers for managed
// agents. Every successful change replaces that server in the list with the
// service's answer; a 404 without a code means this server lacks the feature.

import { useCallback, useEffect, useRef, useState } from "react";
import { logger } from "../core/logger";
import { cx, SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { CARD_CLASS, DASHED_CARD_CLASS, SettingsSection } from "../agents/SettingsSection";
import { CHIP_ICON } from "../agents/sectionIcons";
import { McpAddForm } from "./McpServerForms";
import { McpServerRow, type McpAgent, type McpServerWrites } from "./McpServerRow";
import { mcpServersApi, McpServerError, type McpServer } from "./mcpServersApi";
import { isMcpServerListFull, MAX_MCP_SERVERS } from "./mcpServerRules";
import { useConnectionAction } from "./useConnectionAction";

export interface McpServersCardProps {
  agents: readonly McpAgent[];
  onUnavailable?: () => void;
}

const EMPTY_NOTE =
  "None yet. Add a remote MCP server (Firecrawl, your own tools) and choose which agents may use it. Every tool starts off until you allow it.";

export function McpServersCard({ agents, onUnavailable }: McpServersCardProps) {
  const run = useConnectionAction();
  const [servers, setServers] = useState<McpServer[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [unavailable, setUnavailable] = useState(false);
  const [adding, setAdding] = useState(false);
  const [creating, setCreating] = useState(false);
  const [openName, setOpenName] = useState<string | null>(null);
  const [busyNames, setBusyNames] = useState<ReadonlySet<string>>(new Set());
  const unavailableRef = useRef(onUnavailable);
  unavailableRef.current = onUnavailable;
  const generation = useRef(0);

  const load = useCallback(async () => {
    const mine = ++generation.current;
    setError(null);
    try {
      const list = await mcpServersApi.list();
      if (mine !== generation.current) return;
      setServers(list);
    } catch (e) {
      if (mine !== generation.current) return;
      if (e instanceof McpServerError && e.status === 404 && e.code === undefined) {
        setUnavailable(true);
        unavailableRef.current?.();
        return;
      }
      logger.warn("mcp", "server list failed", e instanceof McpServerError ? e.status : "network");
      setError(e instanceof Error && e.message ? e.message : "Failed to load MCP servers");
    }
  }, []);

  useEffect(() => {
    void load();
    return () => {
      generation.current += 1;
    };
  }, [load]);

  if (unavailable) return null;

  const replace = (next: McpServer) =>
    setServers((list) => list?.map((s) => (s.name === next.name ? next : s)) ?? list);

  const markBusy = (name: string, on: boolean) =>
    setBusyNames((names) => {
      const next = new Set(names);
      if (on) next.add(name);
      else next.delete(name);
      return next;
    });

  /** One write for a server: its controls are disabled until the answer. */
  const writeFor = async <T,>(name: string, request: () => Promise<T>, success?: string) => {
    markBusy(name, true);
    try {
      return await run(request, success);
    } finally {
      markBusy(name, false);
    }
  };

  const writesOf = (server: McpServer): McpServerWrites => {
    const name = server.name;
    const changeTo = async (request: () => Promise<McpServer>, success?: string) => {
      const next = await writeFor(name, request, success);
      if (next) replace(next);
      return next !== undefined;
    };
    return {
      setEnabled: (enabled) =>
        changeTo(
          () => mcpServersApi.update(name, { enabled }),
          `${name} ${enabled ? "on" : "off"}`,
        ),
      setAgents: (list) => changeTo(() => mcpServersApi.update(name, { enabled_agents: list })),
      setTools: (change, success) => changeTo(() => mcpServersApi.setTools(name, change), success),
      refresh: () => changeTo(() => mcpServersApi.refresh(name), "Tools refreshed"),
      saveConnection: (changes) =>
        changeTo(() => mcpServersApi.update(name, changes), "Connection saved"),
      remove: async () => {
        const done = await writeFor(
          name,
          () => mcpServersApi.remove(name).then(() => true),
          `${name} removed`,
        );
        if (!done) return false;
        setServers((list) => list?.filter((s) => s.name !== name) ?? list);
        setOpenName((open) => (open === name ? null : open));
        return true;
      },
    };
  };

  const full = servers !== null && isMcpServerListFull(servers.length);
  const addButton = (
    <button
      type="button"
      className={SECONDARY_BUTTON_CLASS}
      disabled={full}
      title={full ? `At most ${MAX_MCP_SERVERS} per space` : undefined}
      onClick={() => setAdding(true)}
    >
      Add server
    </button>
  );

  return (
    <SettingsSection
      title="MCP servers"
      icon={CHIP_ICON}
      count={servers?.length}
      action={servers !== null && servers.length > 0 && !adding ? addButton : undefined}
    >
      {error && (
        <div className="flex items-center gap-3">
          <p className="text-[13px] text-bad">{error}</p>
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => void load()}>
            Try again
          </button>
        </div>
      )}
      {adding && (
        <McpAddForm
          busy={creating}
          onCancel={() => setAdding(false)}
          onSubmit={async (body) => {
            setCreating(true);
            try {
              const server = await run(() => mcpServersApi.create(body), `${body.name} added`);
              if (!server) return;
              setServers((list) => [...(list ?? []), server]);
              setOpenName(server.name);
              setAdding(false);
            } finally {
              setCreating(false);
            }
          }}
        />
      )}
      {servers !== null && servers.length === 0 && !adding && (
        <>
          <p className={DASHED_CARD_CLASS}>{EMPTY_NOTE}</p>
          <div className="mt-3">{addButton}</div>
        </>
      )}
      {servers !== null && servers.length > 0 && (
        <ul className={cx(CARD_CLASS, "divide-y divide-line")} aria-label="MCP servers">
          {servers.map((server) => (
            <McpServerRow
              key={server.name}
              server={server}
              agents={agents}
              open={openName === server.name}
              busy={busyNames.has(server.name)}
              onToggle={() => setOpenName((open) => (open === server.name ? null : server.name))}
              writes={writesOf(server)}
            />
          ))}
        </ul>
      )}
    </SettingsSection>
  );
}
