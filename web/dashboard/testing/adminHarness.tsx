// Test harness of the administration screens: a signed-in session with a
// given organisation role in browser storage, and a mount under the router,
// toasts, the session store and fixed dashboard store data.

import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { AuthProvider } from "../../core/AuthProvider";
import {
  DashboardValuesProvider,
  type DashboardActions,
  type DashboardAgents,
} from "../../core/DashboardProvider";
import type { Agent } from "../../core/dashboardRules";
import { KEYS, type Org } from "../../core/sessionKeys";
import { ToastProvider } from "../../ui/ToastProvider";
import { clearOrgRoleCache } from "../useOrgRole";

export const ME = "nw-mira";

export const ORG: Org = { id: 1, name: "Northwind Labs", space_id: "northwind", product: "teams" };

function member(
  agent_id: string,
  name: string,
  username: string | null,
  agent_type: string,
  revoked_at: string | null = null,
): Agent {
  const created_at = "2025-06-01T00:00:00Z";
  return {
    agent_id,
    name,
    username,
    agent_type,
    key_id: null,
    created_at,
    revoked_at,
    avatar: null,
  };
}

export const PEOPLE: Agent[] = [
  member("nw-sam", "Sam Ortiz", "sam", "user"),
  member(ME, "Mira Chen", "mira", "user"),
  member("nw-atlas", "Atlas", "atlas", "bot"),
  member("nw-old", "Gone", null, "user", "2026-01-01"),
];

export interface AdminStore {
  agents?: Partial<DashboardAgents>;
  actions?: Partial<DashboardActions>;
}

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

export function mountAdmin(ui: ReactNode, store: AdminStore = {}) {
  return render(
    <MemoryRouter initialEntries={["/dashboard"]}>
      <ToastProvider>
        <AuthProvider>
          <DashboardValuesProvider
            agents={{ agents: PEOPLE, currentAgentId: ME, ...store.agents }}
            actions={store.actions}
          >
            {ui}
          </DashboardValuesProvider>
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}
