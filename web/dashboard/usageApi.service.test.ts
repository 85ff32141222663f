import { beforeEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { USAGE_AGENTS, USAGE_SOURCE_ERROR } from "../../tests/service/app/usage";
import { signInManaged } from "../agents/testing/managedSession";
import { fetchUsage, UsageError } from "./usageApi";
import { usageDays, usageMetric, usageRange, usageStacks, usageTotals } from "./usageRules";

const control = useLocalService();

beforeEach(() => signInManaged(control));

describe("fetchUsage", () => {
  it("asks for the range's dates and reads every agent and the source error", async () => {
    const range = usageRange("30d", new Date());
    const report = await fetchUsage(range);
    const [request] = await control.waitForRequests({ method: "GET", path: "/api/usage" });
    expect(request!.query).toEqual({ from: range.from, to: range.to });
    expect(report.from).toBe(range.from);
    expect(report.agents.map((a) => a.agent_id)).toEqual(USAGE_AGENTS.map((a) => a.agent_id));
    expect(report.errors).toEqual([USAGE_SOURCE_ERROR]);
    const relay = report.agents.find((a) => a.agent_id === "nw-relay")!;
    expect(relay.billing).toBe("subscription");
    expect(relay.total.cost_usd).toBeNull();
    expect(report.agents.find((a) => a.agent_id === "nw-ledger")!.unpriced).toEqual([
      "qwen3-coder-local",
    ]);
    // Every day of an agent lies in the range, and its days add up to its total.
    const days = new Set(usageDays(range.from, range.to));
    for (const agent of report.agents) {
      expect(agent.days.every((d) => days.has(d.day))).toBe(true);
      expect(agent.days.reduce((s, d) => s + d.turns, 0)).toBe(agent.total.turns);
    }
    expect(usageMetric(report.agents)).toBe("cost");
    expect(usageTotals(report.agents).cost_usd).toBeGreaterThan(0);
    // Echo only ran more than 30 days ago and Relay has no cost: listed, in no series.
    const stacks = usageStacks(report.agents, report.from, report.to, "cost");
    expect(stacks.series.map((s) => s.name).sort()).toEqual([
      "Atlas",
      "Ledger",
      "Pixel",
      "Quill",
      "Scout",
    ]);
    expect(stacks.days).toHaveLength(30);
  });

  it.each([
    [
      "the body's error",
      403,
      { error: "Only owners and admins can see usage" },
      "Only owners and admins can see usage",
    ],
    ["the status without an error", 502, { message: "bad gateway" }, "Request failed (502)"],
    ["the status for a body that is no JSON", 500, undefined, "Request failed (500)"],
  ])("raises UsageError with %s", async (_name, status, body, message) => {
    await control.script({
      origin: "app",
      path: "/api/usage",
      status,
      ...(body ? { body } : { text: "oops" }),
    });
    const failure = await fetchUsage({ from: "2024-03-01", to: "2024-03-15" }).catch(
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(UsageError);
    expect(failure).toMatchObject({ status, message });
  });

  it("is refused to a member with 403", async () => {
    await signInManaged(control, "chen@northwind.test");
    const failure = await fetchUsage(usageRange("7d", new Date())).catch((e: unknown) => e);
    expect(failure).toMatchObject({ status: 403 });
  });
});
