// The page for a room that is not there: another of the member's
// organisations may hold it (named by the query key "space"), else it was
// deleted or belongs elsewhere.

import { useState } from "react";
import { useLocation } from "react-router";
import { useAuthActions, useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { PageLink } from "../home/PageLink";
import { OpenNavigationButton } from "../ui/OpenNavigationButton";
import { BRAND_BUTTON_CLASS } from "../ui/styleClasses";
import { useAppNavigate } from "../dashboard/useAppNavigate";

export function MissingRoom({ narrow }: { narrow: boolean }) {
  const location = useLocation();
  const navigate = useAppNavigate();
  const { orgs, space } = useAuthState();
  const { switchOrg } = useAuthActions();
  const [switching, setSwitching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Only a space that is one of the member's own organisations is acted on.
  const wanted = new URLSearchParams(location.search).get("space");
  const owner =
    wanted && wanted !== space ? (orgs ?? []).find((o) => o.space_id === wanted) : undefined;

  const open = async () => {
    if (!owner || switching) return;
    setSwitching(true);
    setError(null);
    try {
      await switchOrg(owner.id);
      navigate(location.pathname, { replace: true });
    } catch (e) {
      logger.warn("room", "Switch to the room's workspace failed:", e);
      setError(e instanceof Error && e.message ? e.message : "Failed to switch workspace");
      setSwitching(false);
    }
  };

  return (
    <div data-missing-room="" className="flex h-full w-full flex-col">
      {narrow && (
        <div className="flex h-14 items-center px-2">
          <OpenNavigationButton />
        </div>
      )}
      <div className="m-auto flex max-w-sm flex-col items-center gap-3 px-6 text-center">
        {owner ? (
          <>
            <h2 className="text-lg font-semibold text-ink">{`This room is in ${owner.name}`}</h2>
            <p className="text-[13px] text-ink-2">Switch workspace to open it.</p>
            <button
              type="button"
              className={BRAND_BUTTON_CLASS}
              onClick={() => void open()}
              disabled={switching}
            >
              {switching ? "Switching…" : `Open in ${owner.name}`}
            </button>
            {error && (
              <p role="alert" className="text-xs text-bad">
                {error}
              </p>
            )}
          </>
        ) : (
          <>
            <h2 className="text-lg font-semibold text-ink">This room isn’t here</h2>
            <p className="text-[13px] text-ink-2">
              It was deleted, or it belongs to another workspace.
            </p>
          </>
        )}
        <PageLink to="/dashboard" className="text-[13px] text-accent-ink hover:underline">
          Back to Home
        </PageLink>
      </div>
    </div>
  );
}
