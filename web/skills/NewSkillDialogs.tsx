// The frame's New skill and New skill set dialogs. Each lives only while
// open; both share the frame's busy flag, which every submit clears.

import { useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { FormDialog } from "../ui/Dialog";
import { FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { createSkillRoom } from "./skillApi";
import { newSkillFields } from "./skillEditorRules";
import { createSkillSet } from "./skillSetApi";
import { skillSetIdOf } from "./skillSetRules";

const TAG = "dashboard-layout";

/** Runs a submit under the frame's busy flag, only with a space; failures are logged. */
function useBusySubmit(setBusy: (busy: boolean) => void) {
  const { space } = useAuthState();
  return async (failure: string, work: (space: string) => Promise<void>) => {
    if (!space) return;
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

/** The name and description fields both dialogs open with. */
function NameFields({
  name,
  setName,
  description,
  setDescription,
  placeholders,
  limits,
}: {
  name: string;
  setName: (text: string) => void;
  description: string;
  setDescription: (text: string) => void;
  placeholders: [string, string];
  limits?: [number, number];
}) {
  return (
    <>
      <label>
        <span className={FIELD_LABEL_CLASS}>Name</span>
        <input
          className={INPUT_CLASS}
          value={name}
          onChange={(e) => setName(e.target.value)}
          placeholder={placeholders[0]}
          maxLength={limits?.[0]}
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
          placeholder={placeholders[1]}
          maxLength={limits?.[1]}
        />
      </label>
    </>
  );
}

export interface NewSkillDialogProps {
  busy: boolean;
  setBusy: (busy: boolean) => void;
  onClose: () => void;
  refresh: () => Promise<void>;
}

export function NewSkillDialog({ busy, setBusy, onClose, refresh }: NewSkillDialogProps) {
  const run = useBusySubmit(setBusy);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [triggers, setTriggers] = useState("");

  const submit = () =>
    name.trim() !== "" &&
    run("Create skill failed", async (space) => {
      await createSkillRoom(space, newSkillFields(name, description, triggers));
      setName("");
      setDescription("");
      setTriggers("");
      onClose();
      void refresh();
    });

  return (
    <FormDialog
      title="New skill"
      submitLabel="Create skill"
      busyLabel="Creating..."
      busy={busy}
      submitDisabled={name.trim() === ""}
      onCancel={onClose}
      onSubmit={() => void submit()}
    >
      <NameFields
        name={name}
        setName={setName}
        description={description}
        setDescription={setDescription}
        placeholders={["e.g. code-review", "What does this skill do?"]}
      />
      <label>
        <span className={FIELD_LABEL_CLASS}>Trigger patterns (one per line)</span>
        <textarea
          className={INPUT_CLASS}
          rows={3}
          value={triggers}
          onChange={(e) => setTriggers(e.target.value)}
          placeholder={"review this PR\ncheck my code"}
        />
        <span className="mt-1 block text-xs text-(--text-tertiary)">
          Phrases that activate this skill. Leave empty for manual invocation only.
        </span>
      </label>
    </FormDialog>
  );
}

export interface NewSkillSetDialogProps {
  busy: boolean;
  setBusy: (busy: boolean) => void;
  onClose: () => void;
  refreshRooms: () => Promise<void>;
  openSet: (id: string) => void;
}

export function NewSkillSetDialog({
  busy,
  setBusy,
  onClose,
  refreshRooms,
  openSet,
}: NewSkillSetDialogProps) {
  const run = useBusySubmit(setBusy);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");

  const submit = () =>
    name.trim() !== "" &&
    run("Create skill set failed", async (space) => {
      const body: Record<string, unknown> = { name: name.trim(), status: "draft", skills: [] };
      if (description.trim() !== "") body.description = description.trim();
      const id = skillSetIdOf(await createSkillSet(space, body));
      setName("");
      setDescription("");
      onClose();
      await refreshRooms();
      if (id !== null) openSet(id);
    });

  return (
    <FormDialog
      title="New skill set"
      submitLabel="Create skill set"
      busyLabel="Creating..."
      busy={busy}
      submitDisabled={name.trim() === ""}
      onCancel={onClose}
      onSubmit={() => void submit()}
    >
      <NameFields
        name={name}
        setName={setName}
        description={description}
        setDescription={setDescription}
        placeholders={["e.g. Tier 1 support", "What agents bound to this set must do"]}
        limits={[128, 500]}
      />
      <p className="text-xs text-(--text-tertiary)">
        Starts as a draft. Add skills and attach agents in the editor.
      </p>
    </FormDialog>
  );
}
