// Test harness of the administration screens: a signed-in session with a
// given organisation role in browser storage, and a mount under the router,
// toasts, the session store and the dashboard store bridge.

import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { AuthProvider } from "../../core/AuthProvider";
import { KEYS, type Org } from "../../core/sessionKeys";
import { ToastProvider } from "../../ui/ToastProvider";
import { StoreBridgeProvider, type StoreAgent, type StoreBridge } from "../storeBridge";
import { clearOrgRoleCache } from "../useOrgRole";

export const ME = "nw-mira";

export const ORG: Org = { id: 1, name: "Northwind Labs", space_id: "northwind", product: "teams" };

export const PEOPLE: StoreAgent[] = [
  { agent_id: "nw-sam", name: "Sam Ortiz", username: "sam", agent_type: "user" },
  { agent_id: ME, name: "Mira Chen", username: "mira", agent_type: "user" },
  { agent_id: "nw-atlas", name: "Atlas", username: "atlas", agent_type: "bot" },
  {
    agent_id: "nw-old",
    name: "Gone",
    username: null,
    agent_type: "user",
    revoked_at: "2026-01-01",
  },
];

/** Signs in as `ME` with `role` in the organisation (none: the role is not stored). */
export function signInAs(role: string | null, org: Org = ORG): void {
  clearOrgRoleCache();
  localStorage.clear();
  const stored = role === null ? { ...org } : { ...org, role };
  localStorage.setItem(KEYS.token, "et_1");
  localStorage.setItem(KEYS.space, org.space_id);
  localStorage.setItem(KEYS.agentId, ME);
  localStorage.setItem(KEYS.sessionToken, "st_1");
  localStorage.setItem(KEYS.org, JSON.stringify(stored));
  localStorage.setItem(KEYS.orgs, JSON.stringify([stored]));
}

export function mountAdmin(ui: ReactNode, bridge: Partial<StoreBridge> = {}) {
  return render(
    <MemoryRouter initialEntries={["/dashboard"]}>
      <ToastProvider>
        <AuthProvider>
          <StoreBridgeProvider value={{ agents: PEOPLE, currentAgentId: ME, ...bridge }}>
            {ui}
          </StoreBridgeProvider>
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}
