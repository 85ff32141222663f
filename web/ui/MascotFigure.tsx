import type { CSSProperties } from "react";

// The mascot drawn on a 120-unit grid: a round teal figure with a visor and
// headphones. The loader and the logo tile place and colour it.

export const MASCOT_BODY = "#6bb4c1";
export const MASCOT_CORE = "#1d6577";
export const MASCOT_HIGHLIGHT = "#2591a4";
export const MASCOT_EYES = "#fafaf9";

export interface MascotFigureProps {
  /** Colour of the headphones. */
  headphones: string;
  /** Stroke of the headband, in figure units. */
  bandWidth?: number;
  /** Larger ear cups, for small sizes. */
  bigCups?: boolean;
  /** Where the body ends (figure units); the loader hides it behind its ledge. */
  bottom?: number;
  /** Classes of the eyes' two moving groups (glance, then blink). */
  glanceClass?: string;
  blinkClass?: string;
  /** The duration of the eyes' animations. */
  style?: CSSProperties;
}

export function MascotFigure({
  headphones,
  bandWidth = 6,
  bigCups = false,
  bottom = 100,
  glanceClass,
  blinkClass,
  style,
}: MascotFigureProps) {
  const cupW = bigCups ? 14 : 11;
  const cupH = bigCups ? 27 : 22;
  const cupY = 59 - cupH / 2;
  return (
    <g>
      <path d={`M24 ${bottom}V58a36 36 0 0 1 72 0V${bottom}z`} fill={MASCOT_BODY} />
      <ellipse cx="60" cy="88" rx="19" ry="9" fill={MASCOT_HIGHLIGHT} />
      <rect x="33" y="42" width="54" height="30" rx="15" fill={MASCOT_CORE} />
      <g className={glanceClass} style={style}>
        <g className={blinkClass} style={style}>
          <ellipse cx="51" cy="57" rx="4.5" ry="6" fill={MASCOT_EYES} />
          <ellipse cx="69" cy="57" rx="4.5" ry="6" fill={MASCOT_EYES} />
        </g>
      </g>
      <path
        d="M18 60a42 42 0 0 1 84 0"
        fill="none"
        stroke={headphones}
        strokeWidth={bandWidth}
        strokeLinecap="round"
      />
      <rect x={21 - cupW} y={cupY} width={cupW} height={cupH} rx={cupW / 2} fill={headphones} />
      <rect x={99} y={cupY} width={cupW} height={cupH} rx={cupW / 2} fill={headphones} />
    </g>
  );
}
