// The sign-up screen: a new account, optionally accepting an invitation.

import { useMemo, useState, type FormEvent } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { appFetchPublic } from "../core/appFetch";
import { BRAND_BUTTON_WIDE_CLASS, cx } from "../ui/styleClasses";
import {
  AuthColumn,
  AuthHeader,
  CARD_CLASS,
  CheckEmailScreen,
  ErrorBox,
  EmailField,
  Field,
  GoogleSignInButton,
  LINK_CLASS,
  OrDivider,
  TermsNotice,
  useAuthForm,
  useGoogleWaiting,
} from "./authParts";
import {
  dropInviteToken,
  isLocalPath,
  JSON_HEADERS,
  MIN_PASSWORD,
  objectField,
  pathWithQuery,
  readBody,
  takeInviteToken,
  textField,
} from "./authRules";

export default function SignupPage() {
  const [query] = useSearchParams();
  const navigate = useNavigate();
  const inviteToken = useMemo(() => takeInviteToken(query), [query]);
  const givenEmail = query.get("email") ?? "";

  const [name, setName] = useState("");
  const [email, setEmail] = useState(givenEmail);
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const { error, setError, busy, checkEmail, setCheckEmail, run } = useAuthForm();
  const [googleWaiting, startGoogleWait] = useGoogleWaiting();

  const signUp = async () => {
    if (password !== confirm) {
      setError("Passwords do not match");
      return;
    }
    const res = await appFetchPublic("/api/auth/signup", {
      method: "POST",
      headers: JSON_HEADERS,
      body: JSON.stringify({ name, email, password, ...(inviteToken ? { inviteToken } : {}) }),
    });
    const body = await readBody(res);
    if (!res.ok) {
      // Only a path on this origin is followed; any other address counts as a plain failure.
      if (res.status === 409 && isLocalPath(body.redirect)) {
        void navigate(body.redirect);
        return;
      }
      setError(textField(body, "error") ?? "Signup failed");
      return;
    }
    const invite = objectField(body, "invite");
    if (body.verificationRequired === true) {
      const note = inviteToken && invite.success === false ? textField(invite, "message") : null;
      setCheckEmail({ email, note });
      return;
    }
    dropInviteToken();
    if (invite.success === true) void navigate(pathWithQuery("/login", { email, from: "signup" }));
    else void navigate("/create-org");
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(signUp, "Something went wrong");
  };

  if (checkEmail) return <CheckEmailScreen email={checkEmail.email} note={checkEmail.note} />;

  const loginPath = inviteToken
    ? pathWithQuery("/login", { invite: inviteToken, email })
    : "/login";

  return (
    <AuthColumn>
      <AuthHeader title="Create your account">
        {inviteToken ? "Sign up to accept your invitation" : null}
      </AuthHeader>
      <form className={cx(CARD_CLASS, "flex flex-col gap-4")} onSubmit={submit}>
        {error ? <ErrorBox text={error} /> : null}
        <Field
          label="Display name"
          name="name"
          autoComplete="name"
          required
          placeholder="Jane Doe"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <EmailField
          readOnly={givenEmail !== ""}
          className={givenEmail !== "" ? "opacity-60" : undefined}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <Field
          label="Password"
          hint="Minimum 8 characters"
          type="password"
          name="password"
          autoComplete="new-password"
          required
          minLength={MIN_PASSWORD}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <Field
          label="Confirm password"
          type="password"
          name="confirm"
          autoComplete="new-password"
          required
          minLength={MIN_PASSWORD}
          value={confirm}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <button type="submit" className={BRAND_BUTTON_WIDE_CLASS} disabled={busy}>
          {busy ? "Creating account..." : "Create account"}
        </button>
        <OrDivider />
        <GoogleSignInButton
          loading={googleWaiting}
          onClick={startGoogleWait}
          inviteToken={inviteToken}
        />
        <TermsNotice />
      </form>
      <p className="text-center text-sm text-ink-2">
        Already have an account?{" "}
        <Link to={loginPath} className={LINK_CLASS}>
          Sign in
        </Link>
      </p>
    </AuthColumn>
  );
}
