// The usage table "By agent": a row per agent in the report's order.

import { Badge } from "../ui/Chip";
import { Card } from "../ui/Card";
import { TABLE_HEAD_CELL_CLASS } from "../ui/styleClasses";
import {
  agentColor,
  costPerTurn,
  formatCacheHit,
  formatCost,
  formatTokens,
  promptTokens,
  type UsageAgent,
  type UsageStacks,
} from "./usageRules";

const CELL = "px-3.5 py-2.5 border-b border-line align-top tabular-nums";
const NUM = `${CELL} text-right`;

function CostCell({ agent }: { agent: UsageAgent }) {
  if (agent.billing === "subscription") return <span className="text-ink-3">Subscription</span>;
  const cost = formatCost(agent.total.cost_usd);
  if (agent.unpriced.length === 0) return <>{cost}</>;
  const models = agent.unpriced.join(", ");
  return (
    <>
      {cost}
      <span
        className="ml-0.5 cursor-help text-warn"
        title={`No price set for ${models}; not included.`}
        aria-label={`No price set for ${models}`}
      >
        *
      </span>
    </>
  );
}

export function UsageTable({ agents, stacks }: { agents: UsageAgent[]; stacks: UsageStacks }) {
  return (
    <Card title={<h2>By agent</h2>} className="overflow-x-auto">
      <table className="w-full min-w-[640px] border-collapse text-sm">
        <thead>
          <tr>
            <th className={TABLE_HEAD_CELL_CLASS}>Agent</th>
            <th className={`${TABLE_HEAD_CELL_CLASS} text-right`}>Turns</th>
            <th
              className={`${TABLE_HEAD_CELL_CLASS} text-right`}
              title="Input tokens, cached or not"
            >
              Prompt
            </th>
            <th className={`${TABLE_HEAD_CELL_CLASS} text-right`}>Output</th>
            <th className={`${TABLE_HEAD_CELL_CLASS} text-right`}>Cache hit</th>
            <th className={`${TABLE_HEAD_CELL_CLASS} text-right`}>Cost</th>
            <th className={`${TABLE_HEAD_CELL_CLASS} text-right`}>Per turn</th>
          </tr>
        </thead>
        <tbody>
          {agents.map((agent) => {
            const perTurn = costPerTurn(agent.total);
            return (
              <tr key={`${agent.source}:${agent.agent_id}`} data-usage-agent={agent.agent_id}>
                <td className={CELL}>
                  <div className="flex flex-wrap items-center gap-1.5">
                    <span
                      aria-hidden="true"
                      data-series-color={agentColor(stacks, agent)}
                      className="size-2.5 shrink-0 rounded-sm"
                      style={{ background: agentColor(stacks, agent) }}
                    />
                    <span className="font-medium text-ink">{agent.name}</span>
                    {agent.source === "managed" ? (
                      <Badge variant="info">Managed</Badge>
                    ) : (
                      <Badge>Self-hosted</Badge>
                    )}
                    {agent.billing === "subscription" && (
                      <Badge variant="warning">Subscription</Badge>
                    )}
                  </div>
                  {agent.models.length > 0 && (
                    <div className="mt-0.5 text-xs text-ink-3">
                      {agent.models.map((m) => `${m.provider} · ${m.model}`).join(", ")}
                    </div>
                  )}
                </td>
                <td className={NUM}>{agent.total.turns}</td>
                <td className={NUM}>{formatTokens(promptTokens(agent.total))}</td>
                <td className={NUM}>{formatTokens(agent.total.output_tokens)}</td>
                <td className={NUM}>{formatCacheHit(agent.total)}</td>
                <td className={NUM}>
                  <CostCell agent={agent} />
                </td>
                <td className={NUM}>{perTurn === null ? "–" : formatCost(perTurn)}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </Card>
  );
}
