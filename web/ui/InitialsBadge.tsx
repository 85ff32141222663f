import { initialsColor, initialsOf } from "./initials";

export interface InitialsBadgeProps {
  name: string;
  /** What picks the colour; the name when absent. */
  seed?: string;
  size?: number;
  square?: boolean;
  className?: string;
}

/** A coloured circle (or rounded square) with up to two initials. */
export function InitialsBadge({
  name,
  seed,
  size = 28,
  square = false,
  className,
}: InitialsBadgeProps) {
  const colour = initialsColor(seed ?? name);
  return (
    <span
      aria-hidden="true"
      className={className}
      style={{
        display: "inline-flex",
        flex: "none",
        alignItems: "center",
        justifyContent: "center",
        width: size,
        height: size,
        borderRadius: square ? "28%" : "9999px",
        background: `linear-gradient(145deg, ${colour}, color-mix(in srgb, ${colour} 70%, black))`,
        color: "#ffffff",
        fontWeight: 650,
        fontSize: Math.round(0.38 * size),
        letterSpacing: "-0.02em",
        lineHeight: 1,
        textShadow: "0 1px 1px rgba(0, 0, 0, 0.18)",
        userSelect: "none",
      }}
    >
      {initialsOf(name)}
    </span>
  );
}
