// The cached managed overview: one entry, fresh for 30 s and only for the
// space (and engine session) it was read in. Screens read it through
// useManaged; loads share the one overview request in flight of managedApi.

import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { ManagedError, managedApi } from "./managedApi";
import type { ManagedOverview } from "./managedRecords";

export const OVERVIEW_FRESH_MS = 30_000;
export const MANAGED_POLL_MS = 15_000;

interface CacheEntry {
  overview: ManagedOverview;
  space: string | null;
  token: string | null;
  at: number;
}

let cache: CacheEntry | null = null;

const currentSpace = () => EngineClient.getSession().space;

/** The cached overview when it is fresh for the current space and session, else null. */
export function freshManagedOverview(now = Date.now()): ManagedOverview | null {
  if (!cache) return null;
  const session = EngineClient.getSession();
  if (cache.space !== session.space || cache.token !== session.token) return null;
  if (now - cache.at >= OVERVIEW_FRESH_MS) return null;
  return cache.overview;
}

export function clearManagedOverviewCache(): void {
  cache = null;
}

export type OverviewLoad =
  | { kind: "ok"; overview: ManagedOverview }
  /** The server does not offer managed agents (503). */
  | { kind: "unavailable" }
  | { kind: "error"; message: string }
  /** The space changed while the request ran: the answer is not this space's. */
  | { kind: "dropped" };

/** Loads the overview; without force a fresh cached one is taken and nothing is requested. */
export async function loadManagedOverview(force: boolean): Promise<OverviewLoad> {
  if (!force) {
    const fresh = freshManagedOverview();
    if (fresh) return { kind: "ok", overview: fresh };
  }
  const { space, token } = EngineClient.getSession();
  try {
    const overview = await managedApi.overview();
    if (currentSpace() !== space) return { kind: "dropped" };
    cache = { overview, space, token, at: Date.now() };
    return { kind: "ok", overview };
  } catch (error) {
    if (currentSpace() !== space) return { kind: "dropped" };
    cache = null;
    if (error instanceof ManagedError && error.status === 503) return { kind: "unavailable" };
    const message = error instanceof Error ? error.message : "Failed to load managed agents";
    logger.warn(
      "managed",
      "overview failed",
      error instanceof ManagedError ? error.status : "network",
    );
    return { kind: "error", message };
  }
}
