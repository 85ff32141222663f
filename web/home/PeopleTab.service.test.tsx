import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { AuthProvider } from "../core/AuthProvider";
import { setClientEnvironment } from "../core/clientEnvironment";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import { normaliseAgents, type Agent } from "../core/dashboardRules";
import { EngineClient } from "../core/engineClient";
import { fetchAgents } from "../core/roomCalls";
import { KEYS } from "../core/sessionKeys";
import { ToastProvider } from "../ui/ToastProvider";
import { useAgentTokenActions } from "../agents/useAgentTokenActions";
import { clearOrgRoleCache } from "../dashboard/useOrgRole";
import { PeopleTab } from "./PeopleTab";

const control = useLocalService();

afterEach(() => cleanup());

/** Signs `email` in as the session store keeps it and answers the space's members. */
async function signIn(email: string): Promise<{ agents: Agent[]; sessionToken: string }> {
  clearOrgRoleCache();
  localStorage.clear();
  const res = await fetch(`${control.origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "ovela-demo" }),
  });
  const body = await res.json();
  const keys: Record<string, string> = {
    [KEYS.token]: body.membership.ovela_token,
    [KEYS.refreshToken]: body.membership.ovela_refresh_token,
    [KEYS.space]: body.org.space_id,
    [KEYS.agentId]: body.membership.ovela_agent_id,
    [KEYS.sessionToken]: body.sessionToken,
    [KEYS.user]: JSON.stringify(body.user),
    [KEYS.org]: JSON.stringify(body.org),
    [KEYS.orgs]: JSON.stringify(body.orgs),
  };
  for (const [key, value] of Object.entries(keys)) localStorage.setItem(key, value);
  setClientEnvironment({ isDesktop: () => true });
  EngineClient.configure(
    {
      token: body.membership.ovela_token,
      refreshToken: body.membership.ovela_refresh_token,
      space: body.org.space_id,
    },
    {},
  );
  const agents = normaliseAgents(await fetchAgents(body.org.space_id));
  return { agents, sessionToken: body.sessionToken };
}

function Host() {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const tokenActions = useAgentTokenActions({ setError, setBusy });
  return (
    <>
      {error && <div data-testid="page-error">{error}</div>}
      <PeopleTab setError={setError} busy={busy} setBusy={setBusy} tokenActions={tokenActions} />
    </>
  );
}

function mount(agents: Agent[], me: string) {
  return render(
    <MemoryRouter initialEntries={["/dashboard?tab=people"]}>
      <ToastProvider>
        <AuthProvider>
          <DashboardValuesProvider
            agents={{ agents, currentAgentId: me }}
            mandates={{ mandatesSupported: false }}
          >
            <Host />
          </DashboardValuesProvider>
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}

async function pendingEmails(sessionToken: string): Promise<string[]> {
  const res = await fetch(`${control.origins.app}/api/invites`, {
    headers: { Authorization: `Bearer ${sessionToken}` },
  });
  const body = (await res.json()) as { invites: { email: string }[] };
  return body.invites.map((i) => i.email);
}

const invite = (email: string) => {
  fireEvent.click(screen.getByRole("button", { name: "Invite person" }));
  const dialog = screen.getByRole("dialog", { name: "Invite User" });
  fireEvent.change(within(dialog).getByLabelText("Email address"), { target: { value: email } });
  fireEvent.click(within(dialog).getByRole("button", { name: "Send Invite" }));
};

describe("the People tab against the service", () => {
  it("reads the organisation roles, invites with the link of an unsent mail, and cancels", async () => {
    const { agents, sessionToken } = await signIn("alice@northwind.test");
    mount(agents, "nw-alice");
    const row = (id: string) => document.getElementById(`agent-${id}`)!;
    await waitFor(() => expect(within(row("nw-alice")).getByText("Owner")).toBeTruthy());
    expect(within(row("nw-bruno")).getByText("Admin")).toBeTruthy();
    expect(within(row("nw-chen")).getByText("Member")).toBeTruthy();

    invite("kim@northwind.test");
    await screen.findByText("Invite created");
    expect((screen.getByLabelText("Invite link") as HTMLInputElement).value).toMatch(
      /\/invite\/inv_/,
    );
    const pending = await screen.findByRole("region", { name: "Pending Invites" });
    await within(pending).findByText("kim@northwind.test");
    expect(await pendingEmails(sessionToken)).toContain("kim@northwind.test");

    fireEvent.click(within(pending).getByRole("button", { name: "Cancel" }));
    await waitFor(() =>
      expect(screen.queryByRole("region", { name: "Pending Invites" })).toBeNull(),
    );
    expect(await pendingEmails(sessionToken)).not.toContain("kim@northwind.test");
  });

  it("shows the service's refusal of a member's invitation in the page's error box", async () => {
    const { agents, sessionToken } = await signIn("chen@northwind.test");
    mount(agents, "nw-chen");
    invite("kim@northwind.test");
    expect((await screen.findByTestId("page-error")).textContent).toBe(
      "Only owners and admins can invite people",
    );
    // The dialog stays for another try, and nothing was created.
    expect(screen.getByRole("dialog", { name: "Invite User" })).toBeTruthy();
    expect(await pendingEmails(sessionToken)).not.toContain("kim@northwind.test");
  });
});
