// The app backend's usage report (GET "/api/usage"), read at the edge into
// typed records: agents without an id or totals are dropped, missing
// counters read as 0 and a cost that is not a number as unpriced.

import { appFetch } from "../core/appFetch";
import { isNumber, isObject, isText, type JsonObject } from "../core/jsonValues";
import type { UsageAgent, UsageCounters, UsageDay, UsageModel, UsageReport } from "./usageRules";

export class UsageError extends Error {
  override readonly name = "UsageError";

  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const DAY_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

const count = (value: unknown): number => (isNumber(value) && value > 0 ? value : 0);

function readCounters(raw: JsonObject): UsageCounters {
  return {
    turns: count(raw.turns),
    input_tokens: count(raw.input_tokens),
    output_tokens: count(raw.output_tokens),
    cache_read_tokens: count(raw.cache_read_tokens),
    cache_write_tokens: count(raw.cache_write_tokens),
    cost_usd: isNumber(raw.cost_usd) ? raw.cost_usd : null,
  };
}

function readDays(raw: unknown): UsageDay[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((d: unknown) =>
    isObject(d) && isText(d.day) && DAY_PATTERN.test(d.day)
      ? [{ day: d.day, ...readCounters(d) }]
      : [],
  );
}

function readModels(raw: unknown): UsageModel[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((m: unknown) =>
    isObject(m) && isText(m.model)
      ? [{ provider: typeof m.provider === "string" ? m.provider : "", model: m.model }]
      : [],
  );
}

export function readUsageAgent(raw: unknown): UsageAgent | null {
  if (!isObject(raw) || !isText(raw.agent_id) || !isObject(raw.total)) return null;
  return {
    source: typeof raw.source === "string" ? raw.source : "",
    agent_id: raw.agent_id,
    name: isText(raw.name) ? raw.name : raw.agent_id,
    billing: isText(raw.billing) ? raw.billing : null,
    models: readModels(raw.models),
    unpriced: Array.isArray(raw.unpriced) ? raw.unpriced.filter(isText) : [],
    total: readCounters(raw.total),
    days: readDays(raw.days),
  };
}

/** The report as answered; the asked dates stand in for ones the answer lacks. */
export function readUsageReport(raw: unknown, asked: { from: string; to: string }): UsageReport {
  const body = isObject(raw) ? raw : {};
  const date = (value: unknown, fallback: string) =>
    isText(value) && DAY_PATTERN.test(value) ? value : fallback;
  return {
    from: date(body.from, asked.from),
    to: date(body.to, asked.to),
    agents: Array.isArray(body.agents)
      ? body.agents.flatMap((a: unknown) => readUsageAgent(a) ?? [])
      : [],
    errors: Array.isArray(body.errors)
      ? body.errors.flatMap((e: unknown) =>
          isObject(e) && isText(e.message)
            ? [{ source: typeof e.source === "string" ? e.source : "", message: e.message }]
            : [],
        )
      : [],
  };
}

/** The usage of the dates asked; a failed answer raises `UsageError`. */
export async function fetchUsage(range: { from: string; to: string }): Promise<UsageReport> {
  const query = new URLSearchParams({ from: range.from, to: range.to });
  const res = await appFetch(`/api/usage?${query.toString()}`);
  let body: unknown;
  try {
    body = await res.json();
  } catch {
    body = undefined;
  }
  if (!res.ok) {
    const error = isObject(body) && isText(body.error) ? body.error : null;
    throw new UsageError(res.status, error ?? `Request failed (${res.status})`);
  }
  return readUsageReport(body, range);
}
