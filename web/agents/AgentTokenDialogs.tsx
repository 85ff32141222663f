// The two confirmations of the token actions: regenerate and delete.

import { ConfirmDialog } from "../ui/Dialog";
import type { AgentTokenActions } from "./useAgentTokenActions";

export interface AgentTokenDialogsProps {
  actions: AgentTokenActions;
  busy: boolean;
}

export function AgentTokenDialogs({ actions, busy }: AgentTokenDialogsProps) {
  const { regenerateTarget, deleteTarget } = actions;
  return (
    <>
      {regenerateTarget && (
        <ConfirmDialog
          title={`Regenerate token for ${regenerateTarget.name}?`}
          description="The old token will stop working immediately. Make sure to update any integrations using this token."
          confirmLabel="Regenerate"
          busyLabel="Regenerating..."
          busy={busy}
          cancelDisabled={busy}
          onCancel={actions.cancelRegenerate}
          onConfirm={() => void actions.handleRegenerate()}
        />
      )}
      {deleteTarget && (
        <ConfirmDialog
          title={`Delete ${deleteTarget.name}?`}
          description={
            <>
              This permanently removes the agent and all its data. Type{" "}
              <span className="font-mono text-(--danger)">{deleteTarget.agent_id}</span> to confirm.
            </>
          }
          danger
          confirmLabel="Delete permanently"
          busyLabel="Deleting..."
          busy={busy}
          confirmDisabled={actions.deleteConfirm !== deleteTarget.agent_id}
          cancelDisabled={busy}
          onCancel={actions.cancelDelete}
          onConfirm={() => void actions.handleDelete()}
        >
          <input
            type="text"
            className="w-full rounded-md border border-(--border) bg-transparent px-3 py-2 text-[13px]"
            placeholder="Type agent ID to confirm"
            aria-label="Type agent ID to confirm"
            value={actions.deleteConfirm}
            onChange={(event) => actions.setDeleteConfirm(event.target.value)}
            autoFocus
          />
        </ConfirmDialog>
      )}
    </>
  );
}
