// Who replies in a WhatsApp customer room (the AI or staff, and until when),
// with the button that takes the conversation over or hands it back. Drawn
// in one row in the desktop header ("inline"), as a strip under the phone
// header ("band").

import { useMemo } from "react";
import { useDashboardAgents } from "../core/DashboardProvider";
import { isWhatsAppRoom, type RoomLike } from "../core/roomRecords";
import { Chip } from "../ui/Chip";
import { cx } from "../ui/styleClasses";
import {
  formatReturnTime,
  handoffSignal,
  handoffWhoLabel,
  isTakenOver,
  showsHandoffControl,
  type SignalEntry,
} from "./handoffState";
import { useHandoff } from "./useHandoff";

export type HandoffLayout = "inline" | "band";

export interface WaHandoffControlProps {
  room: string;
  signal: unknown;
  nameOf: (member: string) => string;
  kindOf: (member: string) => string | undefined;
  agentId: string | null;
  layout: HandoffLayout;
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

const BUTTON_CLASS =
  "inline-flex h-7 shrink-0 items-center rounded-lg border border-(--border-soft) bg-(--bg-base) px-2.5 text-xs font-medium text-ink hover:bg-(--bg-hover) disabled:pointer-events-none disabled:opacity-50";

export function WaHandoffControl({
  room,
  signal,
  nameOf,
  kindOf,
  agentId,
  layout,
}: WaHandoffControlProps) {
  const { state, busy, take, release } = useHandoff(room, true, signal);
  if (!state) return null;
  const now = Date.now();
  const takenOver = isTakenOver(state, now);
  const who = takenOver ? handoffWhoLabel(state.by, agentId, kindOf, nameOf) : null;
  const main = takenOver ? (who ? `Human · ${who}` : "Human") : "AI replying";
  const returnText =
    takenOver && state.returns_at !== null
      ? `back to AI ${formatReturnTime(state.returns_at, now)}`
      : null;
  const tooltip =
    takenOver && state.since !== null
      ? `Taken over ${new Date(state.since).toLocaleString()}`
      : undefined;
  const chipText = layout === "inline" && returnText ? `${main} · ${returnText}` : main;
  const chip = (
    <Chip tone={takenOver ? "warn" : "accent"} dot title={tooltip}>
      <span data-testid="handoff-label">{chipText}</span>
    </Chip>
  );
  const button = (
    <button
      type="button"
      className={BUTTON_CLASS}
      disabled={busy}
      onClick={() => void (takenOver ? release() : take())}
    >
      {takenOver ? "Return to AI" : "Take over"}
    </button>
  );
  if (layout === "inline") {
    return (
      <div data-handoff="inline" className="flex min-w-0 items-center gap-2">
        {chip}
        {button}
      </div>
    );
  }
  return (
    <div
      data-handoff="band"
      className={cx(
        "flex items-center justify-between gap-3 border-b border-(--border-soft) px-3 py-2",
      )}
    >
      <div className="flex min-w-0 flex-col items-start gap-0.5">
        {chip}
        {returnText && (
          <span className="truncate text-[12px] text-(--text-tertiary)">
            {capitalised(returnText)}
          </span>
        )}
      </div>
      {button}
    </div>
  );
}

export interface RoomHandoffProps {
  room: RoomLike & { room_id: string; is_member?: boolean };
  entries: readonly SignalEntry[];
  layout: HandoffLayout;
}

/** The control as the room screen mounts it: only where it applies, with its signal. */
export function RoomHandoff({ room, entries, layout }: RoomHandoffProps) {
  const { agents, currentAgentId } = useDashboardAgents();
  const byId = useMemo(() => new Map(agents.map((a) => [a.agent_id, a])), [agents]);
  const kindOf = (member: string) => byId.get(member)?.agent_type;
  const nameOf = (member: string) => byId.get(member)?.name ?? member;
  const signal = handoffSignal(entries, kindOf);
  const viewerKind = currentAgentId === null ? undefined : kindOf(currentAgentId);
  if (!showsHandoffControl(isWhatsAppRoom(room), room.is_member !== false, viewerKind)) {
    return null;
  }
  return (
    <WaHandoffControl
      key={room.room_id}
      room={room.room_id}
      signal={signal}
      nameOf={nameOf}
      kindOf={kindOf}
      agentId={currentAgentId}
      layout={layout}
    />
  );
}
