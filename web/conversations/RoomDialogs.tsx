// The room's dialogs: edit, archive, delete and remove a member, each
// driven by the controller's `dialogs` group.

import { useState } from "react";
import { ConfirmDialog, FormDialog } from "../ui/Dialog";
import { FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { taskOrChannel } from "./roomRules";
import type { RoomController } from "./useRoomController";

function EditRoomDialog({ c }: { c: RoomController }) {
  const { dialogs } = c;
  const word = taskOrChannel(c.identity.kind?.type);
  const [name, setName] = useState(c.identity.detailsName || c.identity.roomName);
  const initialDescription = c.identity.kind?.description;
  const [description, setDescription] = useState(
    typeof initialDescription === "string" ? initialDescription : "",
  );
  return (
    <FormDialog
      title={`Edit ${word}`}
      submitLabel="Save changes"
      busyLabel="Saving..."
      busy={dialogs.busy}
      submitDisabled={name.trim() === ""}
      onCancel={dialogs.edit.hide}
      onSubmit={() => void dialogs.edit.save(name, description)}
    >
      <label>
        <span className={FIELD_LABEL_CLASS}>Name</span>
        <input
          className={INPUT_CLASS}
          value={name}
          maxLength={64}
          required
          autoFocus
          placeholder={word === "task" ? "Task name" : "Channel name"}
          onChange={(e) => setName(e.target.value)}
        />
      </label>
      <label>
        <span className={FIELD_LABEL_CLASS}>Description</span>
        <textarea
          className={INPUT_CLASS}
          rows={3}
          maxLength={500}
          value={description}
          placeholder="Add a description..."
          onChange={(e) => setDescription(e.target.value)}
        />
      </label>
    </FormDialog>
  );
}

export function RoomDialogs({ c }: { c: RoomController }) {
  const { dialogs } = c;
  const word = taskOrChannel(c.identity.kind?.type);
  const name = c.identity.roomName;
  return (
    <>
      {dialogs.edit.open && <EditRoomDialog c={c} />}
      {dialogs.archive.open && (
        <ConfirmDialog
          title={`Archive ${word} "${name}"?`}
          description="Nobody can post in it any more, and it leaves everyone's sidebar. Its messages are kept. Archiving can't be undone yet."
          confirmLabel="Archive"
          busyLabel="Archiving..."
          busy={dialogs.busy}
          cancelDisabled={dialogs.busy}
          onCancel={dialogs.archive.hide}
          onConfirm={() => void dialogs.archive.confirm()}
        >
          {dialogs.archive.error ? (
            <p role="alert" className="text-xs text-bad">
              {dialogs.archive.error}
            </p>
          ) : undefined}
        </ConfirmDialog>
      )}
      {dialogs.remove.open && (
        <ConfirmDialog
          title={`Delete ${word} "${name}"?`}
          description={`This will permanently delete this ${word} and all its messages. This action cannot be undone.`}
          confirmLabel="Delete"
          busyLabel="Deleting..."
          danger
          busy={dialogs.busy}
          cancelDisabled={dialogs.busy}
          onCancel={dialogs.remove.hide}
          onConfirm={() => void dialogs.remove.confirm()}
        />
      )}
      {dialogs.kick.target && (
        <ConfirmDialog
          title={`Remove ${dialogs.kick.target.name} from this room?`}
          description="They will no longer be able to see or send messages in this room."
          confirmLabel="Remove"
          busyLabel="Removing..."
          danger
          busy={dialogs.busy}
          cancelDisabled={dialogs.busy}
          onCancel={dialogs.kick.hide}
          onConfirm={() => void dialogs.kick.confirm()}
        />
      )}
    </>
  );
}
