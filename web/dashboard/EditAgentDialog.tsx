import { useEffect, useId, useRef, useState } from "react";
import { EMPTY_DASHBOARD_ACTIONS, useDashboardActionsOptional } from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { mentionName } from "../core/mentions";
import { FormDialog } from "../ui/Dialog";
import { FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { DISPLAY_NAME_MAX, USERNAME_MAX, usernameProblem } from "./orgRoles";
import { errorText, patchAgent } from "./spaceApi";

export interface EditAgentDialogProps {
  agent: Agent;
  onClose: () => void;
}

/** The first check that fails for the draft, or null. */
function draftProblem(name: string, handle: string, handleChanged: boolean): string | null {
  if (name.trim() === "") return "Name cannot be empty";
  if (handleChanged) return usernameProblem(handle);
  return null;
}

export function EditAgentDialog({ agent, onClose }: EditAgentDialogProps) {
  const { refreshAgents } = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const person = agent.agent_type === "user";
  const currentHandle = mentionName(agent);
  const [name, setName] = useState(agent.name);
  const [handle, setHandle] = useState(currentHandle);
  const [busy, setBusy] = useState(false);
  const [serverError, setServerError] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  const nameId = useId();
  const handleId = useId();

  useEffect(() => {
    nameField.current?.focus();
    nameField.current?.select();
  }, []);

  const nameChanged = name.trim() !== agent.name;
  const handleChanged = handle !== currentHandle;
  const changed = nameChanged || handleChanged;
  const problem = draftProblem(name, handle, handleChanged);

  const save = async () => {
    const fields: { name?: string; username?: string } = {};
    if (nameChanged) fields.name = name.trim();
    if (handleChanged) fields.username = handle;
    setBusy(true);
    try {
      const answer = await patchAgent(agent.agent_id, fields);
      if (!answer.ok) {
        setServerError(errorText(answer, "Could not save"));
        return;
      }
      await refreshAgents().catch(() => {});
      onClose();
    } catch {
      setServerError("Something went wrong");
    } finally {
      setBusy(false);
    }
  };

  return (
    <FormDialog
      title={`Edit ${person ? "person" : "agent"}`}
      submitLabel="Save"
      busyLabel="Saving…"
      busy={busy}
      submitDisabled={!changed || problem !== null}
      onCancel={onClose}
      onSubmit={() => void save()}
    >
      <div>
        <label htmlFor={nameId} className={FIELD_LABEL_CLASS}>
          Display name
        </label>
        <input
          id={nameId}
          ref={nameField}
          className={INPUT_CLASS}
          value={name}
          maxLength={DISPLAY_NAME_MAX}
          disabled={busy}
          onChange={(e) => {
            setName(e.target.value);
            setServerError(null);
          }}
        />
      </div>
      <div>
        <label htmlFor={handleId} className={FIELD_LABEL_CLASS}>
          Username
        </label>
        <div className="flex items-center gap-1.5">
          <span aria-hidden="true" className="text-(--text-tertiary)">
            @
          </span>
          <input
            id={handleId}
            className={INPUT_CLASS}
            value={handle}
            maxLength={USERNAME_MAX}
            autoCapitalize="none"
            autoCorrect="off"
            spellCheck={false}
            disabled={busy}
            onChange={(e) => {
              setHandle(e.target.value.toLowerCase());
              setServerError(null);
            }}
          />
        </div>
        <p className="mt-1.5 text-xs text-(--text-secondary)">
          {`What people type to mention ${person ? "them" : "it"}. Old messages show the new username.`}
          {agent.username && agent.username !== agent.agent_id
            ? ` ID stays ${agent.agent_id}.`
            : ""}
        </p>
      </div>
      {changed && problem !== null && (
        <p role="alert" className="text-xs text-(--danger)">
          {problem}
        </p>
      )}
      {serverError !== null && (
        <p role="alert" className="text-xs text-(--danger)">
          {serverError}
        </p>
      )}
    </FormDialog>
  );
}
