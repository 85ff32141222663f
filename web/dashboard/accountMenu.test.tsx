import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Agent } from "../core/dashboardRules";
import { agentRecord } from "../shell/testing/paletteFixtures";
import { fakeServer } from "../shell/testing/signedOutHarness";
import {
  AccountMenu,
  AccountMenuContext,
  accountMenuItems,
  type AccountMenuContextValue,
} from "./accountMenu";
import { EditProfileDialog, NewDmDialog } from "./ProfileDialogs";
import { menuValue, mountAccount as renderIn, seedSession, where } from "./testing/accountHarness";

function agent(id: string, name: string, fields: Partial<Agent> = {}): Agent {
  return { ...agentRecord(id, name, "user"), ...fields };
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("ovela_theme", "dark");
  seedSession("owner");
  fakeServer({ "GET /api/orgs": { json: {} } });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the account menu's items", () => {
  const env = { theme: "dark" as const, toggleTheme: () => {}, navigate: () => {} };
  const ids = (fields: Partial<AccountMenuContextValue>, theme: "light" | "dark" = "dark") =>
    accountMenuItems(menuValue(fields), { ...env, theme }).map((item) => item.id);

  it.each([
    [
      "an owner with a log room",
      {},
      ["edit-name", "theme", "space", "connections", "logs", "usage", "tour", "logout"],
    ],
    [
      "a member without a log room",
      { showUsage: false, showLogs: false },
      ["edit-name", "theme", "space", "connections", "tour", "logout"],
    ],
    [
      "a member without an agent id",
      { onEditName: undefined, onOpenSpace: undefined },
      ["theme", "connections", "logs", "usage", "tour", "logout"],
    ],
  ])("%s gets its items in order", (_, fields, expected) => {
    expect(ids(fields)).toEqual(expected);
  });

  it("names the theme it switches to and marks the open section", () => {
    const dark = accountMenuItems(menuValue({ active: "usage", spaceOpen: true }), env);
    expect(dark.find((item) => item.id === "theme")).toMatchObject({
      label: "Light theme",
      icon: "sun",
    });
    expect(dark.filter((item) => item.hint === "Open").map((item) => item.id)).toEqual([
      "space",
      "usage",
    ]);
    const light = accountMenuItems(menuValue(), { ...env, theme: "light" });
    expect(light.find((item) => item.id === "theme")?.label).toBe("Dark theme");
  });

  it("has no items outside the frame", () => {
    expect(accountMenuItems(null, env)).toEqual([]);
  });
});

describe("the account menu", () => {
  function mountMenu(fields: Partial<AccountMenuContextValue> = {}) {
    const value = menuValue(fields);
    renderIn(
      <AccountMenuContext.Provider value={value}>
        <AccountMenu />
      </AccountMenuContext.Provider>,
    );
    return value;
  }
  const openMenu = () => {
    fireEvent.click(screen.getByRole("button", { name: "Account menu" }));
    return within(screen.getByRole("menu", { name: "Account" }));
  };

  it("toggles the theme and closes", () => {
    mountMenu();
    fireEvent.click(openMenu().getByRole("menuitem", { name: "Light theme" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(openMenu().getByRole("menuitem", { name: "Dark theme" })).toBeTruthy();
  });

  it.each([
    ["Log out", "onLogout"],
    ["Edit profile", "onEditName"],
    ["Space", "onOpenSpace"],
  ] as const)("%s runs the frame's action", (label, action) => {
    const value = mountMenu();
    fireEvent.click(openMenu().getByRole("menuitem", { name: label }));
    expect(value[action]).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Take the tour", "/dashboard?tour=1"],
    ["Usage", "/dashboard/usage"],
    ["Connections", "/dashboard/connections"],
  ])("%s opens %s", (label, path) => {
    mountMenu();
    fireEvent.click(openMenu().getByRole("menuitem", { name: label }));
    expect(where()).toBe(path);
  });

  it("closes on Escape and on a press outside", () => {
    mountMenu();
    openMenu();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    openMenu();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    [{ sseStatus: "connected", appVersion: "1.4.0" }, "Live · v1.4.0", "Live updates: connected"],
    [{ sseStatus: "connected" }, "Live", "Live updates: connected"],
    [
      { sseStatus: "error", sseError: "Stream failed", appVersion: "dev" },
      "error · vdev",
      "Stream failed",
    ],
    [{ sseStatus: undefined }, "Offline", "Live updates: disconnected"],
  ])("with %o the foot reads %s and the dot's tooltip %s", (fields, foot, tooltip) => {
    mountMenu(fields);
    expect(screen.getByTitle(tooltip)).toBeTruthy();
    openMenu();
    expect(document.querySelector("[data-account-foot]")?.textContent).toBe(foot);
  });
});

describe("the Edit profile dialog", () => {
  function mountDialog(onClose = vi.fn(), onSaved = vi.fn()) {
    renderIn(<EditProfileDialog name="Me" onClose={onClose} onSaved={onSaved} />, {
      agents: [agent("me", "Me")],
    });
    return { onClose, onSaved, field: screen.getByLabelText("Display name") as HTMLInputElement };
  }
  const save = () => screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;

  it("starts focused on the current name and refuses a blank one", () => {
    const { field } = mountDialog();
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe("Me");
    fireEvent.change(field, { target: { value: "   " } });
    expect(save().disabled).toBe(true);
  });

  it("sends the trimmed name for the own agent, then closes and refreshes", async () => {
    const calls = fakeServer({
      "GET /api/orgs": { json: {} },
      "PATCH /v1/spaces/sp1/agents/me": { json: { ok: true } },
    });
    const { field, onClose, onSaved } = mountDialog();
    fireEvent.change(field, { target: { value: "  New Me " } });
    fireEvent.submit(field.form!);
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(onClose).toHaveBeenCalled();
    const patch = calls.find((call) => call.method === "PATCH")!;
    expect(patch.body).toEqual({ name: "New Me" });
  });

  it.each([
    [{ status: 409, json: { error: { message: "Name taken" } } }, "Name taken"],
    [{ status: 500, text: "oops" }, "Failed to update name"],
  ])("a failed save (%o) shows %s and keeps the typed name", async (answer, message) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fakeServer({ "GET /api/orgs": { json: {} }, "PATCH /v1/spaces/sp1/agents/me": answer });
    const { field, onClose } = mountDialog();
    fireEvent.change(field, { target: { value: "Other" } });
    fireEvent.submit(field.form!);
    expect(await screen.findByText(message)).toBeTruthy();
    expect(field.value).toBe("Other");
    expect(save().disabled).toBe(false);
    expect(onClose).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith("[app-shell] Failed to update name:", expect.anything());
  });

  it("cannot be cancelled while saving", async () => {
    let answer: (res: Response) => void = () => {};
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (input: RequestInfo | URL) =>
          new Promise<Response>((resolve) => {
            if (String(input).includes("/v1/spaces/")) answer = resolve;
            else resolve(new Response("{}"));
          }),
      ),
    );
    const { field, onClose } = mountDialog();
    fireEvent.submit(field.form!);
    const cancel = await screen.findByRole("button", { name: "Cancel" });
    await waitFor(() => expect(screen.getByRole("button", { name: "Saving…" })).toBeTruthy());
    fireEvent.click(cancel);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => answer(new Response("{}")));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });
});

describe("the New direct message dialog", () => {
  const people = [
    agent("me", "Me"),
    agent("bob", "Bob"),
    agent("bot", "Helper", { agent_type: "bot" }),
    agent("gone", "Gone", { revoked_at: "2026-02-01" }),
  ];

  it("lists the others, online first, as people or bots", () => {
    renderIn(<NewDmDialog onClose={() => {}} />, { agents: people, online: ["bot"] });
    const rows = screen.getAllByRole("button").filter((b) => b.dataset.agent);
    expect(rows.map((row) => row.textContent)).toEqual([
      "HelperBot · online",
      "BobPerson · offline",
    ]);
  });

  it("says so when nobody else is there", () => {
    renderIn(<NewDmDialog onClose={() => {}} />, { agents: [agent("me", "Me")] });
    expect(screen.getByText("Nobody else is in this workspace yet.")).toBeTruthy();
  });

  it("opens the answered room and closes", async () => {
    let answer: (room: string | null) => void = () => {};
    const createDm = vi.fn(() => new Promise<string | null>((resolve) => (answer = resolve)));
    const onClose = vi.fn();
    renderIn(<NewDmDialog onClose={onClose} />, { agents: people, actions: { createDm } });
    fireEvent.click(screen.getByRole("button", { name: /Bob/ }));
    expect(createDm).toHaveBeenCalledWith("bob");
    expect(screen.getByText("Opening…")).toBeTruthy();
    for (const row of screen.getAllByRole("button").filter((b) => b.dataset.agent)) {
      expect((row as HTMLButtonElement).disabled).toBe(true);
    }
    await act(async () => answer("dm/bob me"));
    expect(onClose).toHaveBeenCalled();
    expect(where()).toBe("/dashboard/rooms/dm%2Fbob%20me");
  });

  it("stays open with its rows enabled when no room comes back", async () => {
    const createDm = vi.fn(async () => null);
    const onClose = vi.fn();
    renderIn(<NewDmDialog onClose={onClose} />, { agents: people, actions: { createDm } });
    fireEvent.click(screen.getByRole("button", { name: /Bob/ }));
    await waitFor(() =>
      expect((screen.getByRole("button", { name: /Bob/ }) as HTMLButtonElement).disabled).toBe(
        false,
      ),
    );
    expect(onClose).not.toHaveBeenCalled();
  });
});
