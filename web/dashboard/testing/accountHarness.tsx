// Test harness of the frame's account pieces: a signed-in session in browser
// storage, the window width, an account menu context, and a mount under the
// router, theme, toasts, the session store and fixed dashboard store data.

import { render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { vi } from "vitest";
import { AuthProvider } from "../../core/AuthProvider";
import {
  DashboardValuesProvider,
  type DashboardActions,
  type DashboardRooms,
} from "../../core/DashboardProvider";
import type { Agent } from "../../core/dashboardRules";
import { ThemeProvider } from "../../shell/ThemeProvider";
import { ToastProvider } from "../../ui/ToastProvider";
import type { AccountMenuContextValue } from "../accountMenu";

export type Product = "teams" | "business";
export type Role = "owner" | "admin" | "member";

/** Signs in as agent "me" (user "me@example.com") of space "sp1" with `role`. */
export function seedSession(role: Role, product: Product = "teams"): void {
  const org = {
    id: 1,
    name: product === "business" ? "Harbor Goods" : "Northwind Labs",
    space_id: "sp1",
    product,
    role,
  };
  localStorage.setItem("ovela_token", "t");
  localStorage.setItem("ovela_session", "s");
  localStorage.setItem("ovela_space", "sp1");
  localStorage.setItem("ovela_agent", "me");
  localStorage.setItem(
    "ovela_user",
    JSON.stringify({ id: 7, email: "me@example.com", name: "Me" }),
  );
  localStorage.setItem("ovela_org", JSON.stringify(org));
  localStorage.setItem("ovela_orgs", JSON.stringify([org]));
}

/** Sets the window's width and the answer of the wide-layout query. */
export function setWidth(width: number): void {
  Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
  window.matchMedia = ((query: string) => ({
    matches: query === "(min-width: 64rem)" && width >= 1024,
    media: query,
    addEventListener: () => {},
    removeEventListener: () => {},
  })) as never;
}

/** An account menu context with every action a mock. */
export function menuValue(fields: Partial<AccountMenuContextValue> = {}): AccountMenuContextValue {
  return {
    displayName: "Me",
    email: "me@example.com",
    sseStatus: "connected",
    sseError: null,
    active: "overview",
    showUsage: true,
    showLogs: true,
    onOpenSpace: vi.fn(),
    onEditName: vi.fn(),
    onLogout: vi.fn(),
    hasOrg: true,
    inboxCount: 0,
    agentsAndSkills: true,
    ...fields,
  };
}

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

/** The router's current path and query. */
export const where = () => screen.getByTestId("where").textContent;

export interface AccountStore {
  agents?: Agent[];
  online?: string[];
  actions?: Partial<DashboardActions>;
  rooms?: Partial<DashboardRooms>;
  path?: string;
}

export function mountAccount(node: ReactNode, store: AccountStore = {}) {
  const { agents = [], online = [], actions, rooms, path = "/dashboard" } = store;
  return render(
    <MemoryRouter initialEntries={[path]}>
      <ThemeProvider>
        <ToastProvider>
          <AuthProvider>
            <DashboardValuesProvider
              agents={{ agents, currentAgentId: "me", onlineAgents: new Set(online) }}
              actions={actions}
              rooms={rooms}
            >
              {node}
              <Where />
            </DashboardValuesProvider>
          </AuthProvider>
        </ToastProvider>
      </ThemeProvider>
    </MemoryRouter>,
  );
}
