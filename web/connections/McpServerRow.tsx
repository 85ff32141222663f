// One MCP server of the section: a row button that opens its details (who
// may use it, each tool's policy, refresh, edit and remove). While a write
// for the server runs, every control of it is disabled.

import { useState } from "react";
import { Chip } from "../ui/Chip";
import { Icon } from "../ui/Icon";
import { formatAgo } from "../ui/time";
import {
  cx,
  DANGER_BUTTON_CLASS,
  SECONDARY_BUTTON_CLASS,
  SEGMENTED_CONTROL_CLASS,
  segmentedOptionClass,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import type { McpBulkPolicy, McpServer, McpTool } from "./mcpServersApi";
import { McpConnectionForm } from "./McpServerForms";
import {
  canUseSuggestions,
  changedToolCount,
  MCP_POLICY_LABELS,
  mcpAddressText,
  mcpStatusChip,
  type McpConnectionUpdate,
  type McpPolicy,
} from "./mcpServerRules";

export interface McpAgent {
  agent_id: string;
  name: string;
}

/** The writes a row asks of the section; each resolves true once it succeeded. */
export interface McpServerWrites {
  setEnabled: (enabled: boolean) => Promise<boolean>;
  setAgents: (agents: string[]) => Promise<boolean>;
  setTools: (
    change: { apply: McpBulkPolicy } | { tools: Record<string, McpPolicy> },
    success?: string,
  ) => Promise<boolean>;
  refresh: () => Promise<boolean>;
  saveConnection: (changes: McpConnectionUpdate) => Promise<boolean>;
  remove: () => Promise<boolean>;
}

export interface McpServerRowProps {
  server: McpServer;
  agents: readonly McpAgent[];
  open: boolean;
  busy: boolean;
  onToggle: () => void;
  writes: McpServerWrites;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

const BULK: { apply: McpBulkPolicy; label: string; toast: string }[] = [
  { apply: "all_read", label: "All read", toast: "All tools read" },
  { apply: "all_write", label: "All write", toast: "All tools write" },
  { apply: "all_off", label: "All off", toast: "All tools off" },
];

const POLICIES: McpPolicy[] = ["off", "read", "write"];

function ToolRow({
  tool,
  busy,
  onPick,
}: {
  tool: McpTool;
  busy: boolean;
  onPick: (policy: McpPolicy) => void;
}) {
  return (
    <li className="flex items-start gap-3 py-2" data-tool={tool.name}>
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-1.5">
          <code className="font-mono text-[13px] text-ink">{tool.name}</code>
          {tool.changed && (
            <Chip tone="warn" title="It changed since its policy was set, so it was turned off">
              Changed
            </Chip>
          )}
          {tool.policy !== tool.suggested && (
            <Chip title="From the server's read-only hint">
              {`Suggested: ${MCP_POLICY_LABELS[tool.suggested]}`}
            </Chip>
          )}
        </div>
        {tool.description && (
          <p className="line-clamp-2 text-[12px] text-(--text-secondary)">{tool.description}</p>
        )}
      </div>
      <div role="group" aria-label={`${tool.name} policy`} className={SEGMENTED_CONTROL_CLASS}>
        {POLICIES.map((policy) => (
          <button
            key={policy}
            type="button"
            aria-pressed={tool.policy === policy}
            disabled={busy}
            className={segmentedOptionClass(tool.policy === policy)}
            onClick={() => {
              if (policy !== tool.policy) onPick(policy);
            }}
          >
            {policy === "write" && (
              <span aria-hidden="true" className="mr-1 size-1.5 rounded-full bg-warn" />
            )}
            {MCP_POLICY_LABELS[policy]}
          </button>
        ))}
      </div>
    </li>
  );
}

function Details({ server, agents, busy, writes }: Omit<McpServerRowProps, "open" | "onToggle">) {
  const [panel, setPanel] = useState<"edit" | "remove" | null>(null);
  const picked = new Set(server.enabled_agents);
  const toggleAgent = (id: string) => {
    const next = picked.has(id)
      ? server.enabled_agents.filter((a) => a !== id)
      : [...server.enabled_agents, id];
    void writes.setAgents(next);
  };
  return (
    <div className="flex flex-col gap-4 px-3 pt-1 pb-4 text-[13px]">
      {server.last_error && (
        <p className="text-bad">{`Last refresh failed: ${server.last_error}`}</p>
      )}
      <section aria-label="Access" className="flex flex-col gap-2">
        <h5 className="text-[12px] font-semibold text-ink-2">Access</h5>
        <label className="flex items-center gap-2 text-ink">
          <input
            type="checkbox"
            checked={server.enabled}
            disabled={busy}
            onChange={(e) => void writes.setEnabled(e.target.checked)}
          />
          On for the agents below
        </label>
        {agents.length === 0 ? (
          <p className="text-(--text-secondary)">No agents in this space yet.</p>
        ) : (
          <div className="flex flex-wrap gap-2">
            {agents.map((agent) => (
              <button
                key={agent.agent_id}
                type="button"
                aria-pressed={picked.has(agent.agent_id)}
                disabled={busy}
                className={segmentedOptionClass(picked.has(agent.agent_id))}
                onClick={() => toggleAgent(agent.agent_id)}
              >
                {agent.name}
              </button>
            ))}
          </div>
        )}
        {server.enabled && server.enabled_agents.length === 0 && (
          <p className="text-warn">On, but no agent is picked, so none can use it.</p>
        )}
      </section>
      <section aria-label="Tools" className="flex flex-col gap-2">
        <h5 className="text-[12px] font-semibold text-ink-2">Tools</h5>
        <p className="text-(--text-secondary)">
          Read runs without asking. Write asks in the room before every call. New and changed tools
          start off.
        </p>
        {server.tools.length === 0 ? (
          <p className="text-(--text-secondary)">
            No tools yet. Refresh once the server is reachable.
          </p>
        ) : (
          <>
            <div className="flex flex-wrap gap-2">
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                disabled={busy || !canUseSuggestions(server.tools)}
                onClick={() => void writes.setTools({ apply: "suggested" }, "Suggestions applied")}
              >
                Use suggestions
              </button>
              {BULK.map((bulk) => (
                <button
                  key={bulk.apply}
                  type="button"
                  className={SECONDARY_BUTTON_CLASS}
                  disabled={busy}
                  onClick={() => void writes.setTools({ apply: bulk.apply }, bulk.toast)}
                >
                  {bulk.label}
                </button>
              ))}
            </div>
            <ul className="divide-y divide-line">
              {server.tools.map((tool) => (
                <ToolRow
                  key={tool.name}
                  tool={tool}
                  busy={busy}
                  onPick={(policy) => void writes.setTools({ tools: { [tool.name]: policy } })}
                />
              ))}
            </ul>
          </>
        )}
      </section>
      <div className="flex flex-wrap gap-2">
        <button
          type="button"
          className={TEXT_BUTTON_CLASS}
          disabled={busy}
          onClick={() => void writes.refresh()}
        >
          Refresh tools
        </button>
        <button
          type="button"
          className={TEXT_BUTTON_CLASS}
          disabled={busy}
          onClick={() => setPanel((p) => (p === "edit" ? null : "edit"))}
        >
          Edit connection
        </button>
        <button
          type="button"
          className={TEXT_BUTTON_CLASS}
          disabled={busy}
          onClick={() => setPanel((p) => (p === "remove" ? null : "remove"))}
        >
          Remove
        </button>
      </div>
      {panel === "edit" && (
        <McpConnectionForm
          server={server}
          busy={busy}
          onCancel={() => setPanel(null)}
          onSubmit={(changes) =>
            void writes.saveConnection(changes).then((done) => done && setPanel(null))
          }
        />
      )}
      {panel === "remove" && (
        <div className="flex flex-wrap items-center gap-2">
          <p className="min-w-0 flex-1">
            {`Remove ${server.name}? Agents lose its tools right away, even mid-task.`}
          </p>
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => setPanel(null)}>
            Keep
          </button>
          <button
            type="button"
            className={DANGER_BUTTON_CLASS}
            disabled={busy}
            onClick={() => void writes.remove()}
          >
            Remove
          </button>
        </div>
      )}
    </div>
  );
}

export function McpServerRow(props: McpServerRowProps) {
  const { server, open, onToggle } = props;
  const status = mcpStatusChip(server);
  const changed = changedToolCount(server.tools);
  const line =
    `${mcpAddressText(server.url)} · ${plural(server.tools.length, "tool")}` +
    (server.last_refresh_ms > 0 ? ` · checked ${formatAgo(server.last_refresh_ms)}` : "");
  return (
    <li data-mcp-server={server.name}>
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className="flex w-full items-center gap-3 px-3 py-3 text-left hover:bg-(--bg-hover)"
      >
        <Icon name="chip" size={18} className="shrink-0 text-ink-2" />
        <span className="min-w-0 flex-1">
          <span className="block truncate font-medium text-ink">{server.name}</span>
          <span className="block truncate text-[12px] text-(--text-secondary)">{line}</span>
        </span>
        {changed > 0 && (
          <Chip tone="warn" title={`${plural(changed, "tool")} changed and turned off`}>
            {`${changed} changed`}
          </Chip>
        )}
        <Chip tone={status.tone}>{status.label}</Chip>
        <Icon
          name="chevronDown"
          size={16}
          className={cx("shrink-0 text-ink-3 transition-transform", open && "rotate-180")}
        />
      </button>
      {open && <Details {...props} />}
    </li>
  );
}
