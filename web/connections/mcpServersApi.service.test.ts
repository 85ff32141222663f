import { beforeEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { answerRestarts, signInManaged } from "../agents/testing/managedSession";
import { RestartDeclinedError } from "../core/restartConfirm";
import { MCP_ERROR_MESSAGES, McpServerError, mcpServersApi } from "./mcpServersApi";

const control = useLocalService();

beforeEach(() => signInManaged(control));

const errorOf = (promise: Promise<unknown>) =>
  promise.then(
    () => null,
    (e: unknown) => e,
  );

describe("MCP servers", () => {
  it("lists firecrawl with its four tools", async () => {
    const [firecrawl, ...rest] = await mcpServersApi.list();
    expect(rest).toEqual([]);
    expect(firecrawl).toMatchObject({ name: "firecrawl", has_secret: true, enabled: true });
    expect(firecrawl!.tools.map((t) => t.name)).toEqual(["scrape", "crawl", "search", "extract"]);
  });

  it("adds a server, gives an agent access and sets its tools", async () => {
    const added = await mcpServersApi.create({
      name: "docs-search",
      url: "https://docs.example.com/mcp",
    });
    expect(added).toMatchObject({ name: "docs-search", has_secret: false, enabled_agents: [] });
    const access = await mcpServersApi.update("docs-search", { enabled_agents: ["nw-scout"] });
    expect(access.enabled_agents).toEqual(["nw-scout"]);
    const one = await mcpServersApi.setTools("docs-search", { tools: { open_issue: "write" } });
    expect(one.tools.find((t) => t.name === "open_issue")?.policy).toBe("write");
    const off = await mcpServersApi.setTools("docs-search", { apply: "all_off" });
    expect(off.tools.every((t) => t.policy === "off")).toBe(true);
  });

  it.each([
    ["http://docs.example.com/mcp", "invalid_url"],
    ["https://127.0.0.1/mcp", "ssrf_blocked"],
    ["https://10.1.2.3/mcp", "ssrf_blocked"],
    ["https://169.254.169.254/latest", "ssrf_blocked"],
    ["https://[::1]/mcp", "ssrf_blocked"],
  ])("refuses %s with %s", async (url, code) => {
    const error = await errorOf(mcpServersApi.create({ name: "docs-search", url }));
    expect(error).toBeInstanceOf(McpServerError);
    expect(error).toMatchObject({ status: 400, code, message: MCP_ERROR_MESSAGES[code] });
  });

  it("a 404 with a code is that error; a name is encoded into the path", async () => {
    const error = await errorOf(mcpServersApi.refresh("gone server"));
    expect(error).toMatchObject({
      status: 404,
      code: "not_found",
      message: "That server is gone. Reload the page.",
    });
    const [sent] = await control.requests({ origin: "app", method: "POST" });
    expect(sent?.path).toBe("/api/managed/mcp-servers/gone%20server/refresh");
  });

  it("a declined restart changes nothing", async () => {
    await control.script({
      origin: "app",
      method: "PATCH",
      path: "/api/managed/mcp-servers/firecrawl",
      status: 409,
      body: {
        error: "restart",
        code: "restart_required",
        reason: "it is working on a task in #engineering",
      },
    });
    answerRestarts(async () => false);
    const error = await errorOf(mcpServersApi.update("firecrawl", { enabled: false }));
    expect(error).toBeInstanceOf(RestartDeclinedError);
    const [firecrawl] = await mcpServersApi.list();
    expect(firecrawl?.enabled).toBe(true);
  });
});

describe("McpServerError", () => {
  it.each([
    [
      "invalid_name",
      "That name isn’t allowed. Use lowercase letters, digits and dashes, without “ovela”.",
    ],
    ["exists", "A server with that name already exists."],
    ["mcp_server_limit", "This space already has 10 MCP servers. Remove one to add another."],
    ["something_new", "Something went wrong."],
    [undefined, "Something went wrong."],
  ])("code %j reads %j", (code, message) => {
    expect(new McpServerError(400, code).message).toBe(message);
  });
});
