// The square badge of a brand that managed agents connect to: the brand's
// colour with its logo in white, or a neutral badge with a link glyph.

import { Icon } from "../ui/Icon";
import { BRAND_GLYPHS, type Brand } from "./brandGlyphs";

export type { Brand } from "./brandGlyphs";

export const BRANDS: Record<Brand, { label: string; color: string }> = {
  github: { label: "GitHub", color: "#181717" },
  sentry: { label: "Sentry", color: "#362D59" },
  jira: { label: "Jira", color: "#0052CC" },
  linear: { label: "Linear", color: "#5E6AD2" },
  notion: { label: "Notion", color: "#191919" },
  slack: { label: "Slack", color: "#4A154B" },
  postgres: { label: "PostgreSQL", color: "#4169E1" },
  mysql: { label: "MySQL", color: "#4479A1" },
};

export function isBrand(value: unknown): value is Brand {
  return typeof value === "string" && Object.hasOwn(BRANDS, value);
}

export function brandLabel(brand: Brand): string {
  return BRANDS[brand].label;
}

export interface BrandIconProps {
  brand?: Brand | null;
  size?: number;
}

export function BrandIcon({ brand, size = 28 }: BrandIconProps) {
  const box = { width: size, height: size, borderRadius: 7 };
  if (!brand) {
    return (
      <span
        aria-hidden
        data-brand=""
        className="inline-flex shrink-0 items-center justify-center border border-line bg-surface-2 text-ink-3"
        style={box}
      >
        <Icon name="link" size={Math.round(size * 0.56)} />
      </span>
    );
  }
  const glyph = Math.round(size * 0.56);
  return (
    <span
      aria-hidden
      data-brand={brand}
      className="inline-flex shrink-0 items-center justify-center"
      style={{
        ...box,
        backgroundColor: BRANDS[brand].color,
        boxShadow: "inset 0 0 0 1px rgb(255 255 255 / 0.14)",
      }}
    >
      <svg width={glyph} height={glyph} viewBox="0 0 24 24" fill="#fff" focusable="false">
        <path d={BRAND_GLYPHS[brand]} />
      </svg>
    </span>
  );
}
