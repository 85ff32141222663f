// The WhatsApp section: the space's connected numbers, the connect and edit
// dialogs and the Meta set-up panel. Each load has a sequence number and only
// the latest answer counts; every change reads the list again. The verify
// token just sent lives only in the open set-up panel's state.

import { useCallback, useEffect, useRef, useState } from "react";
import { logger } from "../core/logger";
import { ConfirmDialog } from "../ui/Dialog";
import { cx, SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { DASHED_CARD_CLASS, SettingsSection } from "../agents/SettingsSection";
import { PHONE_ICON } from "../agents/sectionIcons";
import { MetaSetupPanel } from "./MetaSetupPanel";
import { useConnectionAction } from "./useConnectionAction";
import { waAccountsApi, type WhatsAppAccount } from "./waAccountsApi";
import { offeredMembers, type WaMember } from "./waNumberRules";
import { WaApiError } from "./waRequest";
import { WhatsAppAccountCard } from "./WhatsAppAccountCard";
import { ConnectNumberDialog, EditNumberDialog } from "./WhatsAppNumberDialogs";

export interface WhatsAppNumbersCardProps {
  /** The space's members, with their type and whether they were revoked. */
  agents: readonly WaMember[];
  onUnavailable?: () => void;
}

type Dialog = { kind: "connect" } | { kind: "edit"; account: WhatsAppAccount } | null;

interface Setup {
  account: WhatsAppAccount;
  verifyToken: string;
  rotated: boolean;
}

export function WhatsAppNumbersCard({ agents, onUnavailable }: WhatsAppNumbersCardProps) {
  const run = useConnectionAction();
  const [accounts, setAccounts] = useState<WhatsAppAccount[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [unavailable, setUnavailable] = useState(false);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [removing, setRemoving] = useState<WhatsAppAccount | null>(null);
  const [setup, setSetup] = useState<Setup | null>(null);
  const [busy, setBusy] = useState(false);
  const unavailableRef = useRef(onUnavailable);
  unavailableRef.current = onUnavailable;
  const sequence = useRef(0);

  const load = useCallback(async () => {
    const mine = ++sequence.current;
    try {
      const list = await waAccountsApi.list();
      if (mine !== sequence.current) return;
      setAccounts(list);
      setError(null);
    } catch (e) {
      if (mine !== sequence.current) return;
      if (e instanceof WaApiError && e.status === 404) {
        setUnavailable(true);
        unavailableRef.current?.();
        return;
      }
      logger.warn(
        "whatsapp",
        "account list failed",
        e instanceof WaApiError ? e.status : "network",
      );
      setError(e instanceof Error && e.message ? e.message : "Failed to load WhatsApp numbers");
    }
  }, []);

  useEffect(() => {
    void load();
    return () => {
      sequence.current += 1;
    };
  }, [load]);

  if (unavailable) {
    return onUnavailable ? null : (
      <SettingsSection title="WhatsApp" icon={PHONE_ICON}>
        <p className={DASHED_CARD_CLASS}>WhatsApp is not available on this server yet.</p>
      </SettingsSection>
    );
  }

  const offered = offeredMembers(agents, accounts ?? []);

  /** One write; the failure, when there is one, is handed to `onFailure` after its toast. */
  const write = async <T,>(
    request: () => Promise<T>,
    success: string,
    onFailure?: (e: unknown) => void,
  ) => {
    let failure: unknown;
    setBusy(true);
    try {
      const result = await run(async () => {
        try {
          return await request();
        } catch (e) {
          failure = e;
          throw e;
        }
      }, success);
      if (failure !== undefined) onFailure?.(failure);
      return result;
    } finally {
      setBusy(false);
    }
  };

  const connectButton = (
    <button
      type="button"
      className={SECONDARY_BUTTON_CLASS}
      onClick={() => setDialog({ kind: "connect" })}
    >
      Connect number
    </button>
  );

  return (
    <SettingsSection
      title="WhatsApp"
      icon={PHONE_ICON}
      count={accounts?.length}
      action={accounts !== null && error === null ? connectButton : undefined}
    >
      {error && (
        <div className="flex items-center gap-3">
          <p className="text-[13px] text-bad">{error}</p>
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => void load()}>
            Retry
          </button>
        </div>
      )}
      {setup && (
        <MetaSetupPanel
          account={setup.account}
          verifyToken={setup.verifyToken}
          rotated={setup.rotated}
          onDone={() => setSetup(null)}
        />
      )}
      {accounts !== null && accounts.length === 0 && (
        <div className={cx(DASHED_CARD_CLASS, "flex flex-col gap-2")}>
          <p>
            Let customers chat with an agent on WhatsApp. Each customer gets a private room the CS
            agent answers and your staff can join.
          </p>
          <h4 className="font-semibold text-ink">You need from Meta</h4>
          <ul className="list-disc pl-5">
            <li>Phone number ID, from WhatsApp → API setup</li>
            <li>A permanent system user access token</li>
            <li>The app secret, from App settings → Basic</li>
          </ul>
          <div>{connectButton}</div>
        </div>
      )}
      {accounts !== null && accounts.length > 0 && (
        <ul className="flex flex-col gap-3" aria-label="WhatsApp numbers">
          {accounts.map((account) => (
            <WhatsAppAccountCard
              key={account.id}
              account={account}
              members={agents}
              busy={busy}
              onEdit={() => setDialog({ kind: "edit", account })}
              onRemove={() => setRemoving(account)}
            />
          ))}
        </ul>
      )}
      {dialog?.kind === "connect" && (
        <ConnectNumberDialog
          offered={offered}
          members={agents}
          busy={busy}
          onCancel={() => setDialog(null)}
          onSubmit={async (body) => {
            const account = await write(
              () => waAccountsApi.create(body),
              "WhatsApp number connected",
            );
            if (!account) return;
            setDialog(null);
            setSetup({ account, verifyToken: body.verify_token, rotated: false });
            await load();
          }}
        />
      )}
      {dialog?.kind === "edit" && (
        <EditNumberDialog
          account={dialog.account}
          offered={offered}
          members={agents}
          busy={busy}
          onCancel={() => setDialog(null)}
          onSubmit={async (changes) => {
            const account = await write(
              () => waAccountsApi.update(dialog.account.id, changes),
              "WhatsApp number saved",
              (e) => {
                // The number changed or went meanwhile: start again from the list.
                if (e instanceof WaApiError && (e.status === 409 || e.status === 404)) {
                  setDialog(null);
                  void load();
                }
              },
            );
            if (!account) return;
            setDialog(null);
            if (changes.verify_token !== undefined) {
              setSetup({ account, verifyToken: changes.verify_token, rotated: true });
            }
            await load();
          }}
        />
      )}
      {removing && (
        <ConfirmDialog
          title={`Remove ${removing.waba_phone_id}?`}
          description="Replies stop going out and customers' new messages stop reaching ovela. Existing chats stay readable, and you can connect the number again later."
          confirmLabel="Remove"
          busyLabel="Removing…"
          busy={busy}
          danger
          onCancel={() => setRemoving(null)}
          onConfirm={async () => {
            const done = await write(
              () => waAccountsApi.remove(removing.id).then(() => true),
              "WhatsApp number removed",
            );
            if (!done) return;
            setRemoving(null);
            setSetup((open) => (open?.account.id === removing.id ? null : open));
            await load();
          }}
        />
      )}
    </SettingsSection>
  );
}
