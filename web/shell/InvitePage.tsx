// Opening an invitation link. The token is kept so that sign-up and sign-in
// can carry it; a signed-in member accepts here and lands in the new
// organisation.

import { useEffect, useState, type ReactNode } from "react";
import { Link, useParams } from "react-router";
import { useAuthActions, useAuthState } from "../core/AuthProvider";
import { appFetch, appFetchPublic } from "../core/appFetch";
import { pathSegment } from "../core/engineJson";
import { logger } from "../core/logger";
import { INVITE_TOKEN_KEY, writeKey } from "../core/sessionKeys";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { BrandMark } from "../ui/BrandMark";
import { BRAND_BUTTON_WIDE_CLASS, cx, SECONDARY_BUTTON_WIDE_CLASS } from "../ui/styleClasses";
import {
  AuthColumn,
  AuthLoader,
  CARD_CLASS,
  ErrorBox,
  GlyphBadge,
  LINK_CLASS,
  useAuthForm,
} from "./authParts";
import {
  dropInviteToken,
  INVALID_INVITE_DETAILS,
  inviteProblem,
  JSON_HEADERS,
  pathWithQuery,
  readBody,
  readInviteDetails,
  textField,
  type InviteDetails,
} from "./authRules";

const TAG = "invite";
const ACCEPT_FAILED = "Failed to accept invite";

/** The invitation's details; null while loading. Any failure counts as an invalid invitation. */
function useInviteDetails(token: string): InviteDetails | null {
  const [details, setDetails] = useState<InviteDetails | null>(null);
  useEffect(() => {
    let current = true;
    setDetails(null);
    if (!token) {
      setDetails(INVALID_INVITE_DETAILS);
      return;
    }
    void (async () => {
      let next = INVALID_INVITE_DETAILS;
      try {
        const res = await appFetchPublic(`/api/invites/${pathSegment(token)}`);
        next = readInviteDetails(await readBody(res));
      } catch (failure) {
        logger.error(TAG, "Failed to load invite details", failure);
      }
      if (current) setDetails(next);
    })();
    return () => {
      current = false;
    };
  }, [token]);
  return details;
}

interface InviteCardProps {
  glyph: ReactNode;
  title: string;
  children: ReactNode;
  footer: ReactNode;
}

/** The mark, then a centred card with a glyph and a heading, then the line below it. */
function InviteCard({ glyph, title, children, footer }: InviteCardProps) {
  return (
    <AuthColumn>
      <div className="flex justify-center">
        <BrandMark size={36} />
      </div>
      <div className={cx(CARD_CLASS, "flex flex-col gap-4 text-center")}>
        {glyph}
        <h1 className="text-xl font-semibold text-ink">{title}</h1>
        {children}
      </div>
      {footer}
    </AuthColumn>
  );
}

export default function InvitePage() {
  const token = useParams().token ?? "";
  const { token: engineToken, space } = useAuthState();
  const { switchOrg } = useAuthActions();
  const navigate = useAppNavigate();
  const details = useInviteDetails(token);
  const { error, setError, busy, run } = useAuthForm();

  useEffect(() => {
    if (token) writeKey(INVITE_TOKEN_KEY, token);
  }, [token]);

  const signedIn = Boolean(engineToken && space);

  const accept = async () => {
    if (!token || !engineToken) return;
    const res = await appFetch(`/api/invites/${pathSegment(token)}/redeem`, {
      method: "POST",
      headers: JSON_HEADERS,
    });
    const body = await readBody(res);
    if (!res.ok) {
      setError(textField(body, "error") ?? ACCEPT_FAILED);
      return;
    }
    dropInviteToken();
    if (typeof body.orgId === "number") await switchOrg(body.orgId);
    navigate("/dashboard");
  };

  if (details === null) return <AuthLoader />;

  if (!details.valid) {
    const problem = inviteProblem(details.reason);
    return (
      <InviteCard
        glyph={<GlyphBadge name="close" tone="bad" />}
        title={problem.title}
        footer={
          <p className="text-center text-sm text-ink-2">
            <Link to="/login" className={LINK_CLASS}>
              Go to login
            </Link>
          </p>
        }
      >
        <p className="text-sm text-ink-2">{problem.message}</p>
      </InviteCard>
    );
  }

  const carried = { invite: token, email: details.email };
  return (
    <InviteCard
      glyph={<GlyphBadge name="mail" tone="accent" />}
      title="You've been invited"
      footer={<p className="text-center text-xs text-ink-3">Invitation sent to {details.email}</p>}
    >
      <p className="text-sm text-ink-2">
        <strong className="font-semibold text-ink">{details.invitedBy}</strong> invited you to
        manage <strong className="font-semibold text-ink">{details.agentName}</strong> in{" "}
        <strong className="font-semibold text-ink">{details.spaceName}</strong>
      </p>
      {error ? <ErrorBox text={error} /> : null}
      {signedIn ? (
        <button
          type="button"
          className={BRAND_BUTTON_WIDE_CLASS}
          disabled={busy}
          onClick={() => void run(accept, ACCEPT_FAILED)}
        >
          {busy ? "Accepting..." : "Accept invitation"}
        </button>
      ) : (
        <div className="flex flex-col gap-2">
          <Link to={pathWithQuery("/signup", carried)} className={BRAND_BUTTON_WIDE_CLASS}>
            Sign up to accept
          </Link>
          <Link to={pathWithQuery("/login", carried)} className={SECONDARY_BUTTON_WIDE_CLASS}>
            I already have an account
          </Link>
        </div>
      )}
    </InviteCard>
  );
}
