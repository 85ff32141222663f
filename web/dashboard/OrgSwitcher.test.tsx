import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { MemoryRouter, useLocation } from "react-router";
import { AuthProvider, useAuthState } from "../core/AuthProvider";
import { fakeServer, type Answer } from "../shell/testing/signedOutHarness";
import { ToastProvider } from "../ui/ToastProvider";
import { OrgSwitcher } from "./OrgSwitcher";
import { clearOrgRoleCache } from "./useOrgRole";

const northwind = {
  id: 1,
  name: "Northwind Labs",
  space_id: "sp1",
  product: "teams",
  role: "owner",
};
const harbor = {
  id: 2,
  name: "Harbor Goods",
  space_id: "sp2",
  product: "business",
  role: "member",
};

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname}</output>;
}

function Switcher() {
  const { org } = useAuthState();
  return <OrgSwitcher org={org} />;
}

function mount(routes: Record<string, Answer>, role = "owner") {
  localStorage.setItem("ovela_token", "t");
  localStorage.setItem("ovela_space", "sp1");
  localStorage.setItem("ovela_agent", "me");
  localStorage.setItem("ovela_session", "s");
  localStorage.setItem("ovela_org", JSON.stringify({ ...northwind, role }));
  localStorage.setItem("ovela_orgs", JSON.stringify([{ ...northwind, role }]));
  const calls = fakeServer(routes);
  render(
    <MemoryRouter initialEntries={["/dashboard/works"]}>
      <ToastProvider>
        <AuthProvider>
          <Switcher />
          <Where />
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
  return calls;
}

const open = () => fireEvent.click(screen.getByTitle("Switch organization"));
const menu = () => screen.getByRole("menu", { name: "Organizations" });

beforeEach(() => {
  localStorage.clear();
  clearOrgRoleCache();
});

describe("OrgSwitcher", () => {
  it("opening asks for the organisations and lists them with role and edition", async () => {
    mount({ "GET /api/orgs": { json: { orgs: [northwind, harbor] } } });
    open();
    const harborItem = await screen.findByRole("menuitemradio", { name: /Harbor Goods/ });
    expect(harborItem.textContent).toContain("Member · Business");
    expect(harborItem.getAttribute("aria-checked")).toBe("false");
    const current = within(menu()).getByRole("menuitemradio", { name: /Northwind Labs/ });
    expect(current.getAttribute("aria-checked")).toBe("true");
    expect(current.textContent).toContain("Owner");
  });

  it("choosing the current organisation only closes the menu", () => {
    const calls = mount({ "GET /api/orgs": { json: {} } });
    open();
    fireEvent.click(within(menu()).getByRole("menuitemradio", { name: /Northwind Labs/ }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(calls.filter((c) => c.method === "POST")).toHaveLength(0);
  });

  it("a failed switch shows the server's reason and enables the entries again", async () => {
    mount({
      "GET /api/orgs": { json: { orgs: [northwind, harbor] } },
      "POST /api/orgs/switch": { status: 403, json: { error: "You left that organization." } },
    });
    open();
    fireEvent.click(await screen.findByRole("menuitemradio", { name: /Harbor Goods/ }));
    expect(screen.getByRole("menuitemradio", { name: /Switching…/ })).toHaveProperty(
      "disabled",
      true,
    );
    expect(await screen.findByText("You left that organization.")).toBeTruthy();
    expect(within(menu()).getByRole("menuitemradio", { name: /Harbor Goods/ })).toHaveProperty(
      "disabled",
      false,
    );
  });

  it("a switch that succeeds closes the menu and opens the dashboard", async () => {
    mount({
      "GET /api/orgs": { json: { orgs: [northwind, harbor] } },
      "POST /api/orgs/switch": {
        json: {
          sessionToken: "s2",
          membership: { ovela_token: "t2", ovela_refresh_token: "r2", ovela_agent_id: "me2" },
          org: harbor,
          orgs: [northwind, harbor],
        },
      },
    });
    open();
    fireEvent.click(await screen.findByRole("menuitemradio", { name: /Harbor Goods/ }));
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/dashboard"));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByTitle("Switch organization").textContent).toContain("Harbor Goods");
  });

  it.each(["admin", "member"])("an %s gets no Rename organization", (role) => {
    mount({ "GET /api/orgs": { json: {} } }, role);
    open();
    expect(within(menu()).queryByRole("menuitem", { name: "Rename organization" })).toBeNull();
  });

  it("an owner renames: unchanged names cannot be saved, a refusal is shown, success updates the session", async () => {
    const calls = mount({
      "GET /api/orgs": { json: {} },
      "PATCH /api/orgs": { status: 400, json: { error: "That name is taken." } },
    });
    open();
    fireEvent.click(within(menu()).getByRole("menuitem", { name: "Rename organization" }));
    const dialog = screen.getByRole("dialog", { name: "Rename organization" });
    const field = within(dialog).getByLabelText("Organization name");
    const save = within(dialog).getByRole("button", { name: "Save" });
    expect(save).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: "  Northwind Labs " } });
    expect(save).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: "  Northwind " } });
    fireEvent.click(save);
    expect(await within(dialog).findByRole("alert")).toHaveProperty(
      "textContent",
      "That name is taken.",
    );
    expect(calls.find((c) => c.method === "PATCH")?.body).toEqual({ name: "Northwind" });

    fakeServer({
      "PATCH /api/orgs": { json: { org: { id: 1, name: "Northwind", space_id: "sp1" } } },
    });
    fireEvent.click(save);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByTitle("Switch organization").textContent).not.toContain("Labs");
    expect(JSON.parse(localStorage.getItem("ovela_org") ?? "{}")).toMatchObject({
      name: "Northwind",
      role: "owner",
    });
  });

  it("Send error reports flips the stored preference", () => {
    mount({ "GET /api/orgs": { json: {} } });
    open();
    const item = within(menu()).getByRole("menuitemcheckbox", { name: "Send error reports" });
    expect(item.getAttribute("aria-checked")).toBe("false");
    fireEvent.click(item);
    expect(item.getAttribute("aria-checked")).toBe("true");
    expect(localStorage.getItem("ovela_telemetry_enabled")).toBe("true");
  });
});
