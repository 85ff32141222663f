import type { SVGProps } from "react";
import { ICONS, type IconName } from "./icons";

export type { IconName } from "./icons";

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, "name"> {
  name: IconName;
  size?: number;
  /** Names the glyph for assistive technology (shown as a tooltip too). */
  title?: string;
}

/**
 * A glyph of the kit's set, stroked in the current colour. With a title or
 * an accessible label it is an image of that name; otherwise it is hidden
 * from assistive technology. Never focusable.
 */
export function Icon({ name, size = 16, title, ...rest }: IconProps) {
  const glyph = ICONS[name];
  const labelled = title !== undefined || rest["aria-label"] !== undefined;
  const dots = "dots" in glyph ? glyph.dots : undefined;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.75}
      strokeLinecap="round"
      strokeLinejoin="round"
      focusable="false"
      role={labelled ? "img" : undefined}
      aria-hidden={labelled ? undefined : true}
      {...rest}
    >
      {title !== undefined && <title>{title}</title>}
      {glyph.d !== "" && <path d={glyph.d} />}
      {dots?.map(([cx, cy, r]) => (
        <circle key={`${cx},${cy}`} cx={cx} cy={cy} r={r} fill="currentColor" stroke="none" />
      ))}
    </svg>
  );
}
