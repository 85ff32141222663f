// Right after an install: attach the new skill set to some of the space's
// agents, one after another. What worked is listed; what was refused stays
// chosen for another try.

import { useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import {
  useDashboardActions,
  useDashboardAgents,
  useDashboardMandates,
} from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { useOrgRole } from "../dashboard/useOrgRole";
import { BRAND_BUTTON_CLASS } from "../ui/styleClasses";
import { attachSkillSet } from "./skillSetApi";
import { isOwnerOrAdmin } from "./skillSetRules";

const TAG = "marketplace";
const SILENT = { silent: true };

export interface AttachAfterInstallProps {
  setId: string;
  templateName: string;
}

export function AttachAfterInstall({ setId, templateName }: AttachAfterInstallProps) {
  const { space } = useAuthState();
  const role = useOrgRole();
  const { agents } = useDashboardAgents();
  const { mandateSummaries } = useDashboardMandates();
  const { refreshMandateSummary } = useDashboardActions();
  const [chosen, setChosen] = useState<string[]>([]);
  const [attached, setAttached] = useState<string[]>([]);
  const [failed, setFailed] = useState<string[]>([]);
  const [running, setRunning] = useState(false);

  const bots = agents.filter((a) => !a.revoked_at && a.agent_type !== "user");
  const nameOf = (id: string) => bots.find((a) => a.agent_id === id)?.name ?? id;
  const follows = (id: string) =>
    attached.includes(id) || (mandateSummaries[id] ?? []).some((s) => s.set_id === setId);

  if (!isOwnerOrAdmin(role))
    return (
      <p className="mt-3 text-[13px] text-ink-2">
        {`Ask an owner or admin to attach ${templateName} to your agents.`}
      </p>
    );
  if (bots.length === 0)
    return (
      <p className="mt-3 text-[13px] text-ink-2">
        {`Add an agent, then attach ${templateName} to it from the Agents page.`}
      </p>
    );

  const open = bots.filter((a) => !follows(a.agent_id));
  const toggle = (id: string, on: boolean) =>
    setChosen((list) => (on ? [...list, id] : list.filter((x) => x !== id)));

  const attach = async () => {
    if (space === null || chosen.length === 0) return;
    setRunning(true);
    const worked: string[] = [];
    const refused: string[] = [];
    for (const agent of chosen) {
      try {
        await attachSkillSet(space, setId, agent, {}, SILENT);
        worked.push(agent);
        refreshMandateSummary(agent).catch((error: unknown) =>
          logger.warn(TAG, "Mandate refresh failed after attach", error),
        );
      } catch (error) {
        logger.warn(TAG, "Attach after install failed", error);
        refused.push(agent);
      }
    }
    setAttached((list) => [...list, ...worked]);
    setFailed(refused);
    setChosen(refused);
    setRunning(false);
  };

  const n = chosen.length;
  return (
    <div data-attach="" className="mt-4 border-t border-line pt-3">
      {open.length > 0 && (
        <fieldset className="flex flex-col gap-1.5">
          {open.map((agent) => (
            <label key={agent.agent_id} className="flex items-center gap-2 text-[13px]">
              <input
                type="checkbox"
                checked={chosen.includes(agent.agent_id)}
                disabled={running}
                onChange={(e) => toggle(agent.agent_id, e.target.checked)}
              />
              {agent.name}
            </label>
          ))}
        </fieldset>
      )}
      {open.length > 0 && (
        <button
          type="button"
          className={BRAND_BUTTON_CLASS + " mt-3"}
          disabled={running || n === 0}
          onClick={() => void attach()}
        >
          {running
            ? "Attaching…"
            : n === 0
              ? "Pick agents to attach to"
              : `Attach to ${n} ${n === 1 ? "agent" : "agents"}`}
        </button>
      )}
      {attached.length > 0 && (
        <p role="status" className="mt-2 text-[13px] text-good">
          {`Part of the mandate of ${attached.map(nameOf).join(", ")}.`}
        </p>
      )}
      {failed.length > 0 && (
        <p role="alert" className="mt-2 text-[13px] text-bad">
          {`Couldn’t attach to ${failed.map(nameOf).join(", ")}.`}
        </p>
      )}
    </div>
  );
}
