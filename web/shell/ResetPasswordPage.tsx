// Choosing a new password from the mailed link: the link's token is checked
// first; a check that cannot reach the server offers another try instead of
// calling the link invalid.

import { useEffect, useState, type FormEvent } from "react";
import { Link, useSearchParams } from "react-router";
import { appFetchPublic } from "../core/appFetch";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { BRAND_BUTTON_WIDE_CLASS, cx, SECONDARY_BUTTON_WIDE_CLASS } from "../ui/styleClasses";
import {
  AuthColumn,
  AuthHeader,
  CARD_CLASS,
  ErrorBox,
  Field,
  LINK_CLASS,
  useAuthForm,
} from "./authParts";
import { JSON_HEADERS, MIN_PASSWORD, pathWithQuery, readBody, textField } from "./authRules";

export type ResetLinkState = "checking" | "valid" | "invalid" | "unchecked";

/** The link's state: invalid at once without a token, else what the server says of it. */
function useResetLink(token: string): [ResetLinkState, (next: ResetLinkState) => void, () => void] {
  const [state, setState] = useState<ResetLinkState>(token ? "checking" : "invalid");
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (!token) {
      setState("invalid");
      return;
    }
    let current = true;
    setState("checking");
    void (async () => {
      try {
        const res = await appFetchPublic(pathWithQuery("/api/auth/reset-password", { token }));
        const body: unknown = JSON.parse(await res.text());
        if (!current) return;
        const valid =
          body !== null && typeof body === "object" && (body as { valid?: unknown }).valid;
        setState(valid === true ? "valid" : "invalid");
      } catch {
        if (current) setState("unchecked");
      }
    })();
    return () => {
      current = false;
    };
  }, [token, attempt]);
  return [state, setState, () => setAttempt((n) => n + 1)];
}

export default function ResetPasswordPage() {
  const [query] = useSearchParams();
  const token = query.get("token") ?? "";
  const navigate = useAppNavigate();
  const [link, setLink, checkAgain] = useResetLink(token);
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const { error, setError, busy, run } = useAuthForm();

  const save = async () => {
    if (password !== confirm) {
      setError("Passwords do not match");
      return;
    }
    let res: Response;
    try {
      res = await appFetchPublic("/api/auth/reset-password", {
        method: "POST",
        headers: JSON_HEADERS,
        body: JSON.stringify({ token, password }),
      });
    } catch {
      setError("Something went wrong");
      return;
    }
    const body = await readBody(res);
    if (!res.ok) {
      if (body.code === "invalid_token") setLink("invalid");
      else setError(textField(body, "error") ?? "Could not reset the password");
      return;
    }
    const email = textField(body, "email");
    navigate(pathWithQuery("/login", { notice: "password_reset", ...(email ? { email } : {}) }), {
      replace: true,
    });
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(save, "Something went wrong");
  };

  return (
    <AuthColumn>
      <AuthHeader title="Choose a new password" />
      {link === "valid" ? (
        <form className={cx(CARD_CLASS, "flex flex-col gap-4")} onSubmit={submit}>
          {error ? <ErrorBox text={error} /> : null}
          <Field
            label="New password"
            type="password"
            name="new-password"
            autoComplete="new-password"
            required
            minLength={MIN_PASSWORD}
            placeholder="••••••••"
            hint="Minimum 8 characters"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          <Field
            label="Confirm new password"
            type="password"
            name="confirm-password"
            autoComplete="new-password"
            required
            minLength={MIN_PASSWORD}
            placeholder="••••••••"
            value={confirm}
            onChange={(e) => setConfirm(e.target.value)}
          />
          <button type="submit" className={BRAND_BUTTON_WIDE_CLASS} disabled={busy}>
            {busy ? "Saving…" : "Set new password"}
          </button>
        </form>
      ) : (
        <div className={cx(CARD_CLASS, "flex flex-col gap-4")}>
          {link === "checking" ? (
            <div
              role="status"
              aria-label="Checking the link"
              className="h-10 animate-pulse rounded-lg bg-surface-2"
            />
          ) : link === "unchecked" ? (
            <>
              <p className="text-sm text-ink-2">
                We couldn't check this link just now. Check your connection and try again.
              </p>
              <button type="button" className={SECONDARY_BUTTON_WIDE_CLASS} onClick={checkAgain}>
                Try again
              </button>
            </>
          ) : (
            <>
              <p className="text-sm text-ink-2">
                This reset link is invalid, already used, or has expired.
              </p>
              <Link to="/forgot-password" className={BRAND_BUTTON_WIDE_CLASS}>
                Request a new link
              </Link>
            </>
          )}
        </div>
      )}
      <p className="text-center text-sm text-ink-2">
        <Link to="/login" className={LINK_CLASS}>
          Back to sign in
        </Link>
      </p>
    </AuthColumn>
  );
}
