import { afterEach, describe, expect, it } from "vitest";
import {
  cacheHitPercent,
  costPerTurn,
  formatCost,
  formatTokens,
  usageDays,
  usageMetric,
  usageRange,
  usageStacks,
  usageTotals,
  type UsageAgent,
  type UsageCounters,
  type UsageRangeId,
} from "./usageRules";

const ZERO: UsageCounters = {
  turns: 0,
  input_tokens: 0,
  output_tokens: 0,
  cache_read_tokens: 0,
  cache_write_tokens: 0,
  cost_usd: null,
};

function counters(over: Partial<UsageCounters>): UsageCounters {
  return { ...ZERO, ...over };
}

function agent(
  id: string,
  total: Partial<UsageCounters>,
  days: [string, Partial<UsageCounters>][] = [],
): UsageAgent {
  return {
    source: "managed",
    agent_id: id,
    name: id.toUpperCase(),
    billing: null,
    models: [],
    unpriced: [],
    total: counters(total),
    days: days.map(([day, c]) => ({ day, ...counters(c) })),
  };
}

describe("usageRange", () => {
  const savedTz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = savedTz;
  });

  // Times on 2024-03-15 (UTC) whose local date, in the zone given, is another day.
  const moments: [string, string | undefined][] = [
    ["2024-03-15T12:00:00Z", undefined],
    ["2024-03-15T23:30:00Z", "Pacific/Kiritimati"],
    ["2024-03-15T00:30:00Z", "America/Los_Angeles"],
  ];
  const rows: [UsageRangeId, string, number][] = [
    ["7d", "2024-03-09", 7],
    ["30d", "2024-02-15", 30],
    ["month", "2024-03-01", 15],
  ];

  for (const [at, tz] of moments) {
    for (const [range, from, columns] of rows) {
      it(`${range} at ${at} in ${tz ?? "the default zone"} starts ${from} with ${columns} columns`, () => {
        if (tz) process.env.TZ = tz;
        const today = new Date(at);
        const got = usageRange(range, today);
        expect(got).toEqual({ from, to: "2024-03-15" });
        expect(usageDays(got.from, got.to)).toHaveLength(columns);
        expect(usageStacks([], got.from, got.to, "tokens").days).toHaveLength(columns);
      });
    }
  }
});

describe("formatTokens", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [1000, "1.0k"],
    [1234, "1.2k"],
    [9999, "10.0k"],
    [12_345, "12k"],
    [999_999, "1000k"],
    [1_000_000, "1.0M"],
    [9_999_999, "10.0M"],
    [12_345_678, "12M"],
  ])("%d reads %s", (n, text) => {
    expect(formatTokens(n)).toBe(text);
  });
});

describe("formatCost", () => {
  it.each([
    [null, "–"],
    [undefined, "–"],
    [0, "$0.00"],
    [0.5, "$0.500"],
    [0.0004, "$0.000"],
    [1, "$1.00"],
    [12, "$12.00"],
  ])("%s reads %s", (x, text) => {
    expect(formatCost(x)).toBe(text);
  });
});

describe("usageTotals and the measure", () => {
  it("keeps the cost empty when no agent has one, and the measure is tokens", () => {
    const agents = [agent("a", { turns: 2, input_tokens: 10 }), agent("b", { output_tokens: 5 })];
    expect(usageTotals(agents)).toEqual(counters({ turns: 2, input_tokens: 10, output_tokens: 5 }));
    expect(usageMetric(agents)).toBe("tokens");
    expect(formatCost(usageTotals(agents).cost_usd)).toBe("–");
  });

  it("sums the costs that are numbers, and the measure is cost", () => {
    const agents = [agent("a", { cost_usd: 1.25 }), agent("b", {}), agent("c", { cost_usd: 0 })];
    expect(usageTotals(agents).cost_usd).toBe(1.25);
    expect(usageMetric(agents)).toBe("cost");
  });

  it("is zero and tokens without agents", () => {
    expect(usageTotals([])).toEqual(ZERO);
    expect(usageMetric([])).toBe("tokens");
  });
});

describe("cacheHitPercent and costPerTurn", () => {
  it.each([
    [counters({}), null],
    [counters({ output_tokens: 50 }), null],
    [counters({ input_tokens: 1, cache_read_tokens: 2, cache_write_tokens: 1 }), 50],
    [counters({ input_tokens: 2, cache_read_tokens: 1 }), 33],
  ])("%o gives %s", (c, percent) => {
    expect(cacheHitPercent(c)).toBe(percent);
  });

  it.each([
    [counters({ cost_usd: 3, turns: 4 }), 0.75],
    [counters({ cost_usd: 3, turns: 0 }), null],
    [counters({ cost_usd: null, turns: 4 }), null],
  ])("per turn of %o is %s", (c, per) => {
    expect(costPerTurn(c)).toBe(per);
  });
});

describe("usageStacks", () => {
  const from = "2024-03-13";
  const to = "2024-03-15";

  it("names five series by rank and one Other for the rest; a zero agent is in none", () => {
    const agents = [
      agent("g", { cost_usd: 1 }, [["2024-03-13", { cost_usd: 1 }]]),
      agent("a", { cost_usd: 7 }, [["2024-03-14", { cost_usd: 7 }]]),
      agent("b", { cost_usd: 6 }, [["2024-03-15", { cost_usd: 6 }]]),
      agent("zero", { turns: 3 }),
      agent("c", { cost_usd: 5 }, [["2024-03-15", { cost_usd: 5 }]]),
      agent("d", { cost_usd: 4 }, [["2024-03-15", { cost_usd: 4 }]]),
      agent("e", { cost_usd: 3 }, [["2024-03-15", { cost_usd: 3 }]]),
      agent("f", { cost_usd: 2 }, [["2024-03-13", { cost_usd: 2 }]]),
    ];
    const stacks = usageStacks(agents, from, to, "cost");
    expect(stacks.series).toEqual([
      { key: "managed:a", name: "A", color: "var(--series-1)" },
      { key: "managed:b", name: "B", color: "var(--series-2)" },
      { key: "managed:c", name: "C", color: "var(--series-3)" },
      { key: "managed:d", name: "D", color: "var(--series-4)" },
      { key: "managed:e", name: "E", color: "var(--series-5)" },
      { key: "other", name: "Other (2)", color: "var(--series-other)" },
    ]);
    expect(stacks.days).toEqual([
      { day: "2024-03-13", values: [0, 0, 0, 0, 0, 3], total: 3 },
      { day: "2024-03-14", values: [7, 0, 0, 0, 0, 0], total: 7 },
      { day: "2024-03-15", values: [0, 6, 5, 4, 3, 0], total: 18 },
    ]);
  });

  it("measures tokens as all four counters, a missing day counting 0, and no Other without a rest", () => {
    const agents = [
      agent("a", { input_tokens: 10 }, [
        [
          "2024-03-13",
          { input_tokens: 4, output_tokens: 1, cache_read_tokens: 2, cache_write_tokens: 3 },
        ],
      ]),
    ];
    const stacks = usageStacks(agents, from, to, "tokens");
    expect(stacks.series.map((s) => s.key)).toEqual(["managed:a"]);
    expect(stacks.days.map((d) => d.values)).toEqual([[10], [0], [0]]);
  });

  it("keys agents by source and id, so a managed and a self-hosted agent of the same id are two series", () => {
    const managed = agent("x", { turns: 1, cost_usd: 2 });
    const selfHosted = { ...agent("x", { cost_usd: 1 }), source: "self_hosted" };
    expect(usageStacks([managed, selfHosted], from, to, "cost").series.map((s) => s.key)).toEqual([
      "managed:x",
      "self_hosted:x",
    ]);
  });
});
