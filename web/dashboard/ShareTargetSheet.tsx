// The "Share to" sheet: what was shared from another app, and the
// conversations to hand it to, most recently active first.

import { useEffect, useMemo, useRef, useState } from "react";
import { useDashboardAgentsOptional, useDashboardRoomsOptional } from "../core/DashboardProvider";
import { dmPeer, isDm, sortByActivity } from "../core/roomRecords";
import { AgentAvatar } from "../ui/AgentAvatar";
import { InitialsBadge } from "../ui/InitialsBadge";
import { Portal } from "../ui/Portal";
import { cx, INPUT_CLASS, SECONDARY_BUTTON_WIDE_CLASS } from "../ui/styleClasses";
import { filterShareRows, shareSummary, skippedNote } from "./shareSummary";
import { handShareToRoom, type PendingShare } from "./shareTarget";
import { useAppNavigate } from "./useAppNavigate";

export interface ShareTargetSheetProps {
  share: PendingShare;
  onClose: () => void;
}

interface ShareRow {
  room: string;
  name: string;
  peer?: { id: string; agentType?: string };
}

function useShareRows(): ShareRow[] {
  const rooms = useDashboardRoomsOptional();
  const agentsSlice = useDashboardAgentsOptional();
  return useMemo(() => {
    const me = agentsSlice?.currentAgentId ?? null;
    const agents = new Map((agentsSlice?.agents ?? []).map((a) => [a.agent_id, a]));
    const list = [...(rooms?.roomsByKind.group ?? []), ...(rooms?.roomsByKind.dm ?? [])];
    return sortByActivity(list).map((room) => {
      if (!isDm(room.room_id)) return { room: room.room_id, name: room.name || room.room_id };
      const peerId = dmPeer(room.room_id, me) ?? "";
      const peer = agents.get(peerId);
      return {
        room: room.room_id,
        name: peer?.name || room.name || room.room_id,
        peer: { id: peerId, agentType: peer?.agent_type },
      };
    });
  }, [rooms, agentsSlice]);
}

export function ShareTargetSheet({ share, onClose }: ShareTargetSheetProps) {
  const navigate = useAppNavigate();
  const rows = useShareRows();
  const [query, setQuery] = useState("");
  const shown = filterShareRows(rows, query);
  const summary = shareSummary(share);
  const skipped = skippedNote(share);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const choose = (room: string) => {
    handShareToRoom(room, share);
    onClose();
    navigate(`/dashboard/rooms/${encodeURIComponent(room)}`);
  };

  return (
    <Portal>
      <div
        data-share-sheet=""
        className="fixed inset-0 z-50 flex items-end justify-center bg-black/50 pt-[calc(env(safe-area-inset-top)+1rem)] animate-scrim-in"
        onClick={(e) => {
          if (e.target === e.currentTarget) onClose();
        }}
      >
        <div
          role="dialog"
          aria-modal="true"
          aria-label="Share to"
          className="flex max-h-full w-full max-w-[32rem] flex-col rounded-t-[24px] bg-(--bg-elevated) p-4 pb-[calc(env(safe-area-inset-bottom)+1rem)] shadow-pop animate-sheet-in"
        >
          <div aria-hidden="true" className="mx-auto mb-3 h-1 w-10 rounded-full bg-surface-3" />
          <h2 className="text-base font-semibold text-ink">Share to</h2>
          {summary && (
            <p data-share-summary="" className="mt-1 line-clamp-2 text-sm text-ink-2">
              {summary}
            </p>
          )}
          {skipped && (
            <p role="status" className="mt-1 text-xs text-bad">
              {skipped}
            </p>
          )}
          {summary && (
            <>
              <input
                type="search"
                value={query}
                onChange={(e) => setQuery(e.target.value)}
                placeholder="Find a conversation"
                aria-label="Find a conversation"
                className={cx(INPUT_CLASS, "mt-3")}
              />
              <ul className="mt-2 min-h-0 flex-1 overflow-y-auto overscroll-contain">
                {shown.map((row) => (
                  <li key={row.room}>
                    <button
                      type="button"
                      data-share-room={row.room}
                      onClick={() => choose(row.room)}
                      className="flex w-full items-center gap-3 rounded-xl px-2 py-2 text-left text-sm text-ink outline-none hover:bg-(--bg-hover) active:bg-(--bg-active) focus-visible:ring-2 focus-visible:ring-ink"
                    >
                      {row.peer ? (
                        <AgentAvatar
                          name={row.name}
                          agentId={row.peer.id}
                          agentType={row.peer.agentType}
                          size={32}
                        />
                      ) : (
                        <InitialsBadge name={row.name} seed={row.room} size={32} square />
                      )}
                      <span className="truncate">{row.name}</span>
                    </button>
                  </li>
                ))}
              </ul>
              {shown.length === 0 && (
                <p className="py-4 text-center text-sm text-ink-2">No conversations</p>
              )}
            </>
          )}
          <button
            type="button"
            className={cx(SECONDARY_BUTTON_WIDE_CLASS, "mt-3 w-full")}
            onClick={onClose}
          >
            Cancel
          </button>
        </div>
      </div>
    </Portal>
  );
}
