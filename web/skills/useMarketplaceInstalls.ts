// The organisation's marketplace installs, with the rooms each created.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuthStateOptional } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { marketplaceApi } from "./marketplaceApi";
import { installsByRoom, type MarketplaceInstall } from "./marketplaceRules";

const TAG = "marketplace";
const NONE: MarketplaceInstall[] = [];

export interface MarketplaceInstalls {
  installs: MarketplaceInstall[];
  byRoom: Map<string, MarketplaceInstall>;
  reload: () => Promise<void>;
}

/**
 * The installs of the signed-in organisation: empty at first and after an
 * organisation change, then loaded; a failed load keeps the current list.
 */
export function useMarketplaceInstalls(): MarketplaceInstalls {
  const orgId = useAuthStateOptional()?.org?.id ?? null;
  const [held, setHeld] = useState<{ orgId: number; installs: MarketplaceInstall[] } | null>(null);
  const current = useRef(orgId);
  current.current = orgId;

  const reload = useCallback(async () => {
    if (orgId === null) return;
    try {
      const installs = await marketplaceApi.installs();
      if (current.current === orgId) setHeld({ orgId, installs });
    } catch (error) {
      logger.warn(TAG, "Failed to load installs", error);
    }
  }, [orgId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const installs = held !== null && held.orgId === orgId ? held.installs : NONE;
  const byRoom = useMemo(() => installsByRoom(installs), [installs]);
  return { installs, byRoom, reload };
}
