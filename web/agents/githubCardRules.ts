// When a token agent's switch to the GitHub App has nothing more to wait for.

import type { ManagedOverview } from "./managedRecords";

/** Two rounds of the overview's 15 s polling: a switch not shown by then is not waited for. */
export const SWITCH_WAIT_MS = 30_000;

/**
 * The switch is settled when there is no fresh overview to wait on (its
 * reload failed) or the overview no longer lists the agent on a token.
 */
export function isSwitchSettled(overview: ManagedOverview | null, agentId: string): boolean {
  if (overview === null) return true;
  const agent = overview.agents.find((a) => a.agent_id === agentId);
  return agent === undefined || agent.github_auth !== "token";
}
