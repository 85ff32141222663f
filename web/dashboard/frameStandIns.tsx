// Pieces of the frame that other areas provide, kept here until they land:
// the account menu with its two dialogs. Each stand-in keeps the name and the
// props of the piece it waits for, so swapping it for the real one is an
// import change.

import { Dialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";

// The account menu at the sidebar's foot and the dialogs it opens.

export interface AccountMenuSlotProps {
  displayName: string;
  email: string;
  appVersion?: string;
  onEditName?: () => void;
}

export function AccountMenuSlot({
  displayName,
  email,
  appVersion,
  onEditName,
}: AccountMenuSlotProps) {
  return (
    <div data-slot="account-menu" className="flex min-w-0 items-center gap-2 px-3 py-2 text-xs">
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="truncate font-semibold text-ink">{displayName}</span>
        <span className="truncate text-(--text-tertiary)">
          {email}
          {appVersion ? ` · v${appVersion}` : ""}
        </span>
      </span>
      {onEditName && (
        <button
          type="button"
          aria-label="Edit profile"
          onClick={onEditName}
          className="text-(--text-tertiary)"
        >
          <Icon name="edit" size={14} />
        </button>
      )}
    </div>
  );
}

export function NewDmDialog({ onClose }: { onClose: () => void }) {
  return (
    <Dialog
      title="New direct message"
      onClose={onClose}
      onBackdropClick={onClose}
      variant="surface"
    >
      <div data-slot="new-dm" />
    </Dialog>
  );
}

export function EditProfileDialog({ onClose }: { name: string; onClose: () => void }) {
  return (
    <Dialog title="Edit profile" onClose={onClose}>
      <div data-slot="edit-profile" />
    </Dialog>
  );
}
