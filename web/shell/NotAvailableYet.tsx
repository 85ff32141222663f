// Plain stand-ins for the password-reset, invitation and organisation
// screens, which are not in this build yet: the route table already sends
// their paths here, and each says so instead of showing a blank page.

import { Link } from "react-router";
import { useAuthStateOptional } from "../core/AuthProvider";
import { AuthColumn, AuthHeader, CARD_CLASS, LINK_CLASS } from "./authParts";

function NotAvailableYet({ title }: { title: string }) {
  const session = useAuthStateOptional();
  const signedIn = Boolean(session?.token && session.space);
  return (
    <AuthColumn>
      <AuthHeader title={title} />
      <div className={CARD_CLASS}>
        <p className="text-sm text-ink-2">This screen is not available yet.</p>
      </div>
      <p className="text-center text-sm text-ink-2">
        <Link to={signedIn ? "/dashboard" : "/login"} className={LINK_CLASS}>
          {signedIn ? "Back to the dashboard" : "Back to sign in"}
        </Link>
      </p>
    </AuthColumn>
  );
}

export function ForgotPasswordNotAvailableYet() {
  return <NotAvailableYet title="Forgot password" />;
}

export function ResetPasswordNotAvailableYet() {
  return <NotAvailableYet title="Reset password" />;
}

export function InvitationNotAvailableYet() {
  return <NotAvailableYet title="Invitation" />;
}

export function CreateOrgNotAvailableYet() {
  return <NotAvailableYet title="Create organisation" />;
}
