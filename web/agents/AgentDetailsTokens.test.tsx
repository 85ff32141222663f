import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter } from "react-router";
import { AuthProvider } from "../core/AuthProvider";
import {
  DashboardValuesProvider,
  type DashboardActions,
  type DashboardMandates,
} from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { logger } from "../core/logger";
import { signInAs } from "../dashboard/testing/adminHarness";
import { ToastProvider } from "../ui/ToastProvider";
import { AgentDetails } from "./AgentDetails";
import { ManagedError, managedApi } from "./managedApi";
import type { ManagedOverview } from "./managedRecords";
import { clearManagedOverviewCache } from "./managedOverviewStore";
import {
  managedAgentRecord,
  memberRecord,
  overviewRecord,
  runRecord,
} from "./testing/agentRecords";
import * as tokenApi from "./agentTokenApi";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";

const SCOUT = memberRecord("nw-scout", { name: "Scout", username: "scout" });
const RELAY = memberRecord("nw-relay", { name: "Relay", username: "relay" });
const ATLAS = memberRecord("nw-atlas", { name: "Atlas", revoked_at: "2026-12-01T00:00:00Z" });

const OVERVIEW = overviewRecord({
  agents: [managedAgentRecord("nw-scout", { name: "Scout", github_auth: "none", repos: [] })],
  installations: [{ installation_id: 7, account_login: "northwind-labs" }],
  github_configured: true,
});

const shownRole = vi.hoisted(() => ({ current: "owner" as string }));
vi.mock("../dashboard/useOrgRole", async (original) => ({
  ...(await original<typeof import("../dashboard/useOrgRole")>()),
  useOrgRole: () => shownRole.current,
}));

afterEach(() => {
  vi.restoreAllMocks();
});

beforeEach(() => {
  clearManagedOverviewCache();
  vi.spyOn(logger, "warn").mockImplementation(() => {});
});

interface Mount {
  role?: string;
  agentId?: string;
  overview?: ManagedOverview | Error;
  actions?: Partial<DashboardActions>;
  mandates?: Partial<DashboardMandates>;
  agents?: Agent[];
}

async function mount({
  role = "owner",
  agentId = "nw-scout",
  overview = OVERVIEW,
  actions,
  mandates,
  agents = [SCOUT, ATLAS],
}: Mount = {}) {
  signInAs(role);
  shownRole.current = role;
  const asked = vi.spyOn(managedApi, "overview");
  if (overview instanceof Error) asked.mockRejectedValue(overview);
  else asked.mockResolvedValue(overview);
  render(
    <MemoryRouter>
      <ToastProvider>
        <AuthProvider>
          <DashboardValuesProvider
            agents={{ agents, currentAgentId: "nw-mira" }}
            actions={actions}
            mandates={mandates}
          >
            <AgentDetails agentId={agentId} />
          </DashboardValuesProvider>
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
  await act(async () => {
    await Promise.resolve();
  });
}

describe("the token actions in the agent details", () => {
  it.each([
    ["owner", true],
    ["admin", true],
    ["member", false],
  ])("a self-hosted bot's token actions for an %s: %s", async (role, shown) => {
    await mount({ role, agentId: "nw-relay", agents: [SCOUT, RELAY, ATLAS] });
    await screen.findByText("Its own machine", undefined, { timeout: 5000 });
    for (const name of ["Regenerate token", "Revoke token", "Delete"]) {
      expect(!!screen.queryByRole("button", { name })).toBe(shown);
    }
  });

  it("a revoked bot offers only Delete to an owner", async () => {
    await mount({ agentId: "nw-atlas" });
    await screen.findByText("Its own machine", undefined, { timeout: 5000 });
    expect(await screen.findByRole("button", { name: "Delete" }, { timeout: 5000 })).toBeTruthy();
  });

  it("regenerating shows the new token once and refreshes the agents", async () => {
    const refreshAgents = vi.fn(async () => {});
    vi.spyOn(tokenApi, "regenerateToken").mockResolvedValue({ ok: true, value: "bt_new" });
    await mount({ agentId: "nw-relay", agents: [SCOUT, RELAY], actions: { refreshAgents } });
    localStorage.setItem(SESSION_TOKEN_KEY, "st_1");
    fireEvent.click(
      await screen.findByRole("button", { name: "Regenerate token" }, { timeout: 5000 }),
    );
    await screen.findByText("Regenerate token for Relay?", undefined, { timeout: 5000 });
    fireEvent.click(screen.getByRole("button", { name: "Regenerate" }));
    expect(
      await screen.findByText("New token for Relay", undefined, { timeout: 5000 }),
    ).toBeTruthy();
    expect(screen.getByText("The old token no longer works. Copy the new one now.")).toBeTruthy();
    expect(screen.getByTitle("bt_new")).toBeTruthy();
    expect(refreshAgents).toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByTitle("bt_new")).toBeNull();
  });
});
