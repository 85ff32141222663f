import { useSvgId } from "./svgId";
import { MascotFigure } from "./MascotFigure";

export interface MascotLoaderProps {
  size?: number;
  label?: string;
  className?: string;
}

const CYCLE = { animationDuration: "4.2s" } as const;

/**
 * The loading figure: the mascot rises from behind a ledge, glances left
 * and right, blinks and sinks again, on a 4.2 s cycle.
 */
export function MascotLoader({ size = 32, label = "Loading", className }: MascotLoaderProps) {
  const clip = useSvgId("mascot-clip");
  return (
    <span role="status" aria-label={label} className={className} style={{ display: "inline-flex" }}>
      <svg width={size} height={size} viewBox="0 0 120 120" aria-hidden="true" focusable="false">
        <defs>
          <clipPath id={clip}>
            <rect x="0" y="-20" width="120" height="114" />
          </clipPath>
        </defs>
        <g clipPath={`url(#${clip})`}>
          <g className="mascot-peek" style={CYCLE}>
            <MascotFigure
              headphones="var(--text-primary)"
              glanceClass="mascot-glance"
              blinkClass="mascot-blink"
              style={CYCLE}
            />
          </g>
        </g>
        <path d="M14 104H106" stroke="var(--loader-ledge)" strokeWidth="24" strokeLinecap="round" />
        <path
          d="M14 94H106"
          stroke="var(--loader-ledge-edge)"
          strokeWidth="4"
          strokeLinecap="round"
        />
      </svg>
    </span>
  );
}

export interface PageLoaderProps {
  label?: string;
  size?: "md" | "lg";
}

/** A centred loader for a page or panel that is on its way. */
export function PageLoader({ label = "Loading…", size = "md" }: PageLoaderProps) {
  return (
    <div className={`flex w-full items-center justify-center ${size === "lg" ? "py-16" : "py-10"}`}>
      <MascotLoader size={size === "lg" ? 44 : 32} label={label} />
    </div>
  );
}
