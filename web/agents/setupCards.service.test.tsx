import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { ToastProvider } from "../ui/ToastProvider";
import { GithubRoutesCard } from "./GithubRoutesCard";
import { clearManagedOverviewCache } from "./managedOverviewStore";
import { NewManagedAgentWizard } from "./NewManagedAgentWizard";
import { signInManaged } from "./testing/managedSession";
import { useManaged } from "./useManaged";

const control = useLocalService();

beforeEach(async () => {
  clearManagedOverviewCache();
  await signInManaged(control);
});

afterEach(() => {
  cleanup();
});

const ROOMS: RoomListEntry[] = [
  { room_id: "general", name: "general", kind: null },
  { room_id: "skill-1", name: "Review skill", kind: { type: "skill" } },
].map((r) => ({ ...r, muted: false, is_member: true, unread_count: 0, thread_unread_count: 0 }));
const AGENTS = [
  { agent_id: "nw-scout", name: "Scout", agent_type: "bot" },
  { agent_id: "nw-mira", name: "Mira", agent_type: "user" },
] as Agent[];

function Host({ via, part }: { via?: "app" | "token"; part: "wizard" | "routes" }) {
  const { data, act } = useManaged();
  if (!data) return null;
  if (part === "routes") {
    return <GithubRoutesCard data={data} rooms={ROOMS} agents={AGENTS} act={act} />;
  }
  return <NewManagedAgentWizard data={data} act={act} initialVia={via} onClose={() => {}} />;
}

const mount = (part: "wizard" | "routes", via?: "app" | "token") =>
  render(
    <ToastProvider>
      <Host part={part} via={via} />
    </ToastProvider>,
  );

const typeInto = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
const button = (name: string) => screen.getByRole("button", { name });

const posts = (path: string, since: number) =>
  control
    .requests({ origin: "app", path, since })
    .then((all) => all.filter((r) => r.method === "POST").map((r) => r.body));

describe("creating a managed agent", () => {
  it.each([
    ["app", "northwind-labs/infra", { installation_id: 41822907, repos: ["northwind-labs/infra"] }],
    [
      "token",
      "northwind-labs/engine",
      { github_token: "github_pat_abc123", repos: ["northwind-labs/engine"] },
    ],
  ] as const)("on the %s sends only that access", async (via, repo, access) => {
    mount("wizard", via);
    await screen.findByText("New managed agent");
    const mark = await control.mark();
    typeInto("Name", "  Helper ");
    typeInto("Budget per task (USD)", "4");
    fireEvent.click(button("Next: GitHub access"));
    if (via === "token") {
      typeInto("Personal access token", " github_pat_abc123 ");
      fireEvent.click(button("Check token"));
    }
    fireEvent.click(await screen.findByRole("checkbox", { name: repo }));
    fireEvent.click(button("Next: review"));
    fireEvent.click(button("Create agent"));
    await screen.findByText("Helper is ready. Mention it in a channel to give it work.");
    expect(await posts("/api/managed/agents", mark)).toEqual([
      { name: "Helper", max_run_cost_usd: 4, ...access },
    ]);
  });
});

describe("the webhook routes card", () => {
  it("sends trimmed filters, null for empty ones, and lists the new route", async () => {
    mount("routes");
    fireEvent.click(await screen.findByRole("button", { name: "Add route" }));
    expect(screen.getByLabelText("Room").querySelectorAll("option")).toHaveLength(1);
    expect(
      [...screen.getByLabelText("Mention an agent (optional)").querySelectorAll("option")].map(
        (o) => o.textContent,
      ),
    ).toEqual(["Nobody", "Scout"]);
    const mark = await control.mark();
    typeInto("Repo filter (optional)", "  northwind-labs/engine ");
    typeInto("Event filter (optional)", "   ");
    typeInto("Mention an agent (optional)", "nw-scout");
    fireEvent.click(screen.getAllByRole("button", { name: "Add route" }).at(-1)!);
    await screen.findByText("northwind-labs → #general");
    expect(await posts("/api/github/webhook-routes", mark)).toEqual([
      {
        installation_id: 41822907,
        room_id: "general",
        repo_filter: "northwind-labs/engine",
        event_filter: null,
        mention_agent_id: "nw-scout",
        enabled: true,
      },
    ]);
    expect(screen.getByText("northwind-labs/engine · all events · mentions Scout")).toBeTruthy();
  });

  it("reads a server without routes as none", async () => {
    await control.setManagedSetup("northwind", { routesOffered: false });
    mount("routes");
    await screen.findByText(/Route GitHub events \(PRs, pushes, check suites\)/);
    await waitFor(() => expect(screen.queryByText("Failed to load webhook routes")).toBeNull());
  });
});
