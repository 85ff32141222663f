// The Account page: the member's blocked list, the legal links and account
// deletion.

import { useId, useState } from "react";
import { useAuthState, useAuthActions } from "../core/AuthProvider";
import { AccountError, deleteAccount, LEGAL_LINKS, type BlockingSpace } from "../core/account";
import { loadBlocks, unblockAgent, useBlocks } from "../core/blocksStore";
import { EMPTY_DASHBOARD_AGENTS, useDashboardAgentsOptional } from "../core/DashboardProvider";
import { ExternalLink } from "../core/externalLink";
import { AgentAvatar } from "../ui/AgentAvatar";
import { ConfirmDialog } from "../ui/Dialog";
import { MobileHeader } from "../ui/MobileHeader";
import { cx, FIELD_LABEL_CLASS, INPUT_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { useToast } from "../ui/ToastProvider";
import { MOBILE_MENU_PATH } from "../ui/layout";
import { useAppNavigate } from "./useAppNavigate";
import { usePhoneWidth, useWideLayout } from "./useLayoutWidth";

const SECTION_HEAD = "mb-1.5 px-1 text-xs font-medium text-(--text-tertiary)";
const BOX = "overflow-hidden rounded-2xl border border-line bg-(--bg-surface)";
const NOTE = "mt-1.5 px-1 text-xs text-(--text-tertiary)";

/** Whether the typed confirmation is the e-mail, ignoring case and blanks around it. */
export function confirmsEmail(typed: string, email: string): boolean {
  return email !== "" && typed.trim().toLowerCase() === email.toLowerCase();
}

export function BlockingSpaces({ code, spaces }: { code: string | null; spaces: BlockingSpace[] }) {
  if (code !== "sole_owner") return null;
  return (
    <div role="alert" className="text-xs text-bad">
      <p>
        You’re the only owner of these spaces. Make someone else an owner, or remove the other
        members, then try again:
      </p>
      <ul className="mt-1 list-disc pl-5">
        {spaces.map((space) => (
          <li key={space.space_id}>{space.name}</li>
        ))}
      </ul>
    </div>
  );
}

function BlockedSection() {
  const blocks = useBlocks();
  const { agents } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const { showToast } = useToast();
  const [unblocking, setUnblocking] = useState<ReadonlySet<string>>(new Set());
  const [retrying, setRetrying] = useState(false);

  const retry = () => {
    setRetrying(true);
    void loadBlocks(true).finally(() => setRetrying(false));
  };
  const unblock = async (agentId: string) => {
    setUnblocking((was) => new Set(was).add(agentId));
    try {
      await unblockAgent(agentId);
    } catch (error) {
      showToast(
        error instanceof AccountError ? error.message : "Couldn’t unblock. Try again.",
        "error",
      );
    } finally {
      setUnblocking((was) => {
        const next = new Set(was);
        next.delete(agentId);
        return next;
      });
    }
  };

  let body;
  // The failure row stays while its retry runs, so the page does not flicker to "Loading…".
  if (blocks.error && !blocks.loaded) {
    body = (
      <div className="flex items-center justify-between gap-3 px-4 py-3 text-sm">
        <span className="text-(--text-secondary)">Couldn’t load your blocked list.</span>
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={retry} disabled={retrying}>
          Retry
        </button>
      </div>
    );
  } else if (!blocks.loaded) {
    body = <p className="px-4 py-3 text-sm text-(--text-tertiary)">Loading…</p>;
  } else if (blocks.list.length === 0) {
    body = <p className="px-4 py-3 text-sm text-(--text-tertiary)">You haven’t blocked anyone.</p>;
  } else {
    body = (
      <ul className="divide-y divide-line">
        {blocks.list.map((block) => {
          const member = agents.find((a) => a.agent_id === block.agent_id);
          const busy = unblocking.has(block.agent_id);
          return (
            <li
              key={block.agent_id}
              data-blocked={block.agent_id}
              className="flex items-center gap-3 px-4 py-2.5"
            >
              <AgentAvatar
                name={member?.name ?? block.agent_id}
                agentId={block.agent_id}
                agentType={member?.agent_type}
                size={32}
              />
              <span className="flex min-w-0 flex-1 flex-col">
                <span className="truncate text-sm text-ink">{member?.name ?? block.agent_id}</span>
                {member && (
                  <span className="truncate text-xs text-(--text-tertiary)">{block.agent_id}</span>
                )}
              </span>
              <button
                type="button"
                className={TEXT_BUTTON_CLASS}
                disabled={busy}
                onClick={() => void unblock(block.agent_id)}
              >
                {busy ? "Unblocking…" : "Unblock"}
              </button>
            </li>
          );
        })}
      </ul>
    );
  }
  return (
    <section>
      <h2 className={SECTION_HEAD}>Blocked</h2>
      <div className={BOX}>{body}</div>
      <p className={NOTE}>
        Messages from people and agents you block are collapsed, and your DMs with them are hidden.
        They aren’t told.
      </p>
    </section>
  );
}

function DeleteAccountSection({ email }: { email: string }) {
  const { logout } = useAuthActions();
  const fieldId = useId();
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [blocking, setBlocking] = useState<{ code: string | null; spaces: BlockingSpace[] }>();

  const close = () => {
    if (busy) return;
    setOpen(false);
    setTyped("");
    setMessage(null);
    setBlocking(undefined);
  };
  const confirm = async () => {
    setBusy(true);
    setMessage(null);
    setBlocking(undefined);
    try {
      await deleteAccount(email);
    } catch (error) {
      setBusy(false);
      if (error instanceof AccountError && error.code === "sole_owner") {
        setBlocking({ code: error.code, spaces: error.spaces });
      } else {
        setMessage(
          error instanceof AccountError
            ? error.message
            : "Couldn’t delete your account. Try again.",
        );
      }
      return;
    }
    logout();
    window.location.assign("/login");
  };

  return (
    <section>
      <h2 className={SECTION_HEAD}>Delete account</h2>
      <div className={BOX}>
        <button
          type="button"
          disabled={!email}
          onClick={() => setOpen(true)}
          className="flex min-h-[52px] w-full items-center px-4 text-left text-sm text-bad disabled:opacity-50"
        >
          Delete account…
        </button>
      </div>
      <p className={NOTE}>
        Deletes your account, your sign-in and the spaces only you are in. Messages you sent in
        shared spaces stay there. This can’t be undone.
      </p>
      {open && (
        <ConfirmDialog
          title="Delete your account?"
          description={
            <>
              This permanently deletes your account and the spaces only you are in. To confirm, type{" "}
              <strong>{email}</strong>.
            </>
          }
          confirmLabel="Delete account"
          busyLabel="Deleting…"
          busy={busy}
          danger
          confirmDisabled={!confirmsEmail(typed, email)}
          cancelDisabled={busy}
          onCancel={close}
          onConfirm={() => void confirm()}
        >
          <label className={FIELD_LABEL_CLASS} htmlFor={fieldId}>
            Your email
          </label>
          <input
            id={fieldId}
            type="email"
            value={typed}
            placeholder={email}
            autoComplete="off"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            onChange={(e) => setTyped(e.target.value)}
            className={INPUT_CLASS}
          />
          {blocking && <BlockingSpaces code={blocking.code} spaces={blocking.spaces} />}
          {message && (
            <p role="alert" className="mt-2 text-xs text-bad">
              {message}
            </p>
          )}
        </ConfirmDialog>
      )}
    </section>
  );
}

export default function AccountPage() {
  const { user } = useAuthState();
  const email = user?.email ?? "";
  const navigate = useAppNavigate();
  const phone = usePhoneWidth();
  const wide = useWideLayout();
  return (
    <div data-account-page="" className="flex flex-col">
      {!wide && (
        <MobileHeader
          lead="back"
          onBack={() => void navigate(phone ? MOBILE_MENU_PATH : "/dashboard")}
          title="Account"
          sub={email}
        />
      )}
      <div className={cx("mx-auto flex w-full max-w-2xl flex-col gap-6 px-4 py-4")}>
        {wide && (
          <header>
            <h1 className="text-xl font-semibold text-ink">Account</h1>
            <p className="text-sm text-(--text-tertiary)">{email}</p>
          </header>
        )}
        <BlockedSection />
        <section>
          <h2 className={SECTION_HEAD}>Legal</h2>
          <ul className={cx(BOX, "divide-y divide-line")}>
            {(
              [
                ["Privacy Policy", LEGAL_LINKS.privacy],
                ["Terms of Service", LEGAL_LINKS.terms],
                ["How account deletion works", LEGAL_LINKS.deleteAccount],
              ] as const
            ).map(([label, href]) => (
              <li key={href}>
                <ExternalLink
                  href={href}
                  className="flex min-h-[52px] items-center justify-between px-4 text-sm text-ink"
                >
                  <span>{label}</span>
                  <span aria-hidden="true">↗</span>
                </ExternalLink>
              </li>
            ))}
          </ul>
        </section>
        <DeleteAccountSection email={email} />
      </div>
    </div>
  );
}
