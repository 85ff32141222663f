// The usage chart: a legend, one column per UTC day stacked by series, the
// largest day as the scale, and the hovered day's breakdown below.

import { useState } from "react";
import { Card } from "../ui/Card";
import { cx } from "../ui/styleClasses";
import { formatMetric, type UsageMetric, type UsageStacks } from "./usageRules";

const BARS_PX = 160;
const GAP_PX = 2;
const MIN_STACK_PX = 2;

export function UsageChart({ stacks, metric }: { stacks: UsageStacks; metric: UsageMetric }) {
  const [hovered, setHovered] = useState<number | null>(null);
  const format = (value: number) => formatMetric(value, metric);
  const max = stacks.days.reduce((m, d) => Math.max(m, d.total), 0);
  const hoveredDay = hovered === null ? undefined : stacks.days[hovered];
  const first = stacks.days[0];
  const last = stacks.days.at(-1);

  return (
    <Card title={<h2>{metric === "cost" ? "Cost per day" : "Tokens per day"}</h2>}>
      <ul aria-label="Legend" className="mb-3 flex flex-wrap gap-x-4 gap-y-1 text-xs text-ink-2">
        {stacks.series.map((s) => (
          <li key={s.key} className="flex items-center gap-1.5">
            <span
              aria-hidden="true"
              className="size-2.5 rounded-sm"
              style={{ background: s.color }}
            />
            {s.name}
          </li>
        ))}
      </ul>
      <div
        data-usage-bars
        className="flex items-end gap-[2px]"
        style={{ height: BARS_PX }}
        onMouseLeave={() => setHovered(null)}
      >
        {stacks.days.map((day, i) => {
          const height =
            max > 0 && day.total > 0 ? Math.max(MIN_STACK_PX, (day.total / max) * BARS_PX) : 0;
          const shown = day.values
            .map((value, s) => ({
              value,
              color: stacks.series[s]!.color,
              key: stacks.series[s]!.key,
            }))
            .filter((p) => p.value > 0);
          const gaps = Math.max(0, shown.length - 1) * GAP_PX;
          const room = Math.max(0, height - gaps);
          return (
            <div
              key={day.day}
              data-usage-day={day.day}
              aria-label={`${day.day}: ${format(day.total)}`}
              onMouseEnter={() => setHovered(i)}
              className={cx(
                "flex h-full min-w-0 flex-1 flex-col-reverse transition-opacity",
                hovered !== null && hovered !== i && "opacity-50",
              )}
            >
              {shown.map((p, k) => (
                <div
                  key={p.key}
                  className="w-full rounded-[2px]"
                  style={{
                    height: (p.value / day.total) * room,
                    background: p.color,
                    marginTop: k < shown.length - 1 ? GAP_PX : 0,
                  }}
                />
              ))}
            </div>
          );
        })}
      </div>
      <div className="mt-1.5 flex justify-between text-[11px] text-ink-3 tabular-nums">
        <span>{first?.day}</span>
        <span>max {format(max)}/day</span>
        <span>{last?.day}</span>
      </div>
      <p data-usage-breakdown className="mt-3 min-h-5 text-xs text-ink-2 tabular-nums">
        {hoveredDay ? (
          <>
            <span className="font-semibold text-ink">
              {hoveredDay.day} · {format(hoveredDay.total)}
            </span>
            {stacks.series.map((s, k) =>
              hoveredDay.values[k]! > 0 ? (
                <span key={s.key}>
                  {" · "}
                  {s.name} {format(hoveredDay.values[k]!)}
                </span>
              ) : null,
            )}
          </>
        ) : (
          "Hover a day for its breakdown."
        )}
      </p>
    </Card>
  );
}
