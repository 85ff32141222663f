// The sign-in screen: e-mail and password, an agent token, or Google. The
// session goes to the store's login; the route table then opens the dashboard.

import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { useAuthActions, type LoginInput } from "../core/AuthProvider";
import { appFetchPublic } from "../core/appFetch";
import { pathSegment } from "../core/engineJson";
import { engineUrl } from "../core/engineOrigin";
import { logger } from "../core/logger";
import { KEYS, readKey, writeKey, type Org, type User } from "../core/sessionKeys";
import {
  BRAND_BUTTON_WIDE_CLASS,
  cx,
  SEGMENTED_CONTROL_CLASS,
  segmentedOptionClass,
} from "../ui/styleClasses";
import {
  AuthColumn,
  AuthHeader,
  CARD_CLASS,
  CheckEmailScreen,
  ErrorBox,
  EmailField,
  Field,
  GoogleSignInButton,
  LegalFooter,
  LINK_CLASS,
  NoticeBox,
  OrDivider,
  useAuthForm,
  useGoogleWaiting,
} from "./authParts";
import {
  dropInviteToken,
  JSON_HEADERS,
  messageOf,
  noticeFor,
  objectField,
  parseAgentToken,
  pathWithQuery,
  readBody,
  takeInviteToken,
  textField,
  type Body,
} from "./authRules";

const TAG = "login";

type Mode = "email" | "token";

/** The session parts of a sign-in answer that the store keeps. */
function sessionParts(body: Body): Pick<LoginInput, "user" | "org" | "orgs"> {
  const user = objectField(body, "user");
  const org = objectField(body, "org");
  return {
    user: Object.keys(user).length ? (user as unknown as User) : null,
    org: Object.keys(org).length ? (org as unknown as Org) : null,
    orgs: Array.isArray(body.orgs) ? (body.orgs as Org[]) : [],
  };
}

export default function LoginPage() {
  const [query] = useSearchParams();
  const navigate = useNavigate();
  const { login } = useAuthActions();
  const inviteToken = useMemo(() => takeInviteToken(query), [query]);
  const notice = noticeFor(query);

  const [mode, setMode] = useState<Mode>("email");
  const [email, setEmail] = useState(() => query.get("email") ?? "");
  const [password, setPassword] = useState("");
  const [space, setSpace] = useState("");
  const [agentToken, setAgentToken] = useState("");
  const { error, setError, busy, setBusy, checkEmail, setCheckEmail, run } = useAuthForm();
  const [googleWaiting, startGoogleWait] = useGoogleWaiting();

  // The check-email screen's "Sign in" link opens "/login" again: this same
  // screen, which then shows its form with the address it names.
  const queryEmail = query.get("email");
  useEffect(() => {
    setCheckEmail(null);
    if (queryEmail) setEmail(queryEmail);
  }, [query, queryEmail, setCheckEmail]);

  // The end of a browser Google sign-in: the backend sent the page back here.
  const googleReturn = useRef(query.get("googleAuth") === "1");
  useEffect(() => {
    if (!googleReturn.current) return;
    googleReturn.current = false;
    void navigate("/login", { replace: true });
    void (async () => {
      try {
        const res = await appFetchPublic("/api/me");
        const body = await readBody(res);
        const membership = objectField(body, "membership");
        const token = textField(membership, "ovela_token");
        const spaceId = textField(objectField(body, "org"), "space_id");
        const agentId = textField(membership, "ovela_agent_id");
        if (res.ok && token && spaceId && agentId) {
          dropInviteToken();
          login({
            token,
            space: spaceId,
            agentId,
            refreshToken: textField(membership, "ovela_refresh_token"),
            sessionToken: readKey(KEYS.sessionToken),
            ...sessionParts(body),
          });
          void navigate("/dashboard", { replace: true });
        } else {
          void navigate("/create-org", { replace: true });
        }
      } catch (failure) {
        logger.warn(TAG, "Google sign-in did not finish:", messageOf(failure, "unknown"));
        setError("Google sign-in failed. Please try again.");
      }
    })();
  }, [login, navigate]);

  const signInWithEmail = async () => {
    const res = await appFetchPublic("/api/auth/login", {
      method: "POST",
      headers: JSON_HEADERS,
      body: JSON.stringify({ email, password, ...(inviteToken ? { inviteToken } : {}) }),
    });
    const body = await readBody(res);
    if (!res.ok) {
      if (body.code === "email_not_verified") {
        setCheckEmail({ email: textField(body, "email") ?? email, note: textField(body, "error") });
        return;
      }
      setError(textField(body, "error") ?? "Login failed");
      return;
    }
    dropInviteToken();
    const parts = sessionParts(body);
    const spaceId = parts.org ? textField(parts.org as Body, "space_id") : null;
    const sessionToken = textField(body, "sessionToken");
    if (!spaceId) {
      if (sessionToken) writeKey(KEYS.sessionToken, sessionToken);
      setBusy(false);
      void navigate("/create-org");
      return;
    }
    const membership = objectField(body, "membership");
    const token = textField(membership, "ovela_token");
    if (!token) {
      setError("Failed to connect to chat server. Please try again.");
      return;
    }
    login({
      token,
      refreshToken: textField(membership, "ovela_refresh_token"),
      space: spaceId,
      agentId: textField(membership, "ovela_agent_id") ?? "unknown",
      sessionToken,
      ...parts,
    });
  };

  const signInWithToken = async () => {
    const parsed = parseAgentToken(agentToken);
    if (!parsed) {
      setError("Invalid token format");
      return;
    }
    // The space id is typed by hand: encoded, it can only ever name a space.
    const res = await fetch(`${engineUrl}/v1/spaces/${pathSegment(space)}/rooms`, {
      headers: { Authorization: `Bearer ${parsed.token}` },
    });
    if (!res.ok) {
      setError(
        textField(objectField(await readBody(res), "error"), "message") ?? "Invalid credentials",
      );
      return;
    }
    login({ token: parsed.token, space, agentId: parsed.agentId });
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (mode === "email") void run(signInWithEmail, "Login failed");
    else void run(signInWithToken, "Connection failed");
  };

  if (checkEmail) return <CheckEmailScreen email={checkEmail.email} note={checkEmail.note} />;

  const signupPath = inviteToken
    ? pathWithQuery("/signup", { invite: inviteToken, email })
    : "/signup";
  const forgotPath = email ? pathWithQuery("/forgot-password", { email }) : "/forgot-password";

  return (
    <AuthColumn>
      <AuthHeader title="Sign in to your account" />
      <div role="radiogroup" aria-label="Sign in with" className={SEGMENTED_CONTROL_CLASS}>
        {(
          [
            ["email", "Email"],
            ["token", "Token"],
          ] as const
        ).map(([value, label]) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={mode === value}
            className={cx(segmentedOptionClass(mode === value), "flex-1")}
            onClick={() => setMode(value)}
          >
            {label}
          </button>
        ))}
      </div>
      <form className={cx(CARD_CLASS, "flex flex-col gap-4")} onSubmit={submit}>
        {error ? (
          <ErrorBox text={error} />
        ) : notice ? (
          <NoticeBox tone={notice.tone} text={notice.text} />
        ) : null}
        {mode === "email" ? (
          <>
            <EmailField value={email} onChange={(e) => setEmail(e.target.value)} />
            <Field
              label="Password"
              aside={
                <Link to={forgotPath} className="text-xs text-ink-2 underline">
                  Forgot password?
                </Link>
              }
              type="password"
              name="password"
              autoComplete="current-password"
              required
              placeholder="••••••••"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </>
        ) : (
          <>
            <Field
              label="Space ID"
              name="space"
              required
              placeholder="your-space-id"
              value={space}
              onChange={(e) => setSpace(e.target.value)}
            />
            <Field
              label="Agent Token"
              type="password"
              name="token"
              required
              className="font-mono"
              placeholder="ovela_xxx_xxx"
              value={agentToken}
              onChange={(e) => setAgentToken(e.target.value)}
            />
          </>
        )}
        <button type="submit" className={BRAND_BUTTON_WIDE_CLASS} disabled={busy}>
          {busy ? "Signing in..." : "Sign in"}
        </button>
        {mode === "email" ? (
          <>
            <OrDivider />
            <GoogleSignInButton
              loading={googleWaiting}
              onClick={startGoogleWait}
              inviteToken={inviteToken}
            />
          </>
        ) : null}
      </form>
      <p className="text-center text-sm text-ink-2">
        Don't have an account?{" "}
        <Link to={signupPath} className={LINK_CLASS}>
          Sign up
        </Link>
      </p>
      <LegalFooter />
    </AuthColumn>
  );
}
