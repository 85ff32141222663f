import { progressArc } from "./workRules";

export interface WorkRingProps {
  done: number;
  total: number;
  complete: boolean;
  needsReview: boolean;
}

function arcColour({ complete, needsReview }: WorkRingProps): string {
  if (complete) return "var(--good)";
  if (needsReview) return "var(--warning)";
  return "var(--accent)";
}

function Ring(props: WorkRingProps & { box: number; r: number; stroke: number; px: number }) {
  const { done, total, box, r, stroke, px } = props;
  const c = box / 2;
  const arc = progressArc(done, total, r);
  return (
    <svg width={px} height={px} viewBox={`0 0 ${box} ${box}`} aria-hidden="true" focusable="false">
      <circle cx={c} cy={c} r={r} fill="none" stroke="var(--surface-3)" strokeWidth={stroke} />
      {total > 0 && (
        <circle
          data-arc=""
          cx={c}
          cy={c}
          r={r}
          fill="none"
          stroke={arcColour(props)}
          strokeWidth={stroke}
          strokeLinecap="round"
          strokeDasharray={arc.length}
          strokeDashoffset={arc.offset}
          transform={`rotate(-90 ${c} ${c})`}
          style={{ transition: "stroke-dashoffset 300ms ease" }}
        />
      )}
    </svg>
  );
}

/** The 48 px progress ring with the done count over the total in its centre. */
export function WorkProgressRing(props: WorkRingProps) {
  return (
    <span className="relative inline-flex size-12 shrink-0 items-center justify-center">
      <Ring {...props} box={48} r={19} stroke={3} px={48} />
      <span className="absolute inset-0 flex items-center justify-center text-[11px] font-semibold tabular-nums text-ink">
        {props.done}/{props.total}
      </span>
    </span>
  );
}

/** The same ring drawn small, for chips and lists. */
export function WorkProgressMiniRing({ size = 16, ...props }: WorkRingProps & { size?: number }) {
  return <Ring {...props} box={16} r={6} stroke={2.25} px={size} />;
}
