// The space's agents in the Space sheet's People tab, each with the skill
// sets it follows and a way into its details and its mandate panel.

import { lazy, Suspense, useEffect, useMemo, useState } from "react";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardMandatesOptional,
} from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { mentionName } from "../core/mentions";
import { AgentAvatar } from "../ui/AgentAvatar";
import { SECONDARY_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { canManageSpace } from "./orgRoles";
import { useOrgRole } from "./useOrgRole";

const MandatePanel = lazy(() =>
  import("../skills/MandatePanel").then((m) => ({ default: m.MandatePanel })),
);
const AgentDetailsSheet = lazy(() => import("../agents/AgentDetailsSheet"));

function followsLine(count: number | undefined): string | null {
  if (count === undefined) return null;
  if (count === 0) return "No skill sets";
  return count === 1 ? "Follows 1 skill set" : `Follows ${count} skill sets`;
}

export function SpaceAgents() {
  const { agents } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const { loadMandateSummaries } = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const mandates = useDashboardMandatesOptional();
  const mandateSummaries = mandates?.mandateSummaries ?? {};
  const manages = canManageSpace(useOrgRole());
  const [open, setOpen] = useState<Agent | null>(null);
  const [details, setDetails] = useState<Agent | null>(null);

  const bots = useMemo(
    () => agents.filter((a) => a.agent_type === "bot" && !a.revoked_at),
    [agents],
  );
  const botKey = bots.map((b) => b.agent_id).join("\u0000");
  useEffect(() => {
    if (botKey !== "") void loadMandateSummaries(botKey.split("\u0000"));
  }, [botKey, loadMandateSummaries]);

  if (bots.length === 0 || mandates?.mandatesSupported === false) return null;
  return (
    <section aria-label="Agents" className="mt-6">
      <h3 className="text-[15px] font-semibold text-ink">
        {bots.length} {bots.length === 1 ? "agent" : "agents"}
      </h3>
      <p className="text-[13px] text-(--text-secondary)">What each agent follows: its mandate.</p>
      <ul aria-label="Agents" className="mt-2 flex flex-col">
        {bots.map((bot) => (
          <li key={bot.agent_id} className="flex items-center gap-3 py-2">
            <AgentAvatar
              name={bot.name}
              agentType={bot.agent_type}
              agentId={bot.agent_id}
              {...(bot.avatar !== undefined ? { avatar: bot.avatar } : {})}
              size={40}
            />
            <div className="min-w-0 flex-1">
              <p className="truncate text-[14px] font-medium text-ink">{bot.name}</p>
              <p className="truncate text-xs text-(--text-secondary)">
                {[`@${mentionName(bot)}`, followsLine(mandateSummaries[bot.agent_id]?.length)]
                  .filter(Boolean)
                  .join(" · ")}
              </p>
            </div>
            <button
              type="button"
              className={TEXT_BUTTON_CLASS}
              aria-label={`Details of ${bot.name}`}
              onClick={() => setDetails(bot)}
            >
              Details
            </button>
            <button
              type="button"
              className={SECONDARY_BUTTON_CLASS}
              aria-label={`Mandate of ${bot.name}`}
              onClick={() => setOpen(bot)}
            >
              Mandate
            </button>
          </li>
        ))}
      </ul>
      {open && (
        <Suspense fallback={null}>
          <MandatePanel agent={open} canManage={manages} onClose={() => setOpen(null)} />
        </Suspense>
      )}
      {details && (
        <Suspense fallback={null}>
          <AgentDetailsSheet
            agentId={details.agent_id}
            name={details.name}
            onClose={() => setDetails(null)}
          />
        </Suspense>
      )}
    </section>
  );
}
