// The banner that tells the member how the space's automatically created agent
// is doing: waiting for the e-mail confirmation, being set up, waiting for an
// owner or admin, or failed.

import { useCallback, useEffect, useRef, useState } from "react";
import { appFetchPublic } from "../core/appFetch";
import { useAuthStateOptional } from "../core/AuthProvider";
import { managedApi } from "../agents/managedApi";
import { Icon } from "../ui/Icon";
import { cx, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import {
  autoAgentState,
  errorSentence,
  isAutoAgentDismissed,
  OVERVIEW_REFRESH_MS,
  PENDING_POLL_LIMIT_MS,
  PENDING_POLL_MS,
  readAutoAgentDismissals,
  RETRY_NOTE_MS,
  writeAutoAgentDismissal,
  type AutoAgentOverview,
} from "./autoAgentRules";

export type OverviewLoader = () => Promise<AutoAgentOverview | null>;

/** The shared managed overview, or null when it cannot be had. */
export const loadManagedOverview: OverviewLoader = async () => {
  try {
    return await managedApi.overview();
  } catch {
    return null;
  }
};

async function resendVerification(email: string): Promise<boolean> {
  try {
    const res = await appFetchPublic("/api/auth/resend-verification", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email }),
    });
    return res.ok;
  } catch {
    return false;
  }
}

type ResendState = "idle" | "sending" | "sent" | "error";

export function AutoAgentBanner() {
  const session = useAuthStateOptional();
  return (
    <AutoAgentNotice
      space={session?.space ?? null}
      email={session?.user?.email ?? null}
      loadOverview={loadManagedOverview}
    />
  );
}

export function AutoAgentNotice({
  space,
  email,
  loadOverview,
}: {
  space: string | null;
  email: string | null;
  loadOverview: OverviewLoader;
}) {
  const [overview, setOverview] = useState<AutoAgentOverview | null>(null);
  const [resend, setResend] = useState<ResendState>("idle");
  const [retrying, setRetrying] = useState(false);
  const [retryNote, setRetryNote] = useState(false);
  const [dismissals, setDismissals] = useState(readAutoAgentDismissals);
  const spaceRef = useRef(space);
  spaceRef.current = space;

  /** Fetches the overview for the current space; answers null when it changed meanwhile. */
  const refresh = useCallback(async () => {
    const started = spaceRef.current;
    const next = await loadOverview();
    if (spaceRef.current !== started) return null;
    setOverview(next);
    return next;
  }, [loadOverview]);

  useEffect(() => {
    setOverview(null);
    setResend("idle");
    setRetryNote(false);
    if (!space) return;
    void refresh();
    const interval = setInterval(() => void refresh(), OVERVIEW_REFRESH_MS);
    const onFocus = () => void refresh();
    window.addEventListener("focus", onFocus);
    return () => {
      clearInterval(interval);
      window.removeEventListener("focus", onFocus);
    };
  }, [space, refresh]);

  const state = autoAgentState(overview);
  const pending = state === "pending";

  useEffect(() => {
    if (!pending) return;
    const poll = setInterval(() => void refresh(), PENDING_POLL_MS);
    const limit = setTimeout(() => clearInterval(poll), PENDING_POLL_LIMIT_MS);
    return () => {
      clearInterval(poll);
      clearTimeout(limit);
    };
  }, [pending, space, refresh]);

  useEffect(() => {
    if (!retryNote) return;
    const timer = setTimeout(() => setRetryNote(false), RETRY_NOTE_MS);
    return () => clearTimeout(timer);
  }, [retryNote]);

  if (!space || !state) return null;
  if (state !== "pending" && isAutoAgentDismissed(dismissals, space, state, Date.now())) {
    return null;
  }

  const sendAgain = async () => {
    if (!email) return;
    setResend("sending");
    const ok = await resendVerification(email);
    if (spaceRef.current === space) setResend(ok ? "sent" : "error");
  };
  const tryAgain = async () => {
    setRetrying(true);
    const next = await refresh();
    setRetrying(false);
    if (next?.auto_agent?.status === "failed") setRetryNote(true);
  };
  const dismiss = () => setDismissals(writeAutoAgentDismissal(space, state, Date.now()));

  return (
    <div
      role="status"
      data-banner="auto-agent"
      className={cx(
        "sticky top-0 z-10 flex flex-wrap items-center gap-x-3 gap-y-1 border-b px-4 py-2 text-sm text-ink",
        state === "failed" ? "border-warn bg-warn-wash" : "border-(--accent) bg-(--accent-wash)",
      )}
    >
      <Icon
        name={state === "failed" ? "warning" : state === "email" ? "mail" : "clock"}
        className={cx("shrink-0", state === "failed" ? "text-warn" : "text-(--accent)")}
      />
      <span className="min-w-0 flex-1">
        {state === "email" && (
          <>
            <strong>Confirm your email to get this workspace&apos;s agent.</strong>{" "}
            {email && `We sent a link to ${email}. `}
            {resend === "sent" ? (
              "Sent again, check your inbox."
            ) : (
              <button
                type="button"
                className={TEXT_BUTTON_CLASS}
                disabled={resend === "sending" || !email}
                onClick={() => void sendAgain()}
              >
                {resend === "sending" ? "Sending…" : "Send it again"}
              </button>
            )}
            {resend === "error" && " Couldn't send it, try again in a minute."}
          </>
        )}
        {state === "pending" && (
          <>
            <strong>Setting up this workspace&apos;s agent.</strong>
            {" It joins #general in a minute or so."}
          </>
        )}
        {state === "waiting" && (
          <>
            <strong>This workspace&apos;s agent isn&apos;t set up yet.</strong>
            {" It's made the next time an owner or admin opens ovela, then joins #general."}
          </>
        )}
        {state === "failed" && (
          <>
            <strong>Couldn&apos;t set up this workspace&apos;s agent.</strong>{" "}
            {errorSentence(overview?.auto_agent?.error)}
            {retryNote ? (
              "Tried again just now; the next try can start in about a minute."
            ) : (
              <button
                type="button"
                className={TEXT_BUTTON_CLASS}
                disabled={retrying}
                onClick={() => void tryAgain()}
              >
                {retrying ? "Trying…" : "Try again"}
              </button>
            )}
          </>
        )}
      </span>
      {state !== "pending" && (
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={dismiss}>
          Dismiss
        </button>
      )}
    </div>
  );
}
