import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadBlocks, resetBlocks } from "../core/blocksStore";
import { groupRoomsByKind, type RoomListEntry } from "../core/dashboardRules";
import { agentRecord, roomEntry } from "../shell/testing/paletteFixtures";
import { fakeServer } from "../shell/testing/signedOutHarness";
import AccountPage from "./AccountPage";
import { AccountMenuContext, type AccountMenuContextValue } from "./accountMenu";
import MenuPage from "./MenuPage";
import { menuValue, mountAccount, seedSession, setWidth, where } from "./testing/accountHarness";

/** The row of a blocked agent once it is drawn. */
const blockedRow = (agent: string) =>
  waitFor(() => {
    const row = document.querySelector<HTMLElement>(`[data-blocked="${agent}"]`);
    if (!row) throw new Error(`no row for ${agent}`);
    return row;
  });

function room(id: string, unread: number): RoomListEntry {
  return { ...roomEntry(id, id, { type: "group" }), unread_count: unread };
}

const PEOPLE = [agentRecord("me", "Me", "user"), agentRecord("bob", "Bob", "user")];

function mount(node: ReactNode, rooms: RoomListEntry[] = []) {
  return mountAccount(node, {
    agents: PEOPLE,
    rooms: { rooms, roomsByKind: groupRoomsByKind(rooms, new Set(), "me") },
    path: "/dashboard/menu",
  });
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("ovela_theme", "dark");
  resetBlocks();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the Menu page", () => {
  function mountMenu(fields: Partial<AccountMenuContextValue> = {}, rooms: RoomListEntry[] = []) {
    seedSession("owner");
    fakeServer({ "GET /api/orgs": { json: {} } });
    setWidth(390);
    const value = menuValue({ showLogs: false, inboxCount: 3, ...fields });
    mount(
      <AccountMenuContext.Provider value={value}>
        <MenuPage />
      </AccountMenuContext.Provider>,
      rooms,
    );
    return value;
  }
  const sectionOf = (title: string) =>
    within(screen.getByRole("heading", { name: title }).parentElement!);

  it("runs Edit profile from the identity block", () => {
    const value = mountMenu();
    fireEvent.click(screen.getByRole("button", { name: "Me, edit profile" }));
    expect(value.onEditName).toHaveBeenCalled();
  });

  it("shows the identity without the edit button to a member without an agent id", () => {
    mountMenu({ onEditName: undefined });
    expect(screen.queryByRole("button", { name: /edit profile/ })).toBeNull();
    expect(screen.getByText("me@example.com")).toBeTruthy();
  });

  it.each([
    ["an owner", {}, ["Space", "Connections", "Usage"]],
    ["a member", { showUsage: false }, ["Space", "Connections"]],
    ["a space with a log room", { showLogs: true }, ["Space", "Connections", "Logs", "Usage"]],
  ])("lists the space entries for %s", (_, fields, labels) => {
    mountMenu(fields);
    const rows = sectionOf("Space").getAllByRole("button");
    expect(rows.map((row) => row.textContent)).toEqual(labels.map((label) => `${label}›`));
  });

  it("switches the theme from the Dark theme row", () => {
    mountMenu();
    const toggle = screen.getByRole("switch", { name: "Dark theme" });
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(toggle);
    expect(screen.getByRole("switch", { name: "Dark theme" }).getAttribute("aria-checked")).toBe(
      "false",
    );
  });

  it("opens the Account page and logs out", () => {
    const value = mountMenu();
    fireEvent.click(screen.getByRole("button", { name: /Log out/ }));
    expect(value.onLogout).toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: /Blocked, legal, delete/ }));
    expect(where()).toBe("/dashboard/account");
  });

  it("counts the chats' unread messages in the tab bar, 99+ above 99", () => {
    mountMenu({}, [room("a", 60), room("b", 45)]);
    const tabs = within(screen.getByRole("navigation", { name: "Menu tabs" }));
    expect(tabs.getByRole("button", { name: /Chats/ }).textContent).toContain("99+");
  });

  it("leaves for /dashboard when the window widens", () => {
    mountMenu();
    expect(where()).toBe("/dashboard/menu");
    act(() => {
      setWidth(1024);
      window.dispatchEvent(new Event("resize"));
    });
    expect(where()).toBe("/dashboard");
  });

  it("draws nothing outside the frame", () => {
    seedSession("owner");
    fakeServer({ "GET /api/orgs": { json: {} } });
    setWidth(390);
    mount(<MenuPage />);
    expect(document.querySelector("[data-menu-page]")).toBeNull();
  });
});

describe("the Account page", () => {
  function mountPage(routes: Record<string, Parameters<typeof fakeServer>[0][string]>) {
    seedSession("owner");
    setWidth(1280);
    const calls = fakeServer({ "GET /api/orgs": { json: {} }, ...routes });
    mount(<AccountPage />);
    void loadBlocks();
    return calls;
  }
  const blocked = {
    blocked: [
      { agent_id: "bob", blocked_at: "2026-01-01" },
      { agent_id: "gone", blocked_at: "2026-01-02" },
    ],
  };

  it("lists the blocked by name, and by agent id alone once they left", async () => {
    mountPage({ "GET /api/me/blocks": { json: blocked } });
    const bob = await blockedRow("bob");
    expect(bob.textContent).toContain("Bob");
    expect(bob.textContent).toContain("bob");
    const gone = document.querySelector('[data-blocked="gone"]') as HTMLElement;
    expect(within(gone).getAllByText("gone")).toHaveLength(1);
  });

  it("says so when nobody is blocked", async () => {
    mountPage({ "GET /api/me/blocks": { json: { blocked: [] } } });
    expect(await screen.findByText("You haven’t blocked anyone.")).toBeTruthy();
  });

  it("offers a retry when the list fails to load", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    mountPage({ "GET /api/me/blocks": { status: 500 } });
    const retry = await screen.findByRole("button", { name: "Retry" });
    fakeServer({ "GET /api/orgs": { json: {} }, "GET /api/me/blocks": { json: blocked } });
    fireEvent.click(retry);
    await blockedRow("bob");
  });

  it("shows a toast when an unblock fails", async () => {
    mountPage({
      "GET /api/me/blocks": { json: blocked },
      "DELETE /api/me/blocks/bob": { status: 500 },
    });
    const bob = await blockedRow("bob");
    fireEvent.click(within(bob).getByRole("button", { name: "Unblock" }));
    expect(await screen.findByText("Something went wrong. Try again.")).toBeTruthy();
  });

  async function openDeletion() {
    fireEvent.click(await screen.findByRole("button", { name: "Delete account…" }));
    const dialog = within(screen.getByRole("dialog", { name: "Delete your account?" }));
    return { dialog, field: dialog.getByLabelText("Your email") as HTMLInputElement };
  }

  it("enables the deletion only for the typed e-mail, in any case and with blanks around", async () => {
    mountPage({ "GET /api/me/blocks": { json: { blocked: [] } } });
    const { dialog, field } = await openDeletion();
    const confirm = () =>
      dialog.getByRole("button", { name: "Delete account" }) as HTMLButtonElement;
    expect(confirm().disabled).toBe(true);
    fireEvent.change(field, { target: { value: "someone@example.com" } });
    expect(confirm().disabled).toBe(true);
    fireEvent.change(field, { target: { value: "ME@Example.COM " } });
    expect(confirm().disabled).toBe(false);
  });

  it("lists the spaces that keep a sole owner from leaving", async () => {
    mountPage({
      "GET /api/me/blocks": { json: { blocked: [] } },
      "DELETE /api/me": {
        status: 409,
        json: { error: "sole_owner", spaces: [{ space_id: "s1", name: "Northwind Labs" }] },
      },
    });
    const { dialog, field } = await openDeletion();
    fireEvent.change(field, { target: { value: "me@example.com" } });
    fireEvent.click(dialog.getByRole("button", { name: "Delete account" }));
    expect(await dialog.findByText(/You’re the only owner of these spaces/)).toBeTruthy();
    expect(dialog.getByText("Northwind Labs")).toBeTruthy();
    expect(field.value).toBe("me@example.com");
  });

  it("shows any other failure under the field and clears it on cancel", async () => {
    mountPage({
      "GET /api/me/blocks": { json: { blocked: [] } },
      "DELETE /api/me": { status: 400, json: { error: "confirm_mismatch" } },
    });
    const { dialog, field } = await openDeletion();
    fireEvent.change(field, { target: { value: "me@example.com" } });
    fireEvent.click(dialog.getByRole("button", { name: "Delete account" }));
    expect((await dialog.findByRole("alert")).textContent).toBe("That isn’t your account’s email.");
    fireEvent.click(dialog.getByRole("button", { name: "Cancel" }));
    const again = await openDeletion();
    expect(again.field.value).toBe("");
    expect(again.dialog.queryByRole("alert")).toBeNull();
  });

  it("signs out once the account is deleted", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    mountPage({
      "GET /api/me/blocks": { json: { blocked: [] } },
      "DELETE /api/me": { json: { success: true } },
    });
    const { dialog, field } = await openDeletion();
    fireEvent.change(field, { target: { value: "me@example.com" } });
    fireEvent.click(dialog.getByRole("button", { name: "Delete account" }));
    await waitFor(() => expect(localStorage.getItem("ovela_token")).toBeNull());
  });
});
