import { screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { mountAdmin, signInAs } from "./testing/adminHarness";
import { UsageError } from "./usageApi";
import type { UsageAgent, UsageReport } from "./usageRules";
import UsagePage from "./UsagePage";

const api = vi.hoisted(() => ({ fetchUsage: (() => Promise.reject()) as (r: unknown) => unknown }));

vi.mock("./usageApi", async (actual) => ({
  ...(await actual<typeof import("./usageApi")>()),
  fetchUsage: (range: unknown) => api.fetchUsage(range),
}));
vi.mock("../agents/useManaged", () => ({
  useManaged: () => ({
    data: null,
    loadError: null,
    unavailable: true,
    load: async () => {},
    act: async () => true,
  }),
}));

function agent(id: string, tokens: number): UsageAgent {
  const counters = {
    turns: 2,
    input_tokens: tokens,
    output_tokens: 0,
    cache_read_tokens: 0,
    cache_write_tokens: 0,
    cost_usd: null,
  };
  return {
    source: "self_hosted",
    agent_id: id,
    name: `Agent ${id}`,
    billing: null,
    models: [],
    unpriced: [],
    total: counters,
    days: [{ day: "2024-03-15", ...counters }],
  };
}

const report = (agents: UsageAgent[]): UsageReport => ({
  from: "2024-03-09",
  to: "2024-03-15",
  agents,
  errors: [],
});

const tile = (label: string) =>
  document.querySelector(`[data-usage-tile="${label}"]`)?.textContent ?? null;

beforeEach(() => {
  signInAs("owner");
});

describe("UsagePage", () => {
  it("shows Loading… until the answer, then the tiles and the empty card", async () => {
    let answer!: (r: UsageReport) => void;
    api.fetchUsage = () => new Promise((r) => (answer = r));
    mountAdmin(<UsagePage />);
    expect(await screen.findByText("Loading…")).toBeTruthy();
    answer(report([]));
    await screen.findByText(/^No usage reported in this range\./);
    expect(screen.queryByText("Loading…")).toBeNull();
    expect([tile("Cost"), tile("Tokens"), tile("Turns"), tile("Cache hit")]).toEqual([
      "Cost–",
      "Tokens0",
      "Turns0",
      "Cache hit–",
    ]);
  });

  it("measures tokens without costs and stacks seven agents as five and Other (2)", async () => {
    api.fetchUsage = async () => report([1, 2, 3, 4, 5, 6, 7].map((n) => agent(`a${n}`, n * 1000)));
    mountAdmin(<UsagePage />);
    await screen.findByRole("heading", { name: "Tokens per day" });
    const legend = within(screen.getByRole("list", { name: "Legend" }));
    expect(legend.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "Agent a7",
      "Agent a6",
      "Agent a5",
      "Agent a4",
      "Agent a3",
      "Other (2)",
    ]);
    expect(document.querySelectorAll("[data-usage-day]")).toHaveLength(7);
    expect(tile("Cost")).toBe("Cost–");
    expect(tile("Tokens")).toBe("Tokens28k");
    expect(screen.getByText("max 28k/day")).toBeTruthy();
  });

  it.each([
    ["a 403", new UsageError(403, "Forbidden"), "Only org owners and admins can see usage."],
    ["another failure", new UsageError(500, "Request failed (500)"), "Request failed (500)"],
    ["a failure without a message", new Error(""), "Failed to load usage"],
  ])("tells of %s", async (_name, error, text) => {
    api.fetchUsage = async () => {
      throw error;
    };
    mountAdmin(<UsagePage />);
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(screen.queryByText("Loading…")).toBeNull();
  });
});
