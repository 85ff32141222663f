import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAgentTokenActions } from "../agents/useAgentTokenActions";
import { ME, mountAdmin, signInAs } from "../dashboard/testing/adminHarness";
import { fakeServer, type Answer } from "../shell/testing/signedOutHarness";
import { PeopleTab } from "./PeopleTab";

/** The page's share of the tab: the error box and the busy flag. */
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

const INVITES: Answer = {
  json: {
    invites: [{ id: "iv1", email: "lee@northwind.test", role: "admin", expires_at: "2027-01-09" }],
  },
};
// Sam has no organisation role in the backend's list; a role of another kind reads as it comes.
const ROLES: Answer = {
  json: {
    agents: [
      { agent_id: ME, role: "owner", linked_user_email: "mira@northwind.test" },
      { agent_id: "nw-old", role: "guest", linked_user_email: null },
    ],
  },
};

const rowOf = (id: string) => document.getElementById(`agent-${id}`)!;
const buttonsOf = (id: string) =>
  within(rowOf(id))
    .getAllByRole("button")
    .map((b) => b.textContent);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.unstubAllGlobals());

describe("the People tab", () => {
  it("lists people with the member first, roles from the backend, and no token action for a member", async () => {
    signInAs("member");
    fakeServer({ "GET /api/invites": INVITES, "GET /api/agents": ROLES });
    mountAdmin(<Host />);
    await screen.findByText("lee@northwind.test");
    const table = screen.getByRole("table", { name: "People" });
    const ids = within(table)
      .getAllByRole("row")
      .slice(1)
      .map((r) => r.id);
    expect(ids).toEqual([`agent-${ME}`, "agent-nw-sam", "agent-nw-old"]);
    await waitFor(() => expect(within(rowOf(ME)).getByText("Owner")).toBeTruthy());
    expect(within(rowOf("nw-sam")).getByText("Not joined")).toBeTruthy();
    expect(within(rowOf("nw-old")).getByText("guest")).toBeTruthy();
    expect(within(rowOf(ME)).getByText("you")).toBeTruthy();
    expect(rowOf("nw-old").className).toContain("opacity-50");
    for (const id of [ME, "nw-sam"]) expect(buttonsOf(id).slice(1)).toEqual(["Mandate"]);
  });

  it("offers an owner the token actions, but neither revoke nor delete on the own row", async () => {
    signInAs("owner");
    fakeServer({ "GET /api/invites": INVITES, "GET /api/agents": ROLES });
    mountAdmin(<Host />);
    await screen.findByText("lee@northwind.test");
    expect(buttonsOf(ME).slice(1)).toEqual(["Mandate", "Attach skill set", "Regenerate token"]);
    expect(buttonsOf("nw-sam").slice(1)).toEqual([
      "Mandate",
      "Attach skill set",
      "Regenerate token",
      "Revoke access",
      "Delete agent",
    ]);
    expect(buttonsOf("nw-old").slice(1)).toEqual(["Mandate", "Delete agent"]);
  });

  it.each([
    ["owner", ["Owner", "Admin", "Member"]],
    ["admin", ["Admin", "Member"]],
    ["member", null],
  ])("gives the %s's invite dialog the role choice %j", async (role, offered) => {
    signInAs(role);
    const calls = fakeServer({
      "GET /api/invites": INVITES,
      "GET /api/agents": ROLES,
      "POST /api/invites": { json: { email_sent: true } },
    });
    mountAdmin(<Host />);
    fireEvent.click(screen.getByRole("button", { name: "Invite person" }));
    const dialog = screen.getByRole("dialog", { name: "Invite User" });
    const select = within(dialog).queryByLabelText("Role");
    if (offered === null) expect(select).toBeNull();
    else {
      const options = within(select as HTMLElement).getAllByRole("option");
      expect(options.map((o) => o.textContent)).toEqual(offered);
    }
    fireEvent.change(within(dialog).getByLabelText("Email address"), {
      target: { value: " kim@northwind.test " },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Send Invite" }));
    await screen.findByText("Invite sent");
    expect(screen.getByText("kim@northwind.test will receive an email shortly")).toBeTruthy();
    const post = calls.find((c) => c.method === "POST")!;
    expect(post.body).toEqual({ email: "kim@northwind.test", role: "member" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the link of an invitation whose mail was not sent, and a refused cancel's error", async () => {
    signInAs("admin");
    fakeServer({
      "GET /api/invites": INVITES,
      "GET /api/agents": ROLES,
      "POST /api/invites": { json: { email_sent: false, invite_url: "/invite/inv_1" } },
      "DELETE /api/invites": { status: 403, json: { error: "Not yours to cancel" } },
    });
    mountAdmin(<Host />);
    fireEvent.click(screen.getByRole("button", { name: "Invite person" }));
    const dialog = screen.getByRole("dialog", { name: "Invite User" });
    fireEvent.change(within(dialog).getByLabelText("Email address"), {
      target: { value: "kim@northwind.test" },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Send Invite" }));
    await screen.findByText("Invite created");
    const link = screen.getByLabelText("Invite link") as HTMLInputElement;
    expect(link.value).toMatch(/\/invite\/inv_1$/);
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();

    const pending = screen.getByRole("region", { name: "Pending Invites" });
    fireEvent.click(within(pending).getByRole("button", { name: "Cancel" }));
    expect((await screen.findByTestId("page-error")).textContent).toBe("Not yours to cancel");
    expect(within(pending).getByText("lee@northwind.test")).toBeTruthy();
  });
});
