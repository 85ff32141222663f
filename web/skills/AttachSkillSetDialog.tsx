// Attaching one of the space's skill sets to an agent, within its limit.

import { useId, useMemo, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import {
  useDashboardActions,
  useDashboardMandates,
  useDashboardRooms,
} from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { logger } from "../core/logger";
import { FormDialog } from "../ui/Dialog";
import { FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { attachSkillSet } from "./skillSetApi";
import { MAX_SKILL_SETS_PER_AGENT, parseSkillSets } from "./skillSetRules";

const TAG = "mandate";

export interface AttachSkillSetDialogProps {
  agent: Pick<Agent, "agent_id" | "name">;
  /** After an attach, or on Cancel. */
  onClose: () => void;
}

export function AttachSkillSetDialog({ agent, onClose }: AttachSkillSetDialogProps) {
  const { space } = useAuthState();
  const { roomsByKind } = useDashboardRooms();
  const { mandateSummaries } = useDashboardMandates();
  const { refreshMandateSummary } = useDashboardActions();
  const [choice, setChoice] = useState("");
  const [busy, setBusy] = useState(false);
  const selectId = useId();

  const followed = mandateSummaries[agent.agent_id] ?? [];
  const allSets = useMemo(() => parseSkillSets(roomsByKind.skill_set), [roomsByKind.skill_set]);
  const candidates = useMemo(() => {
    const taken = new Set(followed.map((s) => s.set_id));
    return allSets.filter((set) => !taken.has(set.id) && set.status !== "archived");
  }, [allSets, followed]);
  const atLimit = followed.length >= MAX_SKILL_SETS_PER_AGENT;

  const attach = async () => {
    if (!space || choice === "" || atLimit) return;
    setBusy(true);
    try {
      await attachSkillSet(space, choice, agent.agent_id);
      await refreshMandateSummary(agent.agent_id);
      onClose();
    } catch (error) {
      // The engine client showed the reason; the choice stays for another try.
      logger.warn(TAG, "Attach failed:", error);
      setBusy(false);
    }
  };

  return (
    <FormDialog
      title={`Attach a skill set to ${agent.name}`}
      submitLabel="Attach"
      busyLabel="Attaching..."
      busy={busy}
      submitDisabled={choice === "" || atLimit}
      onCancel={onClose}
      onSubmit={() => void attach()}
    >
      {candidates.length === 0 ? (
        <p className="text-[13px] text-(--text-secondary)">
          {allSets.length === 0
            ? "No skill sets yet. Create one first."
            : "Every skill set is already attached to this agent."}
        </p>
      ) : (
        <div>
          <label htmlFor={selectId} className={FIELD_LABEL_CLASS}>
            Skill set
          </label>
          <select
            id={selectId}
            required
            autoFocus
            className={INPUT_CLASS}
            value={choice}
            disabled={busy}
            onChange={(e) => setChoice(e.target.value)}
          >
            <option value="">Choose a skill set…</option>
            {candidates.map((set) => (
              <option key={set.id} value={set.id}>
                {set.status === "draft" ? `${set.name} (draft)` : set.name}
              </option>
            ))}
          </select>
        </div>
      )}
      <p className="text-xs text-(--text-secondary)">
        {atLimit
          ? `This agent already has ${MAX_SKILL_SETS_PER_AGENT} skill sets, the maximum.`
          : "The agent must follow every required skill in the set, starting with its next turn."}
      </p>
    </FormDialog>
  );
}
