import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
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

const SCOUT = memberRecord("nw-scout", { name: "Scout", username: "scout" });
const ATLAS = memberRecord("nw-atlas", { name: "Atlas", revoked_at: "2026-12-01T00:00:00Z" });

const OVERVIEW = overviewRecord({
  agents: [managedAgentRecord("nw-scout", { name: "Scout", github_auth: "none", repos: [] })],
  installations: [{ installation_id: 7, account_login: "northwind-labs" }],
  github_configured: true,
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

describe("the agent details", () => {
  it("show a revoked self-hosted agent as revoked, with no token actions", async () => {
    await mount({ agentId: "nw-atlas" });
    await screen.findByText("Its own machine");
    expect(screen.getByText("Revoked")).toBeTruthy();
    expect(screen.queryByText(/Runs on its own machine/)).toBeNull();
    for (const name of ["Regenerate token", "Revoke token", "Remove agent", "Stop"]) {
      expect(screen.queryByRole("button", { name })).toBeNull();
    }
  });

  it("show nothing for an agent the space does not have", async () => {
    await mount({ agentId: "nobody" });
    expect(document.querySelector("[data-agent-details]")).toBeNull();
  });

  it("say why the managed agents did not load, and go on from the member record", async () => {
    await mount({ overview: new ManagedError(500, "Backend down") });
    await screen.findByText("Couldn't load managed agents: Backend down");
    expect(screen.getByText("ID")).toBeTruthy();
  });

  it("remove a managed agent after the confirmation, then refresh the agents", async () => {
    const remove = vi.spyOn(managedApi, "removeAgent").mockResolvedValue(undefined);
    const refreshAgents = vi.fn(async () => {});
    await mount({ actions: { refreshAgents } });
    fireEvent.click(await screen.findByRole("button", { name: "Remove agent" }));
    const dialog = screen.getByRole("dialog", { name: "Remove Scout?" });
    expect(
      within(dialog).getByText("Its current work stops and its access is revoked."),
    ).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Remove" }));
    await screen.findByText("Scout removed");
    expect(remove).toHaveBeenCalledWith("nw-scout");
    expect(refreshAgents).toHaveBeenCalledTimes(1);
  });

  it("connect GitHub from the picker: search above 8 repos, picks without regard to case", async () => {
    const repos = Array.from({ length: 10 }, (_, i) => `northwind-labs/repo-${i}`);
    vi.spyOn(managedApi, "installationRepos").mockResolvedValue([...repos, "northwind-labs/Docs"]);
    const connect = vi.spyOn(managedApi, "connectGithub").mockResolvedValue(undefined);
    await mount();
    await screen.findByText("Not connected · chat only");
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    screen.getByText("Repos Scout works in · northwind-labs");
    const search = await screen.findByRole("searchbox", { name: "Search repos" });
    fireEvent.change(search, { target: { value: "DOCS" } });
    expect(screen.getAllByRole("checkbox")).toHaveLength(1);
    fireEvent.click(screen.getByRole("checkbox", { name: "northwind-labs/Docs" }));
    screen.getByText("1 picked");
    fireEvent.change(search, { target: { value: "nothing-like-it" } });
    screen.getByText("No repo matches.");
    const picker = document.querySelector("[data-repo-picker]") as HTMLElement;
    fireEvent.click(within(picker).getByRole("button", { name: "Connect" }));
    await screen.findByText("Scout works in 1 repo from its next task.");
    expect(connect).toHaveBeenCalledWith("nw-scout", {
      installation_id: 7,
      repos: ["northwind-labs/Docs"],
    });
  });

  it("keep a refused connection in the picker, offering to connect GitHub again", async () => {
    vi.spyOn(managedApi, "installationRepos").mockResolvedValue(["northwind-labs/engine"]);
    vi.spyOn(managedApi, "connectGithub").mockRejectedValue(
      new ManagedError(400, "The GitHub App is no longer installed there", true),
    );
    await mount();
    fireEvent.click(await screen.findByRole("button", { name: "Connect" }));
    fireEvent.click(await screen.findByRole("checkbox", { name: "northwind-labs/engine" }));
    const picker = document.querySelector("[data-repo-picker]") as HTMLElement;
    fireEvent.click(within(picker).getByRole("button", { name: "Connect" }));
    await screen.findByText("The GitHub App is no longer installed there");
    expect(screen.getByRole("button", { name: "Connect GitHub again" })).toBeTruthy();
  });

  it("tell a member that an owner or admin can connect it, without a form", async () => {
    await mount({ role: "member", overview: { ...OVERVIEW, can_manage: false } });
    await screen.findByText("Not connected · an owner or admin can connect it");
    expect(screen.queryByRole("button", { name: "Connect" })).toBeNull();
    expect(screen.queryByRole("form")).toBeNull();
    expect(screen.getByText("$5.00 per task")).toBeTruthy();
  });

  it("show more finished runs on request, at most 8", async () => {
    const runs = Array.from({ length: 12 }, (_, i) =>
      runRecord(`r${i}`, { agent_id: "nw-scout", started_ms: 1000 + i, ended_ms: 2000 + i }),
    );
    await mount({ overview: { ...OVERVIEW, runs } });
    const list = await screen.findByRole("list", { name: "Recent runs" });
    expect(within(list).getAllByRole("listitem")).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Show 5 more" }));
    expect(within(list).getAllByRole("listitem")).toHaveLength(8);
    fireEvent.click(screen.getByRole("button", { name: "Show fewer" }));
    expect(within(list).getAllByRole("listitem")).toHaveLength(3);
  });
});

describe("the mandate section", () => {
  const summaries = {
    "nw-scout": [
      { set_id: "a", name: "House style", revision: 3, position: 1, status: "published" },
      { set_id: "b", name: "Review rules", revision: 1, position: 2, status: "draft" },
    ],
  };

  it("shows only while the space supports mandates", async () => {
    await mount({ mandates: { mandatesSupported: false } });
    await screen.findByText("Setup");
    expect(screen.queryByText("Mandate")).toBeNull();
  });

  it("lists the sets in order, asks for a fresh summary, and opens the sub-page with the mandate panel until Escape", async () => {
    const refreshMandateSummary = vi.fn(async () => {});
    await mount({
      mandates: { mandatesSupported: true, mandateSummaries: summaries },
      actions: { refreshMandateSummary },
    });
    const names = (await screen.findAllByText(/House style|Review rules/)).map(
      (e) => e.textContent,
    );
    expect(names).toEqual(["House style", "Review rules"]);
    expect(screen.getByText("Draft")).toBeTruthy();
    expect(refreshMandateSummary).toHaveBeenCalledWith("nw-scout");
    fireEvent.click(screen.getByRole("button", { name: "Manage" }));
    screen.getByText("Mandate for Scout");
    await waitFor(() => expect(document.querySelector("[data-mandate-panel]")).not.toBeNull());
    fireEvent.keyDown(window, { key: "Escape" });
    await screen.findByText("Setup");
  });

  it.each([
    ["owner", {}, "Attach"],
    ["member", summaries, "View"],
  ])("offers %s with %j: %s", async (role, given, action) => {
    await mount({
      role,
      mandates: { mandatesSupported: true, mandateSummaries: { "nw-scout": [], ...given } },
    });
    expect(await screen.findByRole("button", { name: action })).toBeTruthy();
  });
});
