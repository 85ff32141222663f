// Asking for a password-reset mail. The answer is the same whether or not an
// account exists for the address, so the screen never tells them apart.

import { useState, type FormEvent } from "react";
import { Link, useSearchParams } from "react-router";
import { appFetchPublic } from "../core/appFetch";
import { BRAND_BUTTON_WIDE_CLASS, cx } from "../ui/styleClasses";
import {
  AuthColumn,
  AuthHeader,
  CARD_CLASS,
  ErrorBox,
  EmailField,
  LINK_CLASS,
  useAuthForm,
} from "./authParts";
import { JSON_HEADERS, pathWithQuery, readBody, textField } from "./authRules";

const FAILED = "Something went wrong";

export default function ForgotPasswordPage() {
  const [query] = useSearchParams();
  const [email, setEmail] = useState(() => query.get("email") ?? "");
  const [sentTo, setSentTo] = useState<string | null>(null);
  const { error, setError, busy, run } = useAuthForm();

  const send = async () => {
    let res: Response;
    try {
      res = await appFetchPublic("/api/auth/forgot-password", {
        method: "POST",
        headers: JSON_HEADERS,
        body: JSON.stringify({ email }),
      });
    } catch {
      setError(FAILED);
      return;
    }
    if (!res.ok) {
      setError(textField(await readBody(res), "error") ?? FAILED);
      return;
    }
    setSentTo(email);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(send, FAILED);
  };

  const address = sentTo ?? email;
  const backPath = address ? pathWithQuery("/login", { email: address }) : "/login";

  return (
    <AuthColumn>
      <AuthHeader title="Reset your password">
        {sentTo === null ? "We'll email you a link to choose a new one" : "Check your email"}
      </AuthHeader>
      {sentTo === null ? (
        <form className={cx(CARD_CLASS, "flex flex-col gap-4")} onSubmit={submit}>
          {error ? <ErrorBox text={error} /> : null}
          <EmailField value={email} onChange={(e) => setEmail(e.target.value)} />
          <button type="submit" className={BRAND_BUTTON_WIDE_CLASS} disabled={busy}>
            {busy ? "Sending..." : "Send reset link"}
          </button>
        </form>
      ) : (
        <div className={CARD_CLASS}>
          <p className="text-sm text-ink-2">
            If an account exists for <span className="font-medium text-ink">{sentTo}</span>, we sent
            it a link to reset the password. Open it, choose a new password, then sign in here. The
            link expires in an hour.
          </p>
        </div>
      )}
      <p className="text-center text-sm text-ink-2">
        <Link to={backPath} className={LINK_CLASS}>
          Back to sign in
        </Link>
      </p>
    </AuthColumn>
  );
}
