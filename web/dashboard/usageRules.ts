// The usage report's rules: the date ranges (UTC), the totals and their
// display, the chart's measure and its stacks of the top agents per day.

export type UsageRangeId = "7d" | "30d" | "month";

export const USAGE_RANGES: readonly { id: UsageRangeId; label: string }[] = [
  { id: "7d", label: "7 days" },
  { id: "30d", label: "30 days" },
  { id: "month", label: "This month" },
];

export const DEFAULT_USAGE_RANGE: UsageRangeId = "30d";

export interface UsageCounters {
  turns: number;
  input_tokens: number;
  output_tokens: number;
  cache_read_tokens: number;
  cache_write_tokens: number;
  /** US dollars; null when not priced. */
  cost_usd: number | null;
}

export interface UsageDay extends UsageCounters {
  day: string;
}

export interface UsageModel {
  provider: string;
  model: string;
}

export interface UsageAgent {
  /** "managed" for a managed agent; anything else is self-hosted. */
  source: string;
  agent_id: string;
  name: string;
  billing: string | null;
  models: UsageModel[];
  unpriced: string[];
  total: UsageCounters;
  days: UsageDay[];
}

export interface UsageReport {
  from: string;
  to: string;
  agents: UsageAgent[];
  errors: { source: string; message: string }[];
}

export type UsageMetric = "cost" | "tokens";

const DAY_MS = 86_400_000;

/** "YYYY-MM-DD" of a time, in UTC. */
export function utcDay(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

function dayMs(day: string): number {
  return Date.parse(`${day}T00:00:00Z`);
}

/** The dates a range asks for: both ends included, `today` taken as its UTC date. */
export function usageRange(range: UsageRangeId, today: Date): { from: string; to: string } {
  const now = today.getTime();
  const to = utcDay(now);
  if (range === "month") return { from: `${to.slice(0, 8)}01`, to };
  const back = range === "7d" ? 6 : 29;
  return { from: utcDay(dayMs(to) - back * DAY_MS), to };
}

/** Every UTC date from `from` to `to`, both included. */
export function usageDays(from: string, to: string): string[] {
  const days: string[] = [];
  const end = dayMs(to);
  for (let t = dayMs(from); Number.isFinite(t) && t <= end; t += DAY_MS) days.push(utcDay(t));
  return days;
}

export function usageTotals(agents: readonly UsageAgent[]): UsageCounters {
  const sum: UsageCounters = {
    turns: 0,
    input_tokens: 0,
    output_tokens: 0,
    cache_read_tokens: 0,
    cache_write_tokens: 0,
    cost_usd: null,
  };
  for (const { total } of agents) {
    sum.turns += total.turns;
    sum.input_tokens += total.input_tokens;
    sum.output_tokens += total.output_tokens;
    sum.cache_read_tokens += total.cache_read_tokens;
    sum.cache_write_tokens += total.cache_write_tokens;
    if (total.cost_usd !== null) sum.cost_usd = (sum.cost_usd ?? 0) + total.cost_usd;
  }
  return sum;
}

export function totalTokens(c: UsageCounters): number {
  return c.input_tokens + c.output_tokens + c.cache_read_tokens + c.cache_write_tokens;
}

/** Tokens the model was prompted with: input, cached or not. */
export function promptTokens(c: UsageCounters): number {
  return c.input_tokens + c.cache_read_tokens + c.cache_write_tokens;
}

/** The share of prompt tokens read from the cache, in whole percent; null without prompt tokens. */
export function cacheHitPercent(c: UsageCounters): number | null {
  const n = promptTokens(c);
  return n > 0 ? Math.round((c.cache_read_tokens / n) * 100) : null;
}

export function formatCacheHit(c: UsageCounters): string {
  const percent = cacheHitPercent(c);
  return percent === null ? "–" : `${percent}%`;
}

export function formatTokens(n: number): string {
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(n >= 10_000_000 ? 0 : 1)}M`;
  if (n >= 1000) return `${(n / 1000).toFixed(n >= 10_000 ? 0 : 1)}k`;
  return String(n);
}

export function formatCost(x: number | null | undefined): string {
  if (x === null || x === undefined) return "–";
  return `$${x.toFixed(x > 0 && x < 1 ? 3 : 2)}`;
}

export function usageMetric(agents: readonly UsageAgent[]): UsageMetric {
  return agents.some((a) => a.total.cost_usd !== null) ? "cost" : "tokens";
}

export function metricValue(c: UsageCounters, metric: UsageMetric): number {
  return metric === "cost" ? (c.cost_usd ?? 0) : totalTokens(c);
}

export function formatMetric(value: number, metric: UsageMetric): string {
  return metric === "cost" ? formatCost(value) : formatTokens(value);
}

export const OTHER_SERIES_KEY = "other";
export const OTHER_SERIES_COLOR = "var(--series-other)";

export interface UsageSeries {
  key: string;
  name: string;
  color: string;
}

export interface UsageStackDay {
  day: string;
  /** One value per series, in series order. */
  values: number[];
  total: number;
}

export interface UsageStacks {
  series: UsageSeries[];
  days: UsageStackDay[];
}

export function agentSeriesKey(agent: Pick<UsageAgent, "source" | "agent_id">): string {
  return `${agent.source}:${agent.agent_id}`;
}

export function usageStacks(
  agents: readonly UsageAgent[],
  from: string,
  to: string,
  metric: UsageMetric,
  top = 5,
): UsageStacks {
  const ranked = agents
    .map((agent) => ({ agent, value: metricValue(agent.total, metric) }))
    .filter((a) => a.value > 0)
    .sort((a, b) => b.value - a.value)
    .map((a) => a.agent);
  const leaders = ranked.slice(0, top);
  const rest = ranked.slice(top);
  const series: UsageSeries[] = leaders.map((agent, i) => ({
    key: agentSeriesKey(agent),
    name: agent.name,
    color: `var(--series-${i + 1})`,
  }));
  if (rest.length > 0) {
    series.push({
      key: OTHER_SERIES_KEY,
      name: `Other (${rest.length})`,
      color: OTHER_SERIES_COLOR,
    });
  }
  const perDay = (agent: UsageAgent) => {
    const byDay = new Map<string, number>();
    for (const d of agent.days) byDay.set(d.day, (byDay.get(d.day) ?? 0) + metricValue(d, metric));
    return byDay;
  };
  const leaderDays = leaders.map(perDay);
  const restDays = rest.map(perDay);
  const days = usageDays(from, to).map((day) => {
    const values = leaderDays.map((m) => m.get(day) ?? 0);
    if (rest.length > 0) values.push(restDays.reduce((s, m) => s + (m.get(day) ?? 0), 0));
    return { day, values, total: values.reduce((s, v) => s + v, 0) };
  });
  return { series, days };
}

/** The series colour of an agent's table row: its own, or the shared one outside the top series. */
export function agentColor(stacks: UsageStacks, agent: UsageAgent): string {
  const key = agentSeriesKey(agent);
  return stacks.series.find((s) => s.key === key)?.color ?? OTHER_SERIES_COLOR;
}

/** Cost per turn; null without a priced cost or without turns. */
export function costPerTurn(c: UsageCounters): number | null {
  return c.cost_usd !== null && c.turns > 0 ? c.cost_usd / c.turns : null;
}
