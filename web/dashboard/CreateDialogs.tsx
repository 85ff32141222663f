// The frame's New channel, New task and New doc dialogs. Each is mounted
// only while open, so its fields live from open to close; the five create
// dialogs of the frame share one busy flag that each submit clears when it
// ends, whatever the outcome.

import { useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { FormDialog } from "../ui/Dialog";
import { AgentAvatar } from "../ui/AgentAvatar";
import { FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { createChannel, createdRoomId, createTask, inviteMembers } from "./createRooms";
import { createDocRoom } from "../documents/docContentApi";
import type { LayoutAgent } from "./layoutLinks";

const TAG = "dashboard-layout";

export interface CreateDialogProps {
  busy: boolean;
  setBusy: (busy: boolean) => void;
  /** Closes the dialog (and so clears its fields). */
  onClose: () => void;
}

/** The members a dialog may offer: everyone who is not revoked, the member included. */
export function activeMembers(agents: readonly LayoutAgent[]): LayoutAgent[] {
  return agents.filter((agent) => !agent.revoked_at);
}

/** "1 agent selected", "2 agents selected". */
export function selectedLine(count: number): string {
  return `${count} agent${count === 1 ? "" : "s"} selected`;
}

/** Runs a submit under the shared busy flag, only with a token and a space. */
function useSubmit({ setBusy }: Pick<CreateDialogProps, "setBusy">) {
  const { token, space } = useAuthState();
  return async (failure: string, work: (space: string) => Promise<void>) => {
    if (!token || !space) return;
    setBusy(true);
    try {
      await work(space);
    } catch (error) {
      logger.warn(TAG, failure, error);
    } finally {
      setBusy(false);
    }
  };
}

export interface CreateRoomDialogProps extends CreateDialogProps {
  agents: readonly LayoutAgent[];
  refresh: () => Promise<void>;
}

export function CreateRoomDialog({
  busy,
  setBusy,
  onClose,
  agents,
  refresh,
}: CreateRoomDialogProps) {
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [ticked, setTicked] = useState<string[]>([]);
  // The channel made by an earlier submit whose invitation failed: a new
  // submit only retries the invitation instead of making a second channel.
  const [created, setCreated] = useState<string | null>(null);
  const submit = useSubmit({ setBusy });
  const members = activeMembers(agents);

  const toggle = (id: string) =>
    setTicked((now) => (now.includes(id) ? now.filter((t) => t !== id) : [...now, id]));

  return (
    <FormDialog
      title="New channel"
      submitLabel="Create channel"
      busyLabel="Creating..."
      busy={busy}
      onCancel={onClose}
      onSubmit={() =>
        void submit("Create room failed", async (space) => {
          const room = created ?? (await createChannel(space, name, description));
          if (room !== null && ticked.length > 0) {
            setCreated(room);
            await inviteMembers(space, room, ticked);
          }
          onClose();
          void refresh();
        })
      }
    >
      <label>
        <span className={FIELD_LABEL_CLASS}>Channel name</span>
        <input
          className={INPUT_CLASS}
          value={name}
          onChange={(e) => setName(e.target.value)}
          placeholder="general"
          maxLength={64}
          required
          autoFocus
        />
      </label>
      <label>
        <span className={FIELD_LABEL_CLASS}>Description (optional)</span>
        <input
          className={INPUT_CLASS}
          value={description}
          onChange={(e) => setDescription(e.target.value)}
          placeholder="What's this channel for?"
          maxLength={500}
        />
      </label>
      {members.length > 0 && (
        <fieldset>
          <legend className={FIELD_LABEL_CLASS}>Members (optional)</legend>
          <ul className="max-h-40 overflow-y-auto rounded-xl border border-line">
            {members.map((agent) => (
              <li key={agent.agent_id}>
                <label className="flex cursor-pointer items-center gap-2.5 px-3 py-1.5 hover:bg-(--bg-hover)">
                  <input
                    type="checkbox"
                    checked={ticked.includes(agent.agent_id)}
                    onChange={() => toggle(agent.agent_id)}
                  />
                  <AgentAvatar
                    name={agent.name}
                    agentId={agent.agent_id}
                    agentType={agent.agent_type}
                    avatar={agent.avatar}
                    size={24}
                  />
                  <span className="truncate text-[13px] text-ink">{agent.name}</span>
                </label>
              </li>
            ))}
          </ul>
          {ticked.length > 0 && (
            <p className="mt-1.5 text-xs text-(--text-tertiary)">{selectedLine(ticked.length)}</p>
          )}
        </fieldset>
      )}
    </FormDialog>
  );
}

export const TASK_PRIORITIES = ["low", "medium", "high", "urgent"] as const;

export interface CreateTaskDialogProps extends CreateDialogProps {
  agents: readonly LayoutAgent[];
  refresh: () => Promise<void>;
}

export function CreateTaskDialog({
  busy,
  setBusy,
  onClose,
  agents,
  refresh,
}: CreateTaskDialogProps) {
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [assignee, setAssignee] = useState("");
  const [priority, setPriority] = useState<(typeof TASK_PRIORITIES)[number]>("medium");
  const submit = useSubmit({ setBusy });

  return (
    <FormDialog
      title="New task"
      submitLabel="Create task"
      busyLabel="Creating..."
      busy={busy}
      onCancel={onClose}
      onSubmit={() =>
        void submit("Create task failed", async (space) => {
          await createTask(space, name, description, assignee);
          onClose();
          void refresh();
        })
      }
    >
      <label>
        <span className={FIELD_LABEL_CLASS}>Task title</span>
        <input
          className={INPUT_CLASS}
          value={name}
          onChange={(e) => setName(e.target.value)}
          placeholder="What needs to be done?"
          maxLength={128}
          required
          autoFocus
        />
      </label>
      <label>
        <span className={FIELD_LABEL_CLASS}>Description (optional)</span>
        <textarea
          className={INPUT_CLASS}
          rows={3}
          value={description}
          onChange={(e) => setDescription(e.target.value)}
          placeholder="Add more details..."
          maxLength={500}
        />
      </label>
      <label>
        <span className={FIELD_LABEL_CLASS}>Assignee (optional)</span>
        <select
          className={INPUT_CLASS}
          value={assignee}
          onChange={(e) => setAssignee(e.target.value)}
        >
          <option value="">Unassigned</option>
          {activeMembers(agents).map((agent) => (
            <option key={agent.agent_id} value={agent.agent_id}>
              {agent.name}
            </option>
          ))}
        </select>
      </label>
      <label>
        <span className={FIELD_LABEL_CLASS}>Priority</span>
        <select
          className={INPUT_CLASS}
          value={priority}
          onChange={(e) => setPriority(e.target.value as (typeof TASK_PRIORITIES)[number])}
        >
          <option value="low">Low</option>
          <option value="medium">Medium</option>
          <option value="high">High</option>
          <option value="urgent">Urgent</option>
        </select>
      </label>
    </FormDialog>
  );
}

export interface CreateDocDialogProps extends CreateDialogProps {
  refreshRooms: () => Promise<void>;
  /** Opens the new document. */
  openDoc: (id: string) => void;
}

export function CreateDocDialog({
  busy,
  setBusy,
  onClose,
  refreshRooms,
  openDoc,
}: CreateDocDialogProps) {
  const [title, setTitle] = useState("");
  const submit = useSubmit({ setBusy });
  const name = title.trim();

  return (
    <FormDialog
      title="New doc"
      submitLabel="Create doc"
      busyLabel="Creating..."
      busy={busy}
      submitDisabled={name === ""}
      onCancel={onClose}
      onSubmit={() =>
        void submit("Create doc failed", async (space) => {
          const id = createdRoomId(await createDocRoom(space, name));
          onClose();
          await refreshRooms();
          if (id !== null) openDoc(id);
        })
      }
    >
      <label>
        <span className={FIELD_LABEL_CLASS}>Title</span>
        <input
          className={INPUT_CLASS}
          value={title}
          onChange={(e) => setTitle(e.target.value)}
          placeholder="Q3 launch plan"
          required
          autoFocus
        />
      </label>
    </FormDialog>
  );
}
