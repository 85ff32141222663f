import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { logger } from "../core/logger";
import { ToastProvider } from "../ui/ToastProvider";
import { ConnectorsCard } from "./ConnectorsCard";
import { InternetAccessCard } from "./InternetAccessCard";
import { ManagedError, managedApi } from "./managedApi";
import type { ConnectorSummary, EgressSettings, ManagedOverview } from "./managedRecords";

const overview = (canManage: boolean): ManagedOverview => ({
  can_manage: canManage,
  agents: [],
  runs: [],
  spend: { month_start_ms: 0, spent_usd: 0, budget_usd: null },
  installations: [],
  github_configured: true,
  connectors: [],
});

/** An `act` that runs the change as useManaged does, without toasts or reloads. */
const fakeAct = () =>
  vi.fn(async (operation: () => Promise<unknown>, _successText?: string) => {
    try {
      await operation();
      return true;
    } catch {
      return false;
    }
  });

function mountConnectors(connectors: ConnectorSummary[] = [], canManage = true) {
  const act = fakeAct();
  render(<ConnectorsCard data={overview(canManage)} connectors={connectors} act={act} />);
  return act;
}

const service = () => screen.getByRole("group", { name: "Service" });
const pick = (label: string) =>
  fireEvent.click(within(service()).getByRole("button", { name: label }));
const typeInto = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
const fieldLabels = () =>
  Array.from(document.querySelectorAll("form label"), (label) => label.textContent);

describe("the connectors card", () => {
  it("offers the seven presets and Other API right under the empty note", () => {
    mountConnectors();
    expect(screen.getByText(/^None yet\./)).toBeDefined();
    expect(screen.queryByText("Pick a service to connect")).toBeNull();
    expect(
      within(service())
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Sentry", "Jira", "Linear", "Notion", "Slack", "PostgreSQL", "MySQL", "Other API"]);
  });

  it("asks Jira for the API URL, the user name and the token under the fixed name jira", async () => {
    const save = vi.spyOn(managedApi, "saveConnector").mockResolvedValue();
    const act = mountConnectors();
    pick("Jira");
    expect(screen.getByRole("heading", { name: "Connect Jira" })).toBeDefined();
    expect(fieldLabels()).toEqual(["API URL", "Username or email", "API token"]);
    expect(screen.getByLabelText("API token").getAttribute("type")).toBe("password");
    typeInto("API URL", "https://northwind.atlassian.net/rest/api/3");
    typeInto("Username or email", "ops@northwind.test");
    typeInto("API token", "atl-token");
    fireEvent.click(screen.getByRole("button", { name: "Add connector" }));
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    expect(save.mock.calls[0]![0]).toBe("jira");
    expect(act.mock.calls[0]![1]).toBe("jira connected");
    // Back to the list once saved.
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Connect Jira" })).toBeNull());
  });

  it("offers Notion's sign-in while the server has it, and the token field on request", async () => {
    vi.spyOn(managedApi, "notionSignInAvailable").mockResolvedValue(true);
    const connect = vi.spyOn(managedApi, "notionConnectUrl").mockResolvedValue("mailto:x");
    mountConnectors();
    pick("Notion");
    await screen.findByRole("button", { name: "Continue in browser" });
    expect(screen.getByText(/^Sign in to Notion in your browser/)).toBeDefined();
    expect(fieldLabels()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Use a token instead" }));
    expect(screen.getByText(/^An internal integration secret/)).toBeDefined();
    expect(screen.getByText(/^Connects to/).textContent).toBe(
      "Connects to api.notion.com/v1 as notion · Edit",
    );
    expect(fieldLabels()).toEqual(["API key or token"]);
    expect(screen.queryByRole("button", { name: "Continue in browser" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    expect(fieldLabels()).toEqual(["Name", "API URL", "API key or token"]);
    expect((screen.getByLabelText("API URL") as HTMLInputElement).value).toBe(
      "https://api.notion.com/v1",
    );
    expect(connect).not.toHaveBeenCalled();
  });

  it("continues Notion's sign-in in the browser with the access chosen, without a success text", async () => {
    vi.spyOn(managedApi, "notionSignInAvailable").mockResolvedValue(true);
    const connect = vi
      .spyOn(managedApi, "notionConnectUrl")
      .mockResolvedValue("https://notion.example/oauth?state=1");
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const act = mountConnectors();
    pick("Notion");
    const go = await screen.findByRole("button", { name: "Continue in browser" });
    fireEvent.click(screen.getByRole("button", { name: "Read & write" }));
    fireEvent.click(go);
    await waitFor(() => expect(open).toHaveBeenCalledTimes(1));
    expect(connect).toHaveBeenCalledWith(false);
    expect(act.mock.calls[0]![1]).toBeUndefined();
    expect(open.mock.calls[0]![0]).toBe("https://notion.example/oauth?state=1");
    await waitFor(() =>
      expect(screen.queryByRole("heading", { name: "Connect Notion" })).toBeNull(),
    );
  });

  it("keeps a refused form with its input, and a form error sends nothing", async () => {
    const save = vi.spyOn(managedApi, "saveConnector");
    mountConnectors();
    pick("PostgreSQL");
    typeInto("Connection string", "postgres://app:hunter2@db.northwind.test/app");
    typeInto("Database password", "pw");
    fireEvent.click(screen.getByRole("button", { name: "Add connector" }));
    expect(screen.getByRole("alert").textContent).toBe(
      "Put the password in the field below, not in the URL",
    );
    expect(save).not.toHaveBeenCalled();

    save.mockRejectedValue(new ManagedError(400, "Connection refused"));
    typeInto("Connection string", "postgres://app@db.northwind.test/app");
    fireEvent.click(screen.getByRole("button", { name: "Add connector" }));
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    await screen.findByRole("button", { name: "Add connector" });
    expect((screen.getByLabelText("Connection string") as HTMLInputElement).value).toBe(
      "postgres://app@db.northwind.test/app",
    );
    expect((screen.getByLabelText("Database password") as HTMLInputElement).value).toBe("pw");
  });

  it("starts a fresh form for another preset", () => {
    mountConnectors();
    pick("Other API");
    typeInto("Name", "Billing");
    expect((screen.getByLabelText("Name") as HTMLInputElement).value).toBe("billing");
    fireEvent.change(screen.getByLabelText("Key goes in"), { target: { value: "header" } });
    expect(fieldLabels()).toContain("Header name");
    fireEvent.click(screen.getByRole("button", { name: "All services" }));
    pick("Other API");
    expect((screen.getByLabelText("Name") as HTMLInputElement).value).toBe("");
    expect(fieldLabels()).not.toContain("Header name");
  });

  it("badges rows by kind, then by address, else with a link", () => {
    mountConnectors([
      { name: "shop", upstream_url: "mariadb://app@db:3306/shop", read_only: true, kind: "mysql" },
      { name: "chat", upstream_url: "https://northwind.slack.com/api", read_only: false },
      { name: "billing", upstream_url: "https://api.example.com/v1/", read_only: true },
    ]);
    const row = (name: string) => document.querySelector(`[data-connector="${name}"]`)!;
    expect(row("shop").querySelector("[data-brand]")!.getAttribute("data-brand")).toBe("mysql");
    expect(row("shop").textContent).toContain("MySQL · db:3306/shop");
    expect(row("chat").querySelector("[data-brand]")!.getAttribute("data-brand")).toBe("slack");
    expect(row("chat").textContent).toContain("Read & write");
    expect(row("billing").querySelector("[data-brand]")!.getAttribute("data-brand")).toBe("");
    expect(row("billing").textContent).toContain("HTTP API · api.example.com/v1");
    expect(row("billing").querySelector("[title]")!.getAttribute("title")).toBe(
      "https://api.example.com/v1/",
    );
  });

  it("shows a member the list without any control", () => {
    mountConnectors(
      [{ name: "sentry", upstream_url: "https://sentry.io/api/0", read_only: true }],
      false,
    );
    expect(screen.queryAllByRole("button")).toEqual([]);
  });
});

// --- internet access ----------------------------------------------------------------

const settings = (patch: Partial<EgressSettings> = {}): EgressSettings => ({
  enabled: true,
  allow_write: false,
  mode: "open",
  denylist: ["pastebin.com"],
  approved: [],
  ...patch,
});

function mountInternet(canManage = true, onUnavailable?: () => void) {
  return render(
    <ToastProvider>
      <InternetAccessCard data={overview(canManage)} onUnavailable={onUnavailable} />
    </ToastProvider>,
  );
}

const writeSwitch = () =>
  screen.queryByRole("switch", { name: "Allow write requests (POST, PUT, PATCH, DELETE)" });

describe("the internet access card", () => {
  it.each([
    ["access is on and the server reports writes", settings(), true],
    ["access is off", settings({ enabled: false }), false],
    ["the server does not report writes", settings({ allow_write: undefined }), false],
  ])("offers the write switch only while %s", async (_, answer, shown) => {
    vi.spyOn(managedApi, "egress").mockResolvedValue(answer);
    mountInternet();
    await screen.findByRole("switch", { name: "Let managed agents reach the public internet" });
    expect(writeSwitch() !== null).toBe(shown);
  });

  it("leaves everything as it was when a change fails", async () => {
    vi.spyOn(managedApi, "egress").mockResolvedValue(settings());
    const set = vi.spyOn(managedApi, "setEgress").mockRejectedValue(new Error("Upstream down"));
    mountInternet();
    const internet = await screen.findByRole("switch", {
      name: "Let managed agents reach the public internet",
    });
    fireEvent.click(internet);
    expect((await screen.findByRole("alert")).textContent).toBe("Upstream down");
    expect(set).toHaveBeenCalledWith({ enabled: false });
    expect(internet.getAttribute("aria-checked")).toBe("true");
    expect(screen.getByText("pastebin.com")).toBeDefined();
    expect((screen.getByRole("radio", { name: "Open" }) as HTMLInputElement).checked).toBe(true);
    expect(internet.hasAttribute("disabled")).toBe(false);
  });

  it("asks before allowing nothing, and switches at once with allowed domains", async () => {
    const egress = vi.spyOn(managedApi, "egress").mockResolvedValue(settings());
    const set = vi
      .spyOn(managedApi, "setEgress")
      .mockResolvedValue(settings({ mode: "allowlist" }));
    const first = mountInternet();
    fireEvent.click(await screen.findByRole("radio", { name: "Allowlist" }));
    const dialog = screen.getByRole("dialog", { name: "Switch to Allowlist?" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(set).not.toHaveBeenCalled();
    expect((screen.getByRole("radio", { name: "Open" }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: "Allowlist" }));
    fireEvent.click(screen.getByRole("button", { name: "Switch" }));
    await screen.findByText("Allowed domains");
    expect(set).toHaveBeenCalledWith({ mode: "allowlist" });
    first.unmount();

    egress.mockResolvedValue(settings({ approved: [{ domain: "pypi.org" }] }));
    set.mockClear();
    mountInternet();
    fireEvent.click(await screen.findByRole("radio", { name: "Allowlist" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(set).toHaveBeenCalledWith({ mode: "allowlist" }));
  });

  it("closes the blocked list at 200 domains", async () => {
    const full = Array.from({ length: 200 }, (_, i) => `site${i}.example`);
    vi.spyOn(managedApi, "egress").mockResolvedValue(settings({ denylist: full }));
    mountInternet();
    await screen.findByText("At most 200 domains. Remove one to add another.");
    expect(screen.getByRole("textbox", { name: "Domain" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Add" }).hasAttribute("disabled")).toBe(true);
  });

  it.each([
    [404, true, ""],
    [503, false, "Internet access isn't available on this server yet."],
    [500, false, "Boom"],
  ])("after a %i with a hide callback %s shows %j", async (status, hide, text) => {
    vi.spyOn(logger, "warn").mockImplementation(() => {});
    vi.spyOn(managedApi, "egress").mockRejectedValue(new ManagedError(status, "Boom"));
    const onUnavailable = vi.fn();
    const { container } = mountInternet(true, hide ? onUnavailable : undefined);
    if (hide) await waitFor(() => expect(onUnavailable).toHaveBeenCalledTimes(1));
    else await screen.findByText(text);
    expect(container.textContent).toBe(hide ? "" : `Internet access${text}`);
  });

  it("shows a member the settings without controls", async () => {
    vi.spyOn(managedApi, "egress").mockResolvedValue(settings());
    mountInternet(false);
    await screen.findByText("pastebin.com");
    expect(screen.queryAllByRole("switch")).toEqual([]);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect((screen.getByRole("radio", { name: "Allowlist" }) as HTMLInputElement).disabled).toBe(
      true,
    );
  });
});
