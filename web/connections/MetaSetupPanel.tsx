// What to paste into Meta's webhook settings after a number is connected or
// its verify token changed. The token lives only in this panel's props: it
// is shown once and gone with "Done".

import { BRAND_BUTTON_CLASS, cx } from "../ui/styleClasses";
import { CARD_CLASS } from "../agents/SettingsSection";
import { CopyField } from "./CopyField";
import type { WhatsAppAccount } from "./waAccountsApi";
import { META_WEBHOOK_STEPS } from "./waNumberRules";

export interface MetaSetupPanelProps {
  account: WhatsAppAccount;
  verifyToken: string;
  /** After a token change rather than a new connection. */
  rotated: boolean;
  onDone: () => void;
}

export function MetaSetupPanel({ account, verifyToken, rotated, onDone }: MetaSetupPanelProps) {
  return (
    <section
      aria-label="Set up in Meta"
      className={cx(CARD_CLASS, "mb-3 flex flex-col gap-3 p-4 text-[13px]")}
    >
      <h4 className="text-[14px] font-semibold text-ink">Set up in Meta</h4>
      <p>
        <code className="font-mono">{account.waba_phone_id}</code>
        {rotated
          ? " has a new verify token. Paste it in Meta's webhook settings and verify again."
          : " is connected. Point Meta's webhook here to start getting messages."}
      </p>
      <p className="text-warn">Copy the verify token now: it is not shown again.</p>
      <CopyField label="Callback URL" value={account.webhook_url} copyLabel="Copy" />
      <CopyField label="Verify token" value={verifyToken} copyLabel="Copy" />
      <ol className="list-decimal pl-5">
        {META_WEBHOOK_STEPS.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
      <div>
        <button type="button" className={BRAND_BUTTON_CLASS} onClick={onDone}>
          Done
        </button>
      </div>
    </section>
  );
}
