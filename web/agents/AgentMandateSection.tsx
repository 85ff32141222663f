// The "Mandate" section of the agent details: the skill sets the agent
// follows, from the dashboard store's mandate summaries (kept in position
// order), and the way into its mandate sub-page.

import { useEffect } from "react";
import type { MandateSummary } from "../core/mandateSummaries";
import { SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { SettingsSection } from "./SettingsSection";

/** The section's action: who may change the mandate, and whether one is attached. */
export function mandateActionLabel(
  mayChange: boolean,
  attached: number,
): "Attach" | "Manage" | "View" {
  if (!mayChange) return "View";
  return attached === 0 ? "Attach" : "Manage";
}

export interface AgentMandateSectionProps {
  agentId: string;
  /** Owner or admin, and the agent is not revoked. */
  mayChange: boolean;
  /** The sets it follows, by position; undefined while they are not loaded. */
  summaries: readonly MandateSummary[] | undefined;
  refresh: (agentId: string) => Promise<void>;
  onOpen: () => void;
}

export function AgentMandateSection({
  agentId,
  mayChange,
  summaries,
  refresh,
  onOpen,
}: AgentMandateSectionProps) {
  useEffect(() => {
    void refresh(agentId);
  }, [agentId, refresh]);
  const lines = summaries ?? null;
  const attached = lines?.length ?? 0;
  return (
    <SettingsSection
      title="Mandate"
      count={attached}
      action={
        <button
          type="button"
          className={SECONDARY_BUTTON_CLASS}
          disabled={lines === null}
          onClick={onOpen}
        >
          {mandateActionLabel(mayChange, attached)}
        </button>
      }
    >
      {lines === null ? (
        <p className="text-[13px] text-(--text-secondary)">Loading…</p>
      ) : lines.length === 0 ? (
        <p className="text-[13px] text-(--text-secondary)">No skill sets yet.</p>
      ) : (
        <ol className="flex flex-col gap-1">
          {lines.map((line, i) => (
            <li key={line.set_id} className="flex items-center gap-2 text-[13px] text-ink">
              <span className="w-5 text-(--text-tertiary) tabular-nums">{i + 1}</span>
              <span className="min-w-0 flex-1 truncate">{line.name}</span>
              {line.status && line.status !== "published" && (
                <span className="text-xs text-(--text-secondary)">
                  {line.status.charAt(0).toUpperCase() + line.status.slice(1)}
                </span>
              )}
            </li>
          ))}
        </ol>
      )}
    </SettingsSection>
  );
}
