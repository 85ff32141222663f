// The Usage page ("/dashboard/usage"): the space's agents' tokens and cost
// per UTC day and per agent over the chosen range, with the managed agents'
// monthly spend beside it.

import { useEffect, useMemo, useState } from "react";
import { SpendCard } from "../agents/SpendCard";
import { useManaged } from "../agents/useManaged";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { Card } from "../ui/Card";
import { MOBILE_MENU_PATH } from "../ui/layout";
import { MobileHeader } from "../ui/MobileHeader";
import { PageHeader } from "../ui/PageHeader";
import { segmentedOptionClass, SEGMENTED_CONTROL_CLASS } from "../ui/styleClasses";
import { UsageChart } from "./UsageChart";
import { UsageTable } from "./UsageTable";
import { fetchUsage, UsageError } from "./usageApi";
import {
  DEFAULT_USAGE_RANGE,
  formatCacheHit,
  formatCost,
  formatTokens,
  totalTokens,
  USAGE_RANGES,
  usageMetric,
  usageRange,
  usageStacks,
  usageTotals,
  type UsageRangeId,
  type UsageReport,
} from "./usageRules";
import { useAppNavigate, useTabTitle } from "./useAppNavigate";
import { usePhoneWidth, useWideLayout } from "./useLayoutWidth";

const FORBIDDEN_TEXT = "Only org owners and admins can see usage.";
const FAILED_TEXT = "Failed to load usage";
const EMPTY_TEXT =
  "No usage reported in this range. Agents report usage when they run on a harness that measures it (Claude Code today) and post a reply.";
const CLOSING_NOTE =
  "Self-hosted agents report their own tokens on each reply they post; turns that only used tools, or failed, are not counted. Managed agents are metered by ovela. Costs are ovela's list price for each provider and model; a subscription (such as Kiro) shows tokens only. Days are UTC.";

function failureText(error: unknown): string {
  if (error instanceof UsageError && error.status === 403) return FORBIDDEN_TEXT;
  return error instanceof Error && error.message ? error.message : FAILED_TEXT;
}

function RangeGroup({
  range,
  onChange,
}: {
  range: UsageRangeId;
  onChange: (range: UsageRangeId) => void;
}) {
  return (
    <div role="group" aria-label="Date range" className={SEGMENTED_CONTROL_CLASS}>
      {USAGE_RANGES.map((r) => (
        <button
          key={r.id}
          type="button"
          aria-pressed={range === r.id}
          className={segmentedOptionClass(range === r.id)}
          onClick={() => onChange(r.id)}
        >
          {r.label}
        </button>
      ))}
    </div>
  );
}

function Tile({ label, value, note }: { label: string; value: string; note?: string }) {
  return (
    <div data-usage-tile={label} className="rounded-xl border border-line bg-surface px-4 py-3">
      <div className="text-xs font-medium text-ink-3">{label}</div>
      <div className="mt-1 text-xl font-[650] text-ink tabular-nums">{value}</div>
      {note !== undefined && <div className="mt-0.5 text-xs text-ink-3">{note}</div>}
    </div>
  );
}

function Report({ report }: { report: UsageReport }) {
  const { agents } = report;
  const totals = useMemo(() => usageTotals(agents), [agents]);
  const metric = usageMetric(agents);
  const stacks = useMemo(
    () => usageStacks(agents, report.from, report.to, metric),
    [agents, report.from, report.to, metric],
  );
  const onSubscription = agents.filter((a) => a.billing === "subscription").length;
  return (
    <div className="flex flex-col gap-4">
      {report.errors.map((e, i) => (
        <div
          key={`${e.source}:${i}`}
          role="status"
          className="rounded-xl border border-warn/40 bg-warn-wash px-4 py-2.5 text-sm text-warn"
        >
          {e.message}. The numbers below leave it out.
        </div>
      ))}
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Tile
          label="Cost"
          value={formatCost(totals.cost_usd)}
          note={onSubscription > 0 ? `+ ${onSubscription} on subscription` : undefined}
        />
        <Tile label="Tokens" value={formatTokens(totalTokens(totals))} />
        <Tile label="Turns" value={String(totals.turns)} />
        <Tile label="Cache hit" value={formatCacheHit(totals)} />
      </div>
      {agents.length === 0 ? (
        <Card>
          <p className="text-sm text-ink-2">{EMPTY_TEXT}</p>
        </Card>
      ) : (
        <>
          <UsageChart stacks={stacks} metric={metric} />
          <UsageTable agents={agents} stacks={stacks} />
          <p className="text-xs text-ink-3">{CLOSING_NOTE}</p>
        </>
      )}
    </div>
  );
}

/**
 * The managed agents' monthly spend and budget, once the managed overview
 * has loaded (servers without managed agents show nothing).
 */
function ManagedSpendSection() {
  const managed = useManaged();
  if (!managed.data) return null;
  return (
    <section aria-label="Managed agents' spend" className="flex flex-col gap-2">
      <h2 className="text-sm font-semibold text-ink-2">Managed agents this month</h2>
      <SpendCard data={managed.data} act={managed.act} />
    </section>
  );
}

function useUsageReport(range: UsageRangeId) {
  const { space } = useAuthState();
  const [report, setReport] = useState<UsageReport | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    setReport(null);
    setMessage(null);
    fetchUsage(usageRange(range, new Date())).then(
      (answer) => {
        if (current) setReport(answer);
      },
      (error: unknown) => {
        if (!current) return;
        logger.warn("usage", "Failed to load usage:", error instanceof Error ? error.message : "");
        setMessage(failureText(error));
      },
    );
    return () => {
      current = false;
    };
  }, [range, space]);
  return { report, message };
}

export default function UsagePage() {
  useTabTitle("Usage");
  const wide = useWideLayout();
  const phone = usePhoneWidth();
  const navigate = useAppNavigate();
  const [range, setRange] = useState<UsageRangeId>(DEFAULT_USAGE_RANGE);
  const { report, message } = useUsageReport(range);

  return (
    <section data-page="Usage" className="flex flex-col lg:h-full">
      {!wide && (
        <MobileHeader
          lead="back"
          onBack={() => void navigate(phone ? MOBILE_MENU_PATH : "/dashboard")}
          title="Usage"
          sub="Tokens and cost per day"
        />
      )}
      <div className="flex flex-col gap-4 px-4 pt-5 pb-6 sm:px-6">
        {wide ? (
          <PageHeader
            title="Usage"
            lede="Tokens and cost of your agents' model runs, per day (UTC)."
            actions={<RangeGroup range={range} onChange={setRange} />}
          />
        ) : (
          <RangeGroup range={range} onChange={setRange} />
        )}
        {message !== null && (
          <div
            role="alert"
            className="rounded-xl border border-bad/40 bg-bad-wash px-4 py-2.5 text-sm text-bad"
          >
            {message}
          </div>
        )}
        <ManagedSpendSection />
        {report === null && message === null && <p className="text-sm text-ink-3">Loading…</p>}
        {report !== null && <Report report={report} />}
      </div>
    </section>
  );
}
