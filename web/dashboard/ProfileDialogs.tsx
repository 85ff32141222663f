// The two dialogs the frame opens for the member: Edit profile (own display
// name and photo) and New direct message.

import { useEffect, useId, useMemo, useRef, useState } from "react";
import { useAuthStateOptional } from "../core/AuthProvider";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
} from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { pathSegment } from "../core/engineJson";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Dialog, FormDialog } from "../ui/Dialog";
import { cx, FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { AvatarEditor } from "./AgentPhoto";
import { patchOwnName, type Answer } from "./spaceApi";
import { useAppNavigate } from "./useAppNavigate";

const TAG = "app-shell";
const NAME_FAILED = "Failed to update name";

/** The engine-style `error.message` of a failed answer, else the fallback. */
function engineErrorText(answer: Answer): string {
  const error = answer.body.error;
  if (error && typeof error === "object") {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return NAME_FAILED;
}

export interface EditProfileDialogProps {
  name: string;
  onClose: () => void;
  onSaved?: () => void;
}

export function EditProfileDialog({ name: initial, onClose, onSaved }: EditProfileDialogProps) {
  const session = useAuthStateOptional();
  const { agents, currentAgentId } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const self = agents.find((a) => a.agent_id === currentAgentId && !a.revoked_at);
  const [name, setName] = useState(initial);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const fieldId = useId();
  useEffect(() => field.current?.focus(), []);

  const trimmed = name.trim();
  const space = session?.space ?? null;
  const save = async () => {
    if (busy || !space || !currentAgentId || !trimmed) return;
    setBusy(true);
    setMessage(null);
    try {
      const answer = await patchOwnName(space, currentAgentId, trimmed);
      if (!answer.ok) throw new Error(engineErrorText(answer));
      onClose();
      onSaved?.();
    } catch (error) {
      logger.error(TAG, "Failed to update name:", error);
      setMessage(error instanceof Error && error.message ? error.message : NAME_FAILED);
    } finally {
      setBusy(false);
    }
  };

  return (
    <FormDialog
      title="Edit profile"
      submitLabel="Save"
      busyLabel="Saving…"
      busy={busy}
      submitDisabled={!trimmed}
      onCancel={() => {
        if (!busy) onClose();
      }}
      onSubmit={() => void save()}
    >
      {self && (
        <div className="flex justify-center">
          <AvatarEditor agent={self} self size={72} />
        </div>
      )}
      <div>
        <label htmlFor={fieldId} className={FIELD_LABEL_CLASS}>
          Display name
        </label>
        <input
          id={fieldId}
          ref={field}
          value={name}
          placeholder="Display name"
          onChange={(e) => setName(e.target.value)}
          className={INPUT_CLASS}
        />
      </div>
      {message && (
        <p role="alert" className="text-xs text-bad">
          {message}
        </p>
      )}
    </FormDialog>
  );
}

export function NewDmDialog({ onClose }: { onClose: () => void }) {
  const { agents, currentAgentId, onlineAgents } =
    useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const { createDm } = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const navigate = useAppNavigate();
  const [opening, setOpening] = useState<string | null>(null);

  const others = useMemo(() => {
    const list = agents.filter((a) => !a.revoked_at && a.agent_id !== currentAgentId);
    // A stable partition keeps the store's order within each half.
    return [
      ...list.filter((a) => onlineAgents.has(a.agent_id)),
      ...list.filter((a) => !onlineAgents.has(a.agent_id)),
    ];
  }, [agents, currentAgentId, onlineAgents]);

  const choose = async (agentId: string) => {
    if (opening) return;
    setOpening(agentId);
    let room: string | null = null;
    try {
      room = await createDm(agentId);
    } catch (error) {
      logger.error(TAG, "Failed to open the direct message:", error);
    }
    setOpening(null);
    if (!room) return;
    onClose();
    void navigate(`/dashboard/rooms/${pathSegment(room)}`);
  };

  return (
    <Dialog
      title="New direct message"
      onClose={onClose}
      onBackdropClick={onClose}
      variant="surface"
    >
      {others.length === 0 ? (
        <p className="py-4 text-center text-sm text-(--text-tertiary)">
          Nobody else is in this workspace yet.
        </p>
      ) : (
        <ul className="-mx-2 flex flex-col">
          {others.map((agent) => {
            const online = onlineAgents.has(agent.agent_id);
            return (
              <li key={agent.agent_id}>
                <button
                  type="button"
                  data-agent={agent.agent_id}
                  disabled={opening !== null}
                  onClick={() => void choose(agent.agent_id)}
                  className="flex w-full items-center gap-3 rounded-xl px-2 py-2 text-left hover:bg-surface-2 disabled:opacity-60"
                >
                  <span className="relative shrink-0">
                    <AgentAvatar
                      name={agent.name}
                      agentId={agent.agent_id}
                      agentType={agent.agent_type}
                      size={28}
                    />
                    {online && (
                      <span className="absolute -right-0.5 -bottom-0.5 size-2.5 rounded-full bg-(--success) ring-2 ring-(--bg-surface)" />
                    )}
                  </span>
                  <span className="flex min-w-0 flex-1 flex-col">
                    <span className="truncate text-sm font-medium text-ink">
                      {opening === agent.agent_id ? "Opening…" : agent.name}
                    </span>
                    <span className={cx("text-xs text-(--text-tertiary)")}>
                      {agent.agent_type === "user" ? "Person" : "Bot"} ·{" "}
                      {online ? "online" : "offline"}
                    </span>
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </Dialog>
  );
}
