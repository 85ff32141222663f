import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeServer, type Answer } from "../shell/testing/signedOutHarness";
import { OrgSwitcher } from "./OrgSwitcher";
import { SpaceModal } from "./SpaceModal";
import { SpacePeople } from "./SpacePeople";
import { pretendLayout } from "../ui/testing/pretendLayout";
import { ME, ORG, mountAdmin, signInAs } from "./testing/adminHarness";

const INVITES: Answer = {
  json: {
    invites: [
      {
        id: "iv1",
        email: "lee@northwind.test",
        role: "member",
        expires_at: "2027-01-09T00:00:00Z",
      },
    ],
  },
};
const ROLES: Answer = {
  json: {
    agents: [
      { agent_id: ME, role: "admin", linked_user_email: "mira@northwind.test" },
      { agent_id: "nw-sam", role: "member", linked_user_email: null },
    ],
  },
};

function backend(extra: Record<string, Answer> = {}) {
  return fakeServer({
    "GET /api/invites": INVITES,
    "GET /api/agents": ROLES,
    "GET /api/me": { json: { org: ORG } },
    ...extra,
  });
}

const OTHER_ORG = { ...ORG, id: 2, name: "Harbor Goods", space_id: "harbor" };

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.unstubAllGlobals());

describe("People tab by role", () => {
  it("offers an admin Admin and Member, Remove on others and Cancel on invitations", async () => {
    signInAs("admin");
    backend();
    mountAdmin(<SpacePeople />);
    const list = screen.getByRole("list", { name: "People" });
    await screen.findByText("lee@northwind.test");
    expect(
      within(list)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual([
      expect.stringContaining("Mira Chen (you)Admin · mira@northwind.test"),
      expect.stringContaining("Sam OrtizMember"),
    ]);
    expect(screen.getByText("2 people")).toBeTruthy();
    expect(within(list).getAllByRole("button", { name: "Remove" })).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Cancel" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Invite" }));
    const select = screen.getByLabelText("Role") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(["Admin", "Member"]);
    expect(select.value).toBe("member");
    expect(screen.getByText(/Can chat in channels\./)).toBeTruthy();
  });

  it("shows a member no Invite, no Remove and no Cancel", async () => {
    signInAs("member");
    backend();
    mountAdmin(<SpacePeople />);
    await screen.findByText("lee@northwind.test");
    expect(screen.queryByRole("button", { name: "Invite" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
  });

  it("shows the invite link when the mail could not be sent, then reloads the invitations", async () => {
    signInAs("owner");
    const calls = backend({
      "POST /api/invites": {
        json: { email_sent: false, invite_url: "https://app.test/invite/inv_1" },
      },
    });
    mountAdmin(<SpacePeople />);
    fireEvent.click(screen.getByRole("button", { name: "Invite" }));
    expect(
      [...(screen.getByLabelText("Role") as HTMLSelectElement).options].map((o) => o.value),
    ).toEqual(["owner", "admin", "member"]);
    fireEvent.change(screen.getByLabelText("Email"), {
      target: { value: "  kai@northwind.test " },
    });
    fireEvent.click(screen.getByRole("button", { name: "Send invite" }));
    const panel = await screen.findByTestId("invite-link-panel");
    expect(panel.textContent).toContain("The email to kai@northwind.test could not be sent");
    expect(panel.textContent).toContain("https://app.test/invite/inv_1");
    expect(calls.find((c) => c.method === "POST")!.body).toEqual({
      email: "kai@northwind.test",
      role: "member",
    });
    await waitFor(() =>
      expect(
        calls.filter((c) => c.url.pathname === "/api/invites" && c.method === "GET"),
      ).toHaveLength(2),
    );
    expect(screen.queryByLabelText("Email")).toBeNull();
  });

  it("keeps an invitation whose cancel failed and shows the answer's error", async () => {
    signInAs("owner");
    backend({ "DELETE /api/invites": { status: 404, json: { error: "No such invitation" } } });
    mountAdmin(<SpacePeople />);
    fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    expect((await screen.findByRole("alert")).textContent).toBe("No such invitation");
    expect(screen.getByText("lee@northwind.test")).toBeTruthy();
  });
});

describe("removing a person", () => {
  const startRemoval = async () => {
    const list = screen.getByRole("list", { name: "People" });
    fireEvent.click(within(list).getByRole("button", { name: "Remove" }));
    const dialog = await screen.findByRole("dialog", { name: "Delete Sam Ortiz?" });
    const confirm = within(dialog).getByRole("button", { name: "Delete permanently" });
    return { dialog, confirm: confirm as HTMLButtonElement };
  };

  it("asks for the typed agent id, deletes, and reloads the members", async () => {
    signInAs("owner");
    const calls = backend({ "DELETE /api/agents/nw-sam": { json: { success: true } } });
    const refreshAgents = vi.fn(async () => {});
    mountAdmin(<SpacePeople />, { actions: { refreshAgents } });
    const { dialog, confirm } = await startRemoval();
    const field = within(dialog).getByPlaceholderText("Type agent ID to confirm");
    for (const typed of ["NW-SAM", "nw-sam ", "Sam Ortiz"]) {
      fireEvent.change(field, { target: { value: typed } });
      expect(confirm.disabled).toBe(true);
    }
    fireEvent.change(field, { target: { value: "nw-sam" } });
    fireEvent.click(confirm);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const deletion = calls.find((c) => c.method === "DELETE")!;
    expect(deletion.url.pathname + deletion.url.search).toBe("/api/agents/nw-sam?action=delete");
    expect(refreshAgents).toHaveBeenCalled();
  });

  it("keeps the dialog and shows the answer's error on the tab when the deletion is refused", async () => {
    signInAs("admin");
    backend({
      "DELETE /api/agents/nw-sam": {
        status: 403,
        json: { error: "Only an owner can remove an owner" },
      },
    });
    mountAdmin(<SpacePeople />);
    const { dialog, confirm } = await startRemoval();
    fireEvent.change(within(dialog).getByPlaceholderText("Type agent ID to confirm"), {
      target: { value: "nw-sam" },
    });
    fireEvent.click(confirm);
    await waitFor(() =>
      expect(screen.getAllByRole("alert").map((a) => a.textContent)).toContain(
        "Only an owner can remove an owner",
      ),
    );
    expect(dialog.isConnected).toBe(true);
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("Space sheet by role", () => {
  const open = () => mountAdmin(<SpaceModal org={{ ...ORG }} onClose={() => {}} />);

  it.each([
    ["member", false, false],
    ["admin", true, false],
    ["owner", true, true],
  ])("a %s sees the name Edit; Mode switch %j; Delete space %j", (role, mode, del) => {
    signInAs(role);
    backend();
    open();
    expect(screen.getByRole("button", { name: "Edit" })).toBeTruthy();
    expect(!!screen.queryByRole("radiogroup", { name: "Mode" })).toBe(mode);
    expect(!!screen.queryByText("Delete space")).toBe(del);
    expect(
      screen.getByText(
        mode
          ? "Changes the menu and Home for everyone in the space. Nothing is deleted."
          : "Owners and admins can change this.",
      ),
    ).toBeTruthy();
  });

  it("enables the final deletion only for the exact name", async () => {
    signInAs("owner");
    backend({ "DELETE /api/orgs": { json: { success: true } } });
    open();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    const confirm = screen.getByRole("button", { name: "Delete Space" }) as HTMLButtonElement;
    const field = screen.getByPlaceholderText("Northwind Labs");
    for (const typed of ["northwind labs", " Northwind Labs", "Northwind Labs "]) {
      fireEvent.change(field, { target: { value: typed } });
      expect(confirm.disabled).toBe(true);
    }
    fireEvent.change(field, { target: { value: "Northwind Labs" } });
    expect(confirm.disabled).toBe(false);
  });

  it("leaves name editing on Escape without closing the sheet", () => {
    pretendLayout();
    signInAs("member");
    backend();
    const onClose = vi.fn();
    mountAdmin(<SpaceModal org={{ ...ORG }} onClose={onClose} />);
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    fireEvent.keyDown(screen.getByLabelText("Space name"), { key: "Escape" });
    expect(screen.queryByLabelText("Space name")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("refuses a rename answered for another organisation", async () => {
    signInAs("owner");
    backend({ "PATCH /api/orgs": { json: { org: { ...ORG, id: 2, name: "Other" } } } });
    open();
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    fireEvent.change(screen.getByLabelText("Space name"), { target: { value: "Northwind" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Your active space changed in another tab. Reload.",
    );
    expect(JSON.parse(localStorage.getItem("ovela_org")!).name).toBe("Northwind Labs");
  });

  it.each([
    ["the deletion", "DELETE", "Failed to delete space"],
    ["the mode change", "PATCH", "Could not switch. Try again."],
  ])(
    "refuses %s while the backend's current organisation is another one",
    async (_what, method, unknownText) => {
      signInAs("owner");
      const start = () => {
        if (method === "PATCH") {
          fireEvent.click(screen.getByRole("radio", { name: "Business" }));
          return;
        }
        fireEvent.click(screen.getByRole("button", { name: "Delete" }));
        fireEvent.click(screen.getByRole("button", { name: "Continue" }));
        fireEvent.change(screen.getByPlaceholderText("Northwind Labs"), {
          target: { value: "Northwind Labs" },
        });
        fireEvent.click(screen.getByRole("button", { name: "Delete Space" }));
      };
      const answers = {
        "DELETE /api/orgs": { json: { success: true } },
        "PATCH /api/orgs": { json: { org: { ...OTHER_ORG, product: "business" } } },
      };
      let calls = backend({ ...answers, "GET /api/me": { json: { org: OTHER_ORG } } });
      const view = open();
      start();
      expect((await screen.findByRole("alert")).textContent).toBe(
        "Your active space changed in another tab. Reload.",
      );
      expect(calls.filter((c) => c.method === method)).toEqual([]);
      expect(localStorage.getItem("ovela_token")).not.toBeNull();
      expect(JSON.parse(localStorage.getItem("ovela_org")!)).toMatchObject({
        id: 1,
        product: "teams",
      });
      view.unmount();

      // When the backend cannot say, nothing is sent either.
      calls = backend({ ...answers, "GET /api/me": { status: 503, json: {} } });
      open();
      start();
      expect((await screen.findByRole("alert")).textContent).toBe(unknownText);
      expect(calls.filter((c) => c.method === method)).toEqual([]);
    },
  );

  it("switches the mode and takes the answered organisation", async () => {
    signInAs("admin");
    const calls = backend({
      "PATCH /api/orgs": { json: { org: { ...ORG, product: "business", role: "admin" } } },
    });
    open();
    fireEvent.click(screen.getByRole("radio", { name: "Business" }));
    await screen.findByText("Switched to Ovela for Business");
    expect(calls.find((c) => c.method === "PATCH")!.body).toEqual({ product: "business" });
    expect(JSON.parse(localStorage.getItem("ovela_org")!).product).toBe("business");
  });
});

describe("organisation switcher", () => {
  it.each([
    ["owner", true],
    ["admin", false],
    ["member", false],
  ])("a %s sees Rename organization: %j", async (role, shown) => {
    signInAs(role);
    backend({ "GET /api/orgs": { json: { orgs: [{ ...ORG, role }] } } });
    mountAdmin(<OrgSwitcher org={{ ...ORG, role }} />);
    fireEvent.click(screen.getByTitle("Switch organization"));
    await screen.findByRole("menu", { name: "Organizations" });
    expect(!!screen.queryByText("Rename organization")).toBe(shown);
  });

  it("refuses a rename answered for another organisation", async () => {
    signInAs("owner");
    backend({
      "GET /api/orgs": { json: { orgs: [{ ...ORG, role: "owner" }] } },
      "PATCH /api/orgs": { json: { org: { ...OTHER_ORG, name: "Northwind" } } },
    });
    mountAdmin(<OrgSwitcher org={{ ...ORG, role: "owner" }} />);
    fireEvent.click(screen.getByTitle("Switch organization"));
    fireEvent.click(await screen.findByText("Rename organization"));
    fireEvent.change(screen.getByLabelText("Organization name"), {
      target: { value: "Northwind" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(
      await screen.findByText("Your active space changed in another tab. Reload."),
    ).toBeTruthy();
    expect(JSON.parse(localStorage.getItem("ovela_org")!)).toMatchObject({
      id: 1,
      name: "Northwind Labs",
    });
    expect(screen.getByRole("dialog", { name: "Rename organization" })).toBeTruthy();
  });

  it("only closes the menu when the current organisation is chosen", async () => {
    signInAs("member");
    const calls = backend({ "GET /api/orgs": { json: { orgs: [{ ...ORG, role: "member" }] } } });
    mountAdmin(<OrgSwitcher org={{ ...ORG, role: "member" }} />);
    fireEvent.click(screen.getByTitle("Switch organization"));
    fireEvent.click(await screen.findByRole("menuitemradio", { name: /Northwind Labs/ }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(calls.some((c) => c.url.pathname === "/api/orgs/switch")).toBe(false);
  });
});

describe("role from the account", () => {
  it("asks once per session token and writes the role into the session", async () => {
    signInAs(null);
    const calls = backend({
      "GET /api/me": { json: { org: { ...ORG, role: "admin" }, membership: { role: "admin" } } },
    });
    mountAdmin(
      <>
        <SpaceModal org={{ ...ORG }} onClose={() => {}} />
        <SpacePeople />
      </>,
    );
    await screen.findByRole("radiogroup", { name: "Mode" });
    await act(async () => {});
    expect(calls.filter((c) => c.url.pathname === "/api/me")).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem("ovela_org")!).role).toBe("admin");
  });
});
