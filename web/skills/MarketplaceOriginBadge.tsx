// Where a skill set or a skill came from when the marketplace brought it: a
// link to its template. Works inside or outside the dashboard store.

import { useMemo, type ReactNode } from "react";
import { Link } from "react-router";
import { useDashboardRoomsOptional } from "../core/DashboardProvider";
import { Icon } from "../ui/Icon";
import { marketplaceOrigins, type MarketplaceOrigin } from "./marketplaceRules";

export interface MarketplaceOriginBadgeProps {
  roomId?: string | null;
  fallback?: ReactNode;
}

const BADGE_CLASS =
  "inline-flex items-center gap-1 rounded-md px-1.5 py-0.5 text-xs text-(--text-secondary) hover:bg-(--bg-hover) hover:text-ink";

const templatePath = (origin: MarketplaceOrigin) =>
  `/dashboard/marketplace/${encodeURIComponent(origin.templateId)}`;

export function MarketplaceOriginBadge({ roomId, fallback = null }: MarketplaceOriginBadgeProps) {
  const store = useDashboardRoomsOptional();
  const setRooms = store?.roomsByKind.skill_set;
  const origins = useMemo(() => marketplaceOrigins(setRooms ?? []), [setRooms]);
  if (!roomId) return <>{fallback}</>;

  const set = origins.sets.get(roomId);
  if (set) {
    return (
      <Link to={templatePath(set)} title="Open its marketplace template" className={BADGE_CLASS}>
        <Icon name="store" size={13} />
        {set.version !== undefined ? `Marketplace · ${set.version}` : "Marketplace"}
      </Link>
    );
  }
  const setId = origins.skills.get(roomId);
  const owner = setId === undefined ? undefined : origins.sets.get(setId);
  if (owner) {
    return (
      <Link
        to={templatePath(owner)}
        title={`Part of ${owner.name}, installed from the marketplace`}
        className={BADGE_CLASS}
      >
        <Icon name="store" size={13} />
        {`Marketplace · ${owner.name}`}
      </Link>
    );
  }
  return <>{fallback}</>;
}
