import { PRODUCT_NAME } from "../core/buildSettings";
import { useSvgId } from "./svgId";
import { MASCOT_CORE, MascotFigure } from "./MascotFigure";

export interface LogoTileProps {
  size?: number;
  /** The accessible name; empty hides the tile from assistive technology. */
  label?: string;
}

/** The app's tile: the mascot with headphones over a band, on a dark rounded square. */
function LogoTile({ size = 28, label = PRODUCT_NAME }: LogoTileProps) {
  const clip = useSvgId("logo-clip");
  const small = size <= 32;
  // The figure sits at 1.75 times its own grid inside the 256-unit tile.
  const scale = 1.75;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 256 256"
      focusable="false"
      role={label ? "img" : undefined}
      aria-label={label || undefined}
      aria-hidden={label ? undefined : true}
      style={{ flex: "none" }}
    >
      <defs>
        <clipPath id={clip}>
          <rect width="256" height="256" rx="58" />
        </clipPath>
      </defs>
      <g clipPath={`url(#${clip})`}>
        <rect width="256" height="256" fill="#0f0f12" />
        <rect y="184" width="256" height="72" fill={MASCOT_CORE} />
        <g transform={`translate(${128 - 60 * scale} 30) scale(${scale})`}>
          <MascotFigure
            headphones="#f4f4f5"
            bandWidth={(small ? 17 : 13) / scale}
            bigCups={small}
            bottom={140}
          />
        </g>
      </g>
    </svg>
  );
}

export interface BrandMarkProps {
  size?: number;
  iconOnly?: boolean;
}

/** The logo tile, alone or followed by the product's word mark. */
export function BrandMark({ size = 28, iconOnly = false }: BrandMarkProps) {
  if (iconOnly) return <LogoTile size={size} />;
  const u = Math.round(0.833 * size);
  const tile = Math.round(1.25 * 0.723 * u);
  const gap = Math.round(0.26 * tile);
  const wordHeight = Math.round(0.733 * u);
  return (
    <span className="inline-flex items-center" style={{ gap }} aria-label={PRODUCT_NAME} role="img">
      <LogoTile size={tile} label="" />
      <span
        aria-hidden="true"
        className="font-display font-semibold text-(--text-primary)"
        style={{
          height: wordHeight,
          fontSize: Math.round(wordHeight * 1.1),
          lineHeight: `${wordHeight}px`,
          letterSpacing: "-0.03em",
        }}
      >
        {PRODUCT_NAME}
      </span>
    </span>
  );
}
