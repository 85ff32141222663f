// One connected WhatsApp number: who answers it, its staff, the last reply
// that was not delivered and the webhook address Meta calls.

import { Chip } from "../ui/Chip";
import { formatAgo, parseTime } from "../ui/time";
import { cx, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { CARD_CLASS } from "../agents/SettingsSection";
import { CopyField } from "./CopyField";
import type { WhatsAppAccount } from "./waAccountsApi";
import { memberName } from "./waNumberRules";

export interface WhatsAppAccountCardProps {
  account: WhatsAppAccount;
  members: readonly { agent_id: string; name: string }[];
  busy: boolean;
  onEdit: () => void;
  onRemove: () => void;
}

const ago = (value: unknown) => {
  const at = parseTime(value);
  return at === undefined ? null : formatAgo(at);
};

export function WhatsAppAccountCard({
  account,
  members,
  busy,
  onEdit,
  onRemove,
}: WhatsAppAccountCardProps) {
  const updated = ago(account.updated_at);
  const failedAt = account.last_error ? ago(account.last_error.at) : null;
  return (
    <li
      data-wa-account={account.id}
      className={cx(CARD_CLASS, "flex flex-col gap-3 p-4 text-[13px]")}
    >
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="text-[12px] text-(--text-secondary)">Phone number ID</div>
          <code className="font-mono text-[14px] text-ink">{account.waba_phone_id}</code>
          <p className="text-(--text-secondary)">
            {`Answered by ${memberName(account.cs_agent_id, members)}`}
            {updated && ` · updated ${updated}`}
          </p>
        </div>
        <button type="button" className={TEXT_BUTTON_CLASS} disabled={busy} onClick={onEdit}>
          Edit
        </button>
        <button type="button" className={TEXT_BUTTON_CLASS} disabled={busy} onClick={onRemove}>
          Remove
        </button>
      </div>
      {account.last_error && (
        <p className="text-warn">
          {`Last reply not delivered${failedAt ? ` ${failedAt}` : ""}: ${account.last_error.message}`}
        </p>
      )}
      <div>
        <div className="mb-1 text-[12px] text-(--text-secondary)">Staff</div>
        {account.staff_ids.length === 0 ? (
          <p>No staff: only the CS agent sees new chats</p>
        ) : (
          <div className="flex flex-wrap gap-1.5">
            {account.staff_ids.map((id) => (
              <Chip key={id}>{memberName(id, members)}</Chip>
            ))}
          </div>
        )}
      </div>
      <CopyField label="Webhook URL" value={account.webhook_url} copyLabel="Copy" />
    </li>
  );
}
