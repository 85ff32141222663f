// Reporting a message and blocking its sender: the rights and labels a row
// needs, the two dialogs, and the host that shows a dialog started from a
// row so that it outlives the row or sheet that opened it.

import { useCallback, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import {
  AccountError,
  REPORT_NOTE_MAX,
  REPORT_REASONS,
  reportMessage,
  SPACE_NOT_ACTIVE,
  type ReportReason,
} from "../core/account";
import { useAuthActions, useAuthState, useAuthStateOptional } from "../core/AuthProvider";
import { blockAgent, unblockAgent, useIsBlocked } from "../core/blocksStore";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { ConfirmDialog, FormDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import type { RowAction } from "../ui/RowActionSheet";
import { useToast } from "../ui/ToastProvider";
import { isExternalWhatsAppSender } from "../ui/whatsAppSender";
import { moderationRights, type ModerationRights } from "./rowRules";

const TAG = "moderation";
const FALLBACK = "Something went wrong. Try again.";

export type ModerationKind = "report" | "block";

interface OpenDialog {
  roomId: string;
  element: ReactNode;
}

// One dialog at a time; starting another replaces it.
let open: OpenDialog | null = null;
let hosts = 0;
const listeners = new Set<() => void>();
const tell = () => listeners.forEach((l) => l());
const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => listeners.delete(l);
};
const snapshot = () => open;

function showDialog(dialog: OpenDialog | null): void {
  open = dialog;
  tell();
}

/** Placed once in the room screen: shows the dialogs rows start. */
export function ModerationDialogHost({ roomId }: { roomId: string }) {
  const dialog = useSyncExternalStore(subscribe, snapshot, snapshot);
  useEffect(() => {
    hosts += 1;
    return () => {
      hosts -= 1;
      if (hosts === 0) showDialog(null);
    };
  }, []);
  useEffect(() => () => showDialog(null), [roomId]);
  return dialog && dialog.roomId === roomId ? <>{dialog.element}</> : null;
}

export interface ReportDialogProps {
  spaceId: string;
  roomId: string;
  index: number;
  onClose: () => void;
}

export function ReportDialog({ spaceId, roomId, index, onClose }: ReportDialogProps) {
  const { orgs, org } = useAuthState();
  const { switchOrg } = useAuthActions();
  const { showToast } = useToast();
  const [reason, setReason] = useState<ReportReason | null>(null);
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    if (!reason || busy) return;
    setBusy(true);
    setError(null);
    const report = { space_id: spaceId, room_id: roomId, index, reason, note };
    try {
      try {
        await reportMessage(report);
      } catch (first) {
        const owner = orgs?.find((o) => o.space_id === spaceId);
        if (
          !(first instanceof AccountError) ||
          first.code !== SPACE_NOT_ACTIVE ||
          !owner ||
          org?.space_id === spaceId
        )
          throw first;
        await switchOrg(owner.id);
        await reportMessage(report);
      }
      showToast("Thanks. We review reports within 24 hours.", "success");
      onClose();
    } catch (e) {
      logger.warn(TAG, "Failed to report message:", e);
      setError(e instanceof AccountError ? e.message : FALLBACK);
      setBusy(false);
    }
  };

  return (
    <FormDialog
      title="Report message"
      submitLabel="Report"
      busyLabel="Reporting…"
      busy={busy}
      submitDisabled={reason === null}
      onCancel={onClose}
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-1 text-sm font-medium">What’s wrong with it?</legend>
        {REPORT_REASONS.map((r) => (
          <label key={r.value} className="flex items-center gap-2 text-sm">
            <input
              type="radio"
              name="report-reason"
              value={r.value}
              checked={reason === r.value}
              onChange={() => setReason(r.value)}
            />
            {r.label}
          </label>
        ))}
      </fieldset>
      <label className="mt-3 flex flex-col gap-1 text-sm">
        Anything else? (optional)
        <textarea
          rows={3}
          value={note}
          onChange={(e) => setNote(Array.from(e.target.value).slice(0, REPORT_NOTE_MAX).join(""))}
          className="rounded-md border border-line bg-transparent p-2"
        />
      </label>
      <p className="mt-2 text-xs text-ink-3">
        The ovela team gets a copy of this message and reviews it within 24 hours.
      </p>
      {error && (
        <p role="alert" className="mt-2 text-sm text-bad">
          {error}
        </p>
      )}
    </FormDialog>
  );
}

export interface BlockDialogProps {
  agentId: string;
  name: string;
  blocked: boolean;
  onClose: () => void;
}

export function BlockDialog({ agentId, name, blocked, onClose }: BlockDialogProps) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    try {
      await (blocked ? unblockAgent(agentId) : blockAgent(agentId));
      onClose();
    } catch (e) {
      logger.warn(TAG, blocked ? "Failed to unblock:" : "Failed to block:", e);
      showToast(e instanceof AccountError ? e.message : FALLBACK, "error");
      setBusy(false);
    }
  };
  const text = blocked
    ? {
        title: `Unblock ${name}?`,
        description: "Their messages and your DM with them show again.",
        confirm: "Unblock",
        busy: "Unblocking…",
      }
    : {
        title: `Block ${name}?`,
        description:
          "Their messages are collapsed and your DM with them leaves your list. They aren’t told. You can unblock them in Account.",
        confirm: "Block",
        busy: "Blocking…",
      };
  return (
    <ConfirmDialog
      title={text.title}
      description={text.description}
      confirmLabel={text.confirm}
      busyLabel={text.busy}
      busy={busy}
      danger={!blocked}
      onCancel={onClose}
      onConfirm={() => void confirm()}
    />
  );
}

export interface MessageModeration {
  rights: ModerationRights;
  blockLabel: string;
  start: (kind: ModerationKind, done?: () => void) => void;
  /** The dialog when no host shows it. */
  dialog: ReactNode;
  sheetRows: RowAction[];
}

export function useMessageModeration(
  entry: Entry,
  roomId: string,
  senderName: string,
): MessageModeration {
  const session = useAuthStateOptional();
  const agentId = session?.agentId;
  const space = session?.space;
  const blocked = useIsBlocked(entry.sender);
  const rights = moderationRights(entry, agentId, isExternalWhatsAppSender(entry));
  const blockLabel = `${blocked ? "Unblock" : "Block"} ${senderName}`;
  const [local, setLocal] = useState<ReactNode>(null);

  const start = useCallback(
    (kind: ModerationKind, done?: () => void) => {
      let element: ReactNode;
      const close = () => {
        if (hosts > 0) showDialog(null);
        else setLocal(null);
        done?.();
      };
      if (kind === "report") {
        if (!rights.report || !space) return;
        element = (
          <ReportDialog
            spaceId={space}
            roomId={roomId}
            index={entry.global_index}
            onClose={close}
          />
        );
      } else {
        if (!rights.block) return;
        element = (
          <BlockDialog agentId={entry.sender} name={senderName} blocked={blocked} onClose={close} />
        );
      }
      if (hosts > 0) showDialog({ roomId, element });
      else setLocal(element);
    },
    [
      rights.report,
      rights.block,
      space,
      roomId,
      entry.global_index,
      entry.sender,
      senderName,
      blocked,
    ],
  );

  const sheetRows: RowAction[] = [];
  if (rights.report)
    sheetRows.push({
      label: "Report message",
      icon: <Icon name="alert" size={16} />,
      onSelect: () => start("report"),
    });
  if (rights.block)
    sheetRows.push({
      label: blockLabel,
      icon: <Icon name="ban" size={16} />,
      danger: true,
      onSelect: () => start("block"),
    });
  return { rights, blockLabel, start, dialog: local, sheetRows };
}
