import { useEffect, useState, useSyncExternalStore, type CSSProperties } from "react";
import {
  BLINK_SECONDS,
  MASCOT_VIEW_BOX,
  MOTIONS,
  WORKING_MOTIONS,
  avatarRadius,
  blinkPhase,
  mascotBodyPath,
  mascotFrames,
  mascotLook,
  type MascotMotion,
} from "./avatarLook";

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

function subscribeReducedMotion(onChange: () => void): () => void {
  if (typeof window === "undefined" || !window.matchMedia) return () => {};
  const query = window.matchMedia(REDUCED_MOTION);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

function prefersReducedMotion(): boolean {
  return typeof window !== "undefined" && !!window.matchMedia?.(REDUCED_MOTION).matches;
}

export function usePrefersReducedMotion(): boolean {
  return useSyncExternalStore(subscribeReducedMotion, prefersReducedMotion, () => false);
}

/** The square box every avatar is drawn in. */
export function avatarBoxStyle(size: number, outline?: string, radius = avatarRadius(size)) {
  const style: CSSProperties = {
    display: "inline-flex",
    flex: "none",
    width: size,
    height: size,
    borderRadius: radius,
    overflow: "hidden",
    userSelect: "none",
  };
  if (outline) style.boxShadow = `0 0 0 2px ${outline}`;
  return style;
}

function randomWorkingMotion(): MascotMotion {
  return WORKING_MOTIONS[Math.floor(Math.random() * WORKING_MOTIONS.length)] ?? "look";
}

const STILL_BODY = mascotBodyPath();
const framesCache = new Map<MascotMotion, ReturnType<typeof mascotFrames>>();
function framesOf(motion: MascotMotion) {
  let frames = framesCache.get(motion);
  if (!frames) {
    frames = mascotFrames(motion);
    framesCache.set(motion, frames);
  }
  return frames;
}

export interface MascotAvatarProps {
  name: string;
  size?: number;
  className?: string;
  animated?: boolean;
  working?: boolean;
  outline?: string;
}

export function MascotAvatar({
  name,
  size = 40,
  className,
  animated = true,
  working = false,
  outline,
}: MascotAvatarProps) {
  const reduced = usePrefersReducedMotion();
  const [workingMotion, setWorkingMotion] = useState(randomWorkingMotion);
  useEffect(() => {
    if (!working) setWorkingMotion(randomWorkingMotion());
  }, [working]);

  const look = mascotLook(name);
  const motion: MascotMotion | null =
    reduced || (!animated && !working) ? null : working ? workingMotion : "blink";
  const frames = motion ? framesOf(motion) : null;
  const ink = "var(--text-primary)";

  return (
    <span
      aria-hidden="true"
      className={className}
      data-mascot={motion ?? "still"}
      style={avatarBoxStyle(size, outline)}
    >
      <svg width={size} height={size} viewBox={MASCOT_VIEW_BOX} focusable="false">
        <rect
          x="62"
          y="54"
          width="132"
          height="132"
          style={{ fill: `color-mix(in srgb, ${look.hue} var(--bot-frame), var(--surface))` }}
        />
        <path
          key={motion ?? "still"}
          d={frames?.values[0] ?? STILL_BODY}
          fillRule="evenodd"
          style={{ fill: `color-mix(in srgb, ${look.hue} var(--bot-tint), white)` }}
        >
          {motion && frames && (
            <animate
              attributeName="d"
              dur={`${motion === "blink" ? BLINK_SECONDS : MOTIONS[motion].seconds}s`}
              begin={motion === "blink" ? `${blinkPhase(name)}s` : "0s"}
              repeatCount="indefinite"
              values={frames.values.join(";")}
              keyTimes={frames.keyTimes.join(";")}
            />
          )}
        </path>
        {look.face === "shades" && (
          <g data-accessory="shades">
            <rect x="80" y="106" width="48" height="32" rx="13" fill="#18181b" />
            <rect x="128" y="106" width="48" height="32" rx="13" fill="#18181b" />
            <path
              d="M82 116L56 110M174 116l26-6"
              stroke="#18181b"
              strokeWidth="7"
              strokeLinecap="round"
              fill="none"
            />
          </g>
        )}
        {look.head === "snapback" && (
          <g data-accessory="snapback">
            <path d="M54 96C52 52 86 28 128 28C170 28 204 52 202 96Z" fill={look.alt} />
            <path d="M150 82H236a10 10 0 0 1 0 20H150Z" fill={look.alt} />
            <path d="M54 96h148" stroke="black" strokeOpacity="0.22" strokeWidth="5" />
          </g>
        )}
        {look.head === "headphones" && (
          <g data-accessory="headphones">
            <path d="M72 104C72 40 184 40 184 104" fill="none" stroke={ink} strokeWidth="10" />
            <rect x="56" y="98" width="24" height="50" rx="11" fill={ink} />
            <rect x="176" y="98" width="24" height="50" rx="11" fill={ink} />
          </g>
        )}
        {look.neck === "mic" && (
          <g data-accessory="mic">
            <path
              d="M60 136C64 160 82 170 102 168"
              fill="none"
              stroke={ink}
              strokeWidth="6"
              strokeLinecap="round"
            />
            <rect x="98" y="160" width="24" height="15" rx="7.5" fill={ink} />
          </g>
        )}
      </svg>
    </span>
  );
}
