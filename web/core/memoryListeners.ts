// Modules outside core that remember things for the signed-in member and
// space (the photo store, the remembered scroll positions, the in-app tabs)
// register a listener here when they load; the session store and the
// dashboard store tell every listener when to forget. Core never imports
// those modules: it only calls what registered.

import type { Agent } from "./dashboardRules";
import { logger } from "./logger";

export interface MemoryListener {
  /** A sign-in, and every organisation switch. */
  signIn?: () => void;
  /** A logout, here or in another tab. */
  signOut?: () => void;
  /** The dashboard store of a space stopped (logout or a space change). */
  spaceLeft?: () => void;
  /** The space's agent list changed. */
  agentsChanged?: (agents: readonly Agent[]) => void;
  /** No agent of the space uses this photo any more. */
  photoDropped?: (space: string, hash: string) => void;
}

const listeners = new Set<MemoryListener>();

/** Registers a listener; answers the function that removes it. */
export function registerMemoryListener(listener: MemoryListener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

type Moments = {
  [K in keyof MemoryListener]-?: Parameters<NonNullable<MemoryListener[K]>>;
};

/** Tells every registered listener; one that throws is logged and the rest still hear it. */
export function tellMemoryListeners<K extends keyof MemoryListener>(
  moment: K,
  ...args: Moments[K]
): void {
  for (const listener of [...listeners]) {
    const call = listener[moment] as ((...values: Moments[K]) => void) | undefined;
    try {
      call?.(...args);
    } catch (error) {
      logger.error("memory", `A ${moment} listener failed:`, error);
    }
  }
}
