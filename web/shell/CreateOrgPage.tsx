// Creating the member's first (or a further) organisation with its edition.
// Needs a valid app session; the new organisation becomes the current one.

import { useEffect, useState, type FormEvent } from "react";
import { Link } from "react-router";
import { useAuthActions, useAuthState } from "../core/AuthProvider";
import { appFetch, getSessionToken } from "../core/appFetch";
import type { Org, User } from "../core/sessionKeys";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { BRAND_BUTTON_WIDE_CLASS, cx, FIELD_LABEL_CLASS } from "../ui/styleClasses";
import {
  AuthColumn,
  AuthHeader,
  AuthLoader,
  CARD_CLASS,
  ErrorBox,
  Field,
  LINK_CLASS,
  useAuthForm,
} from "./authParts";
import {
  DEFAULT_EDITION,
  EDITIONS,
  JSON_HEADERS,
  objectField,
  ORG_NAME_MAX,
  readBody,
  textField,
  type Edition,
} from "./authRules";

/** Whether the member's app session is good: "/login" otherwise. */
function useAppSessionCheck(): boolean {
  const navigate = useAppNavigate();
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let current = true;
    void (async () => {
      let ok = false;
      try {
        ok = (await appFetch("/api/me")).ok;
      } catch {
        ok = false;
      }
      if (!current) return;
      if (ok) setReady(true);
      else navigate("/login", { replace: true });
    })();
    return () => {
      current = false;
    };
  }, [navigate]);
  return ready;
}

export default function CreateOrgPage() {
  const ready = useAppSessionCheck();
  const session = useAuthState();
  const { login } = useAuthActions();
  const navigate = useAppNavigate();
  const [edition, setEdition] = useState<Edition>(DEFAULT_EDITION);
  const [name, setName] = useState("");
  const { error, setError, busy, run } = useAuthForm();

  const create = async () => {
    const res = await appFetch("/api/orgs", {
      method: "POST",
      headers: JSON_HEADERS,
      body: JSON.stringify({ name: name.trim(), product: edition }),
    });
    const body = await readBody(res);
    if (!res.ok) {
      setError(textField(body, "error") ?? "Failed to create organization");
      return;
    }
    const membership = objectField(body, "membership");
    const org = objectField(body, "org");
    const token = textField(membership, "ovela_token");
    const space = textField(org, "space_id");
    if (!token || !space) {
      setError("Organization created but credentials not available");
      return;
    }
    const created = org as unknown as Org;
    const user = objectField(body, "user");
    login({
      token,
      refreshToken: textField(membership, "ovela_refresh_token"),
      space,
      agentId: textField(membership, "ovela_agent_id") ?? "unknown",
      sessionToken: textField(body, "sessionToken") ?? session.sessionToken ?? getSessionToken(),
      user: Object.keys(user).length ? (user as unknown as User) : session.user,
      org: created,
      orgs: [...session.orgs.filter((o) => o.id !== created.id), created],
    });
    navigate("/dashboard");
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "") return;
    void run(create, "Something went wrong");
  };

  if (!ready) return <AuthLoader />;

  const currentOrg = session.token && session.space ? session.org : null;

  return (
    <AuthColumn>
      <AuthHeader title="Create your organization" markSize={null} display>
        Set up a workspace for your team and agents.
      </AuthHeader>
      <form className={cx(CARD_CLASS, "flex flex-col gap-5")} onSubmit={submit}>
        {error ? <ErrorBox text={error} /> : null}
        <div>
          <p id="edition-label" className={FIELD_LABEL_CLASS}>
            What is it for?
          </p>
          <div role="radiogroup" aria-labelledby="edition-label" className="grid grid-cols-2 gap-2">
            {EDITIONS.map((choice) => {
              const chosen = choice.value === edition;
              return (
                <button
                  key={choice.value}
                  type="button"
                  role="radio"
                  aria-checked={chosen}
                  onClick={() => setEdition(choice.value)}
                  className={cx(
                    "flex flex-col gap-1 rounded-lg border p-3 text-left transition-colors",
                    "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent",
                    chosen
                      ? "border-accent bg-accent-wash"
                      : "border-line bg-surface hover:border-line-strong",
                  )}
                >
                  <span className="text-sm font-semibold text-ink">{choice.title}</span>
                  <span className="text-xs leading-snug text-ink-2">{choice.text}</span>
                </button>
              );
            })}
          </div>
        </div>
        <Field
          label="Organization name"
          name="organization"
          required
          autoFocus
          maxLength={ORG_NAME_MAX}
          placeholder="Acme Inc."
          hint="This will be your team's workspace name"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <button
          type="submit"
          className={BRAND_BUTTON_WIDE_CLASS}
          disabled={busy || name.trim() === ""}
        >
          {busy ? "Creating..." : "Create organization"}
        </button>
      </form>
      {currentOrg ? (
        <p className="text-center text-sm text-ink-2">
          <Link to="/dashboard" className={LINK_CLASS}>
            Back to {currentOrg.name}
          </Link>
        </p>
      ) : null}
    </AuthColumn>
  );
}
