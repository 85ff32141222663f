// The "Your agents" list: one row per agent with its avatar, name, shown
// status, kind and model, and this month's cost of a managed agent.

import { AgentAvatar } from "../ui/AgentAvatar";
import { Chip } from "../ui/Chip";
import { cx } from "../ui/styleClasses";
import {
  agentModelLabel,
  listStatusStandsAlone,
  type AgentEntry,
  type EntryState,
} from "./agentEntries";
import { formatUsd } from "./managedRules";
import { RAISED_CARD_CLASS } from "./SettingsSection";
import { useShownStatus } from "./useShownStatus";

export const PARTIAL_MONTH_TIP = "From recent runs only; the month may have more";

export interface AgentListProps {
  entries: readonly AgentEntry[];
  highlightedId?: string | null;
  onSelect: (agentId: string) => void;
  /** A room as the rows name it ("#general", "a channel"). */
  roomName: (roomId: string) => string;
  /** The overview is loaded or reported unavailable: "Self-hosted" can be told. */
  typeKnown: boolean;
}

export function AgentList({
  entries,
  highlightedId,
  onSelect,
  roomName,
  typeKnown,
}: AgentListProps) {
  return (
    <section aria-label="Your agents">
      <div className="mb-2 flex items-baseline justify-between px-1 text-[13px]">
        <h3 className="font-semibold text-ink">
          Your agents{" "}
          <span className="ml-1 font-normal text-(--text-tertiary)">{entries.length}</span>
        </h3>
        <span className="text-(--text-tertiary)">This month</span>
      </div>
      <ul className={cx(RAISED_CARD_CLASS, "flex flex-col overflow-hidden")}>
        {entries.map((entry) => (
          <li key={entry.agent.agent_id}>
            <AgentRow
              entry={entry}
              highlighted={entry.agent.agent_id === highlightedId}
              onSelect={onSelect}
              roomName={roomName}
              typeKnown={typeKnown}
            />
          </li>
        ))}
      </ul>
    </section>
  );
}

/** Costs of a managed agent; "—" for a self-hosted one. */
export function monthCostText(entry: AgentEntry): string {
  if (!entry.managed) return "—";
  return `${formatUsd(entry.monthUsd ?? 0)}${entry.monthPartial ? "+" : ""}`;
}

const SCREEN_READER_STATE: Record<EntryState, string> = {
  work: "Working",
  on: "Online",
  idle: "Idle",
  off: "Offline",
};

interface AgentRowProps {
  entry: AgentEntry;
  highlighted: boolean;
  onSelect: (agentId: string) => void;
  roomName: (roomId: string) => string;
  typeKnown: boolean;
}

function AgentRow({ entry, highlighted, onSelect, roomName, typeKnown }: AgentRowProps) {
  const { agent } = entry;
  const shown = useShownStatus(entry, roomName);
  const revoked = !!agent.revoked_at;
  const kind = entry.managed ? "Managed" : typeKnown ? "Self-hosted" : "…";
  const model = agentModelLabel(entry.managed);
  const working = shown.state === "work";
  return (
    <button
      type="button"
      id={`agent-${agent.agent_id}`}
      className={cx(
        "flex w-full items-center gap-3 px-3 py-2.5 text-left hover:bg-(--bg-hover)",
        highlighted && "bg-(--bg-hover)",
      )}
      onClick={() => onSelect(agent.agent_id)}
    >
      <span className="relative inline-flex size-10 shrink-0 items-center justify-center">
        {working && (
          <span
            aria-hidden="true"
            data-working-ring=""
            className="absolute inset-0 rounded-full border-2 border-(--accent) border-t-transparent motion-safe:animate-spin motion-safe:[animation-duration:1.4s]"
          />
        )}
        <span className={cx(revoked && "opacity-50 grayscale")}>
          <AgentAvatar
            name={agent.name}
            agentType={agent.agent_type}
            agentId={agent.agent_id}
            avatar={agent.avatar ?? null}
            size={34}
          />
        </span>
        {shown.state === "on" && (
          <span
            aria-hidden="true"
            className="absolute right-0.5 bottom-0.5 size-2.5 rounded-full border-2 border-surface bg-good"
          />
        )}
        <span className="sr-only">{revoked ? "Revoked" : SCREEN_READER_STATE[shown.state]}</span>
      </span>
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-1.5">
          <span
            className={cx(
              "truncate text-[14px] font-medium",
              revoked ? "text-(--text-tertiary)" : "text-ink",
            )}
          >
            {agent.name}
          </span>
          {revoked && <Chip tone="bad">Revoked</Chip>}
        </span>
        <span className="block truncate text-[12px] text-(--text-secondary)">
          {!listStatusStandsAlone(entry, shown.state) && (
            <>
              <span className={cx(working && "text-(--accent)")}>{shown.text}</span>
              {" · "}
            </>
          )}
          {kind}
          {model && ` · ${model}`}
        </span>
      </span>
      <span
        className="shrink-0 text-[13px] text-ink tabular-nums"
        title={entry.managed && entry.monthPartial ? PARTIAL_MONTH_TIP : undefined}
      >
        {monthCostText(entry)}
      </span>
    </button>
  );
}
