import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { answerRestarts, signInManaged } from "../agents/testing/managedSession";
import { ToastProvider } from "../ui/ToastProvider";
import { McpServersCard } from "./McpServersCard";

const control = useLocalService();

beforeEach(() => signInManaged(control));
afterEach(cleanup);

const agents = [
  { agent_id: "nw-scout", name: "Scout" },
  { agent_id: "nw-quill", name: "Quill" },
];

const mount = (onUnavailable?: () => void) =>
  render(
    <ToastProvider>
      <McpServersCard agents={agents} onUnavailable={onUnavailable} />
    </ToastProvider>,
  );

const writes = async () =>
  (await control.requests({ origin: "app", path: "/api/managed/mcp-servers*" })).filter(
    (r) => r.method !== "GET" && r.method !== "OPTIONS",
  );

async function openFirecrawl() {
  mount();
  fireEvent.click(await screen.findByRole("button", { name: /^firecrawl/ }));
  return screen.getByRole("region", { name: "Tools" }).parentElement!;
}

describe("McpServersCard", () => {
  it("shows the seeded row line and status, and opens one row at a time", async () => {
    mount();
    const row = await screen.findByRole("button", { name: /^firecrawl/ });
    expect(row.textContent).toContain("mcp.firecrawl.example/v1/mcp · 4 tools · checked 3h ago");
    expect(within(row).getByText("On · 1 agent")).toBeTruthy();
    expect(row.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(row);
    expect(row.getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByRole("button", { name: "Scout" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Use suggestions" })).toHaveProperty(
      "disabled",
      false,
    );
    const crawl = screen.getByRole("group", { name: "crawl policy" }).closest("li")!;
    expect(within(crawl).getByText("Suggested: Read")).toBeTruthy();
    fireEvent.click(row);
    expect(screen.queryByRole("region", { name: "Tools" })).toBeNull();
  });

  it("one tool's policy PATCHes that tool only; the answer replaces the row", async () => {
    await openFirecrawl();
    await control.clearRequests();
    const group = screen.getByRole("group", { name: "crawl policy" });
    fireEvent.click(within(group).getByRole("button", { name: "Write" }));
    await waitFor(() =>
      expect(
        within(group).getByRole("button", { name: "Write" }).getAttribute("aria-pressed"),
      ).toBe("true"),
    );
    const sent = await writes();
    expect(sent.map((r) => [r.method, r.path, r.body])).toEqual([
      ["PATCH", "/api/managed/mcp-servers/firecrawl/tools", { tools: { crawl: "write" } }],
    ]);
  });

  it("a tool that changed upstream shows the changed count on its row and its own chip", async () => {
    await fetch(`${control.origins.app}/__control/mcp/changed-tool`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ space: "northwind", server: "firecrawl", tool: "scrape" }),
    });
    mount();
    const row = await screen.findByRole("button", { name: /^firecrawl/ });
    expect(within(row).getByText("1 changed").getAttribute("title")).toBe(
      "1 tool changed and turned off",
    );
    fireEvent.click(row);
    const scrape = screen.getByRole("group", { name: "scrape policy" }).closest("li")!;
    expect(within(scrape).getByText("Changed").getAttribute("title")).toBe(
      "It changed since its policy was set, so it was turned off",
    );
    expect(within(scrape).getByText("Suggested: Read")).toBeTruthy();
  });

  it("Use suggestions is disabled once every policy equals its suggestion", async () => {
    await openFirecrawl();
    fireEvent.click(screen.getByRole("button", { name: "Use suggestions" }));
    expect(await screen.findByText("Suggestions applied")).toBeTruthy();
    await waitFor(() =>
      expect(screen.getByRole("button", { name: "Use suggestions" })).toHaveProperty(
        "disabled",
        true,
      ),
    );
    expect(screen.queryByText(/^Suggested: /)).toBeNull();
  });

  it("an edit sends only the address; a cleared header with a stored secret is refused", async () => {
    await openFirecrawl();
    fireEvent.click(screen.getByRole("button", { name: "Edit connection" }));
    const secret = screen.getByLabelText("Secret(optional)") as HTMLInputElement;
    expect(secret.type).toBe("password");
    expect(secret.placeholder).toBe("Saved · type to replace");
    await control.clearRequests();
    fireEvent.change(screen.getByLabelText("Header name(optional)"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByRole("alert").textContent).toBe(
      'Without a header the saved secret goes unused. Tick "Remove the saved secret" or keep a header name.',
    );
    fireEvent.change(screen.getByLabelText("Header name(optional)"), {
      target: { value: "Authorization" },
    });
    fireEvent.change(screen.getByLabelText("URL"), {
      target: { value: "https://mcp.firecrawl.example/v2/mcp" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Connection saved")).toBeTruthy();
    const sent = await writes();
    expect(sent.map((r) => r.body)).toEqual([{ url: "https://mcp.firecrawl.example/v2/mcp" }]);
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
  });

  it("a declined restart keeps the server as it was and toasts as information", async () => {
    await control.script({
      origin: "app",
      method: "PATCH",
      path: "/api/managed/mcp-servers/firecrawl",
      status: 409,
      body: { error: "restart", code: "restart_required", reason: "it is working on a task" },
    });
    answerRestarts(async () => false);
    await openFirecrawl();
    const on = screen.getByRole("checkbox", { name: "On for the agents below" });
    fireEvent.click(on);
    const toast = await screen.findByText(
      "Not saved. The agent keeps working on its current settings.",
    );
    expect(toast.closest("[role]")?.getAttribute("role")).toBe("status");
    expect((on as HTMLInputElement).checked).toBe(true);
    expect(screen.getByText("On · 1 agent")).toBeTruthy();
  });

  it.each([
    ["without a code, calls onUnavailable and draws nothing", { error: "Not found" }, ""],
    ["with a code, is an error with Try again", { code: "not_found" }, "That server is gone."],
  ])("a 404 list %s", async (_, body, text) => {
    await control.script({ origin: "app", path: "/api/managed/mcp-servers", status: 404, body });
    const onUnavailable = vi.fn();
    const { container } = mount(onUnavailable);
    if (!text) {
      await waitFor(() => expect(onUnavailable).toHaveBeenCalled());
      expect(container.textContent).toBe("");
      return;
    }
    await waitFor(() => expect(container.textContent).toContain(text));
    expect(onUnavailable).not.toHaveBeenCalled();
    await control.clearScripts();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("button", { name: /^firecrawl/ })).toBeTruthy();
  });

  it("a server-side limit answer shows the limit message and keeps the form", async () => {
    await control.script({
      origin: "app",
      method: "POST",
      path: "/api/managed/mcp-servers",
      status: 409,
      body: { code: "mcp_server_limit" },
    });
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "Add server" }));
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Docs-Search" } });
    expect((screen.getByLabelText("Name") as HTMLInputElement).value).toBe("docs-search");
    fireEvent.change(screen.getByLabelText("URL"), {
      target: { value: "https://docs.example.com/mcp" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Add server" }));
    expect(
      await screen.findByText("This space already has 10 MCP servers. Remove one to add another."),
    ).toBeTruthy();
    expect((screen.getByLabelText("URL") as HTMLInputElement).value).toBe(
      "https://docs.example.com/mcp",
    );
  });

  it("an empty list shows its note and the Add server button", async () => {
    await control.script({
      origin: "app",
      path: "/api/managed/mcp-servers",
      status: 200,
      body: [],
    });
    mount();
    expect(await screen.findByText(/^None yet\. Add a remote MCP server/)).toBeTruthy();
    await act(async () => {});
    expect(screen.getAllByRole("button", { name: "Add server" })).toHaveLength(1);
  });
});
