// The "Activity" block of the agent details: the live run with its Stop
// and confirmation, and the recent finished runs.

import { useEffect, useState } from "react";
import { Icon, type IconName } from "../ui/Icon";
import { Chip } from "../ui/Chip";
import {
  BRAND_BUTTON_CLASS,
  cx,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { formatAgo } from "../ui/time";
import { useTicker } from "../ui/useTicker";
import { recentRunsView, type AgentEntry } from "./agentEntries";
import { managedApi } from "./managedApi";
import type { ManagedRun, ModelCatalog } from "./managedRecords";
import {
  formatUsd,
  isLiveRunState,
  runBadge,
  runCostUsd,
  runModelLabel,
  type BadgeTone,
} from "./managedRules";
import { SettingsSection } from "./SettingsSection";

type Act = (operation: () => Promise<unknown>, successText?: string) => Promise<boolean>;

export interface AgentActivityProps {
  entry: AgentEntry;
  catalog: ModelCatalog | undefined;
  roomName: (roomId: string) => string;
  /** Stop is offered (a managed agent and `can_manage`). */
  canStop: boolean;
  act: Act;
}

const TONE_ICONS: Record<BadgeTone, IconName | null> = {
  success: "check",
  danger: "close",
  warning: "alert",
  info: null,
};

const TONE_COLOURS: Record<BadgeTone, string> = {
  success: "text-good",
  danger: "text-bad",
  warning: "text-warn",
  info: "text-(--text-tertiary)",
};

export function AgentActivity({ entry, catalog, roomName, canStop, act }: AgentActivityProps) {
  const live = entry.liveRun;
  const finished = entry.runs.filter((run) => !isLiveRunState(run.state));
  const [confirming, setConfirming] = useState(false);
  const [stopping, setStopping] = useState(false);
  const [expanded, setExpanded] = useState(false);
  useTicker(60_000);

  // A new live run (or none) closes the confirmation.
  const liveId = live?.run_id ?? null;
  useEffect(() => {
    setConfirming(false);
  }, [liveId]);

  if (!live && finished.length === 0) return null;
  const now = Date.now();
  const showStop = !!live && live.state !== "stopping" && canStop && !confirming;
  const stop = async () => {
    if (!live) return;
    setStopping(true);
    const ok = await act(() => managedApi.stopRun(live.run_id), "Stopping its run");
    setStopping(false);
    if (ok) setConfirming(false);
  };
  const view = recentRunsView(finished.length, expanded);
  return (
    <SettingsSection
      title="Activity"
      action={
        showStop ? (
          <button
            type="button"
            className={SECONDARY_BUTTON_CLASS}
            onClick={() => setConfirming(true)}
          >
            Stop
          </button>
        ) : undefined
      }
    >
      {live && (
        <div className="mb-4 flex flex-col gap-1" data-live-run="">
          <p className="text-[14px] font-medium text-ink">Working in {roomName(live.room_id)}</p>
          <p className="text-[13px] text-(--text-secondary)">
            {`Started ${formatAgo(live.started_ms, now)} · ${formatUsd(runCostUsd(live))} so far`}
            {live.repos.length > 0 && ` · ${live.repos.join(", ")}`}
          </p>
          <LiveModelChip run={live} catalog={catalog} />
          {live.state === "stopping" ? (
            <p className="text-[13px] text-(--text-secondary)">Stopping…</p>
          ) : (
            confirming && (
              <div className="mt-2 rounded-lg border border-line p-3">
                <p className="text-[13px] text-ink">
                  Stop this run? It ends now; what it already posted stays in the channel.
                </p>
                <div className="mt-2 flex gap-2">
                  <button
                    type="button"
                    className={BRAND_BUTTON_CLASS}
                    disabled={stopping}
                    onClick={() => void stop()}
                  >
                    {stopping ? "Stopping…" : "Stop run"}
                  </button>
                  <button
                    type="button"
                    className={TEXT_BUTTON_CLASS}
                    disabled={stopping}
                    onClick={() => setConfirming(false)}
                  >
                    Keep going
                  </button>
                </div>
              </div>
            )
          )}
        </div>
      )}
      {finished.length > 0 && (
        <div>
          <h4 className="mb-1 text-[13px] font-semibold text-ink">Recent runs</h4>
          <ul className="flex flex-col" aria-label="Recent runs">
            {finished.slice(0, view.shown).map((run) => (
              <RunRow key={run.run_id} run={run} catalog={catalog} roomName={roomName} now={now} />
            ))}
          </ul>
          {view.button && (
            <button
              type="button"
              className={cx(TEXT_BUTTON_CLASS, "mt-1")}
              onClick={() => setExpanded((was) => !was)}
            >
              {view.button}
            </button>
          )}
        </div>
      )}
    </SettingsSection>
  );
}

function LiveModelChip({ run, catalog }: { run: ManagedRun; catalog: ModelCatalog | undefined }) {
  const label = runModelLabel(run, catalog);
  if (!label) return null;
  return (
    <span>
      <Chip tone="info">{run.route_reason ? `${label} · ${run.route_reason}` : label}</Chip>
    </span>
  );
}

interface RunRowProps {
  run: ManagedRun;
  catalog: ModelCatalog | undefined;
  roomName: (roomId: string) => string;
  now: number;
}

function RunRow({ run, catalog, roomName, now }: RunRowProps) {
  const badge = runBadge(run);
  const icon = TONE_ICONS[badge.tone];
  const model = runModelLabel(run, catalog);
  return (
    <li className="flex items-start gap-2 py-1.5" data-run={run.run_id}>
      <span
        className={cx(
          "mt-0.5 inline-flex size-4 items-center justify-center",
          TONE_COLOURS[badge.tone],
        )}
      >
        {icon ? (
          <Icon name={icon} size={14} />
        ) : (
          <span aria-hidden="true" className="size-1.5 rounded-full bg-current" />
        )}
      </span>
      <div className="min-w-0 flex-1">
        <p className="truncate text-[13px] text-ink">{roomName(run.room_id)}</p>
        <p className="text-xs text-(--text-secondary)">
          {badge.label}
          {model && (
            <>
              {" · "}
              <span className={cx(run.escalated && "text-warn")}>{model}</span>
            </>
          )}
          {` · ${formatAgo(run.ended_ms ?? run.started_ms, now)}`}
        </p>
        {run.state === "failed" && run.end_reason && (
          <p className="text-xs text-bad">{run.end_reason}</p>
        )}
      </div>
      <span className="shrink-0 text-[13px] text-ink tabular-nums">
        {formatUsd(runCostUsd(run))}
      </span>
    </li>
  );
}
