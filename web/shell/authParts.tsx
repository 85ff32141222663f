// Pieces shared by the signed-out screens: the page column, message boxes,
// the Google button, the legal lines and the check-email screen.

import {
  useEffect,
  useId,
  useRef,
  useState,
  type InputHTMLAttributes,
  type ReactNode,
} from "react";
import { Link } from "react-router";
import { appFetchPublic } from "../core/appFetch";
import { buildSettings } from "../core/buildSettings";
import { googleSignInUrl } from "../core/deepLinks";
import { ExternalLink, openExternal } from "../core/externalLink";
import { isDesktopShell } from "../core/platform";
import { BrandMark } from "../ui/BrandMark";
import { Icon, type IconName } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import {
  cx,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_WIDE_CLASS,
} from "../ui/styleClasses";
import { JSON_HEADERS, messageOf, pathWithQuery } from "./authRules";

export const CARD_CLASS = "rounded-xl border border-line bg-surface p-5 shadow-panel";
export const LINK_CLASS = "font-medium text-ink underline underline-offset-3";

export interface AuthHeaderProps {
  title: string;
  /** The sub-line under the heading. */
  children?: ReactNode;
  /** The brand mark's size; the mark's own default when null. */
  markSize?: number | null;
  /** Sets the heading in the display face (the onboarding screens). */
  display?: boolean;
}

/** The product mark and the screen's heading, centred over the column. */
export function AuthHeader({ title, children, markSize = 36, display = false }: AuthHeaderProps) {
  return (
    <header className="flex flex-col items-center gap-4 text-center">
      {markSize === null ? <BrandMark /> : <BrandMark size={markSize} />}
      <div>
        <h1
          className={cx(
            "font-semibold text-ink",
            display ? "font-display text-2xl tracking-tight" : "text-xl",
          )}
        >
          {title}
        </h1>
        {children ? <p className="mt-1 text-sm text-ink-2">{children}</p> : null}
      </div>
    </header>
  );
}

/** The full-window loader of a signed-out screen that waits for its first answer. */
export function AuthLoader() {
  return (
    <main
      className="flex min-h-[calc(100*var(--vh))] items-center justify-center bg-(--bg-base)"
      data-ready="1"
    >
      <PageLoader />
    </main>
  );
}

/** A glyph in a washed circle over a card's heading. */
export function GlyphBadge({ name, tone }: { name: IconName; tone: "accent" | "bad" }) {
  return (
    <span
      className={cx(
        "mx-auto flex size-12 items-center justify-center rounded-full",
        tone === "accent" ? "bg-accent-wash text-accent" : "bg-bad-wash text-bad",
      )}
    >
      <Icon name={name} size={22} />
    </span>
  );
}

/** The centred column of the signed-out screens. */
export function AuthColumn({ children }: { children: ReactNode }) {
  return (
    <main
      className="flex min-h-[calc(100*var(--vh))] justify-center bg-(--bg-base) p-safe-4"
      data-ready="1"
    >
      <div className="flex w-full max-w-[24rem] flex-col justify-center gap-5">{children}</div>
    </main>
  );
}

export interface FieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
  /** Shown at the end of the label line (a link). */
  aside?: ReactNode;
  hint?: string;
}

/** A labelled input of the sign-in forms. */
export function Field({ label, aside, hint, className, ...input }: FieldProps) {
  const id = useId();
  return (
    <div>
      <div className="mb-1.5 flex items-center justify-between">
        <label htmlFor={id} className={cx(FIELD_LABEL_CLASS, "mb-0")}>
          {label}
        </label>
        {aside}
      </div>
      <input id={id} className={cx(INPUT_CLASS, className)} {...input} />
      {hint ? <p className="mt-1 text-xs text-ink-3">{hint}</p> : null}
    </div>
  );
}

/** The e-mail field of the signed-out forms. */
export function EmailField(props: Omit<FieldProps, "label">) {
  return (
    <Field
      label="Email"
      type="email"
      name="email"
      autoComplete="email"
      required
      placeholder="you@example.com"
      {...props}
    />
  );
}

/** Error, busy flag and check-email state of a form; `run` clears the error and always clears busy. */
export function useAuthForm() {
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const [checkEmail, setCheckEmail] = useState<CheckEmailScreenProps | null>(null);
  const run = async (task: () => Promise<void>, fallback: string) => {
    setError("");
    setBusy(true);
    try {
      await task();
    } catch (failure) {
      setError(messageOf(failure, fallback));
    } finally {
      setBusy(false);
    }
  };
  return { error, setError, busy, setBusy, checkEmail, setCheckEmail, run };
}

export function ErrorBox({ text }: { text: string }) {
  return (
    <div role="alert" className="rounded-lg bg-bad-wash px-3 py-2 text-sm text-bad">
      {text}
    </div>
  );
}

export function NoticeBox({ tone, text }: { tone: "good" | "warning"; text: string }) {
  return (
    <div
      role="status"
      data-tone={tone}
      className={cx(
        "rounded-lg px-3 py-2 text-sm",
        tone === "good" ? "bg-good-wash text-good" : "bg-warn-wash text-warn",
      )}
    >
      {text}
    </div>
  );
}

export function OrDivider() {
  return (
    <div className="flex items-center gap-3 text-xs text-ink-3">
      <span className="h-px flex-1 bg-line" />
      or
      <span className="h-px flex-1 bg-line" />
    </div>
  );
}

function GoogleMark() {
  return (
    <svg width="18" height="18" viewBox="0 0 48 48" aria-hidden="true">
      <path
        fill="#EA4335"
        d="M24 9.5c3.5 0 6.6 1.2 9.1 3.6l6.8-6.8C35.8 2.4 30.3 0 24 0 14.6 0 6.6 5.4 2.7 13.2l7.9 6.2C12.5 13.6 17.8 9.5 24 9.5z"
      />
      <path
        fill="#4285F4"
        d="M46.5 24.5c0-1.6-.1-3.1-.4-4.5H24v9h12.7c-.6 3-2.3 5.5-4.8 7.2l7.7 6c4.5-4.2 6.9-10.3 6.9-17.7z"
      />
      <path
        fill="#FBBC05"
        d="M10.6 28.6c-.5-1.4-.8-3-.8-4.6s.3-3.2.8-4.6l-7.9-6.2C1 16.6 0 20.2 0 24s1 7.4 2.7 10.8l7.9-6.2z"
      />
      <path
        fill="#34A853"
        d="M24 48c6.5 0 11.9-2.1 15.9-5.8l-7.7-6c-2.2 1.5-5 2.3-8.2 2.3-6.2 0-11.5-4.1-13.4-9.8l-7.9 6.2C6.6 42.6 14.6 48 24 48z"
      />
    </svg>
  );
}

export interface GoogleSignInButtonProps {
  loading: boolean;
  onClick: () => void;
  inviteToken?: string;
}

export function GoogleSignInButton({ loading, onClick, inviteToken }: GoogleSignInButtonProps) {
  const start = () => {
    onClick();
    const address = googleSignInUrl(inviteToken || undefined);
    if (isDesktopShell()) void openExternal(address);
    else window.location.assign(address);
  };
  return (
    <button
      type="button"
      className={SECONDARY_BUTTON_WIDE_CLASS}
      disabled={loading}
      onClick={start}
    >
      <GoogleMark />
      {loading ? "Waiting for Google..." : "Sign in with Google"}
    </button>
  );
}

export const GOOGLE_RETURN_MS = 1000;

/** The Google button's waiting flag: set on click, cleared a second after the page is visible again. */
export function useGoogleWaiting(): [boolean, () => void] {
  const [waiting, setWaiting] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    if (!waiting) return;
    const onVisible = () => {
      if (document.visibilityState !== "visible") return;
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setWaiting(false), GOOGLE_RETURN_MS);
    };
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("focus", onVisible);
    return () => {
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("focus", onVisible);
      clearTimeout(timer.current);
    };
  }, [waiting]);
  return [waiting, () => setWaiting(true)];
}

const LEGAL_CLASS = "text-[12px] text-(--text-tertiary)";
const LEGAL_LINK_CLASS = "underline underline-offset-2";
const terms = `${buildSettings.publicSiteOrigin}/terms`;
const privacy = `${buildSettings.publicSiteOrigin}/privacy`;

export function TermsNotice() {
  return (
    <p className={LEGAL_CLASS}>
      By creating an account, you agree to the{" "}
      <ExternalLink href={terms} className={LEGAL_LINK_CLASS}>
        Terms of Service
      </ExternalLink>{" "}
      and{" "}
      <ExternalLink href={privacy} className={LEGAL_LINK_CLASS}>
        Privacy Policy
      </ExternalLink>
      .
    </p>
  );
}

export function LegalFooter() {
  return (
    <p className={cx(LEGAL_CLASS, "flex justify-center gap-4")}>
      <ExternalLink href={terms} className={LEGAL_LINK_CLASS}>
        Terms
      </ExternalLink>
      <ExternalLink href={privacy} className={LEGAL_LINK_CLASS}>
        Privacy
      </ExternalLink>
    </p>
  );
}

export interface CheckEmailScreenProps {
  email: string;
  note?: string | null;
}

type ResendState = "idle" | "sending" | "sent" | "failed";

export function CheckEmailScreen({ email, note }: CheckEmailScreenProps) {
  const [state, setState] = useState<ResendState>("idle");
  const resend = async () => {
    setState("sending");
    try {
      const res = await appFetchPublic("/api/auth/resend-verification", {
        method: "POST",
        headers: JSON_HEADERS,
        body: JSON.stringify({ email }),
      });
      setState(res.ok ? "sent" : "failed");
    } catch {
      setState("failed");
    }
  };
  const label =
    state === "sending"
      ? "Sending..."
      : state === "sent"
        ? "Sent. Check your inbox"
        : "Resend email";
  return (
    <AuthColumn>
      <AuthHeader title="Check your email" />
      <div className={cx(CARD_CLASS, "flex flex-col gap-4")}>
        {note ? <NoticeBox tone="warning" text={note} /> : null}
        <p className="text-sm text-ink-2">
          We sent a confirmation link to {email}. Open it, then sign in here. The link expires in 24
          hours.
        </p>
        <button
          type="button"
          className={SECONDARY_BUTTON_WIDE_CLASS}
          disabled={state === "sending" || state === "sent"}
          onClick={() => void resend()}
        >
          {label}
        </button>
        {state === "failed" ? (
          <p role="alert" className="text-sm text-bad">
            Couldn't send the email. Try again in a minute.
          </p>
        ) : null}
      </div>
      <p className="text-center text-sm text-ink-2">
        Confirmed it?{" "}
        <Link to={pathWithQuery("/login", { email })} className={LINK_CLASS}>
          Sign in
        </Link>
      </p>
    </AuthColumn>
  );
}
