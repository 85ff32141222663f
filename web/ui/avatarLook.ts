// How a drawn avatar looks: the name colour, the corner radius, the initials
// and the mascot's colours, accessories and eye motion. Everything follows
// from the name alone, so an agent looks the same on every device.

import { stringHash } from "./initials";

export const NAME_PALETTE = [
  "#c0392b",
  "#d68910",
  "#239b56",
  "#138496",
  "#2e6fb8",
  "#9c2f6f",
  "#ca6f1e",
  "#148f77",
  "#c2185b",
  "#d1477a",
  "#3f51b5",
  "#0288d1",
  "#7a8f1a",
  "#8d5a3b",
  "#546e7a",
  "#b03a2e",
] as const;

function paletteAt(i: number): string {
  return NAME_PALETTE[i % NAME_PALETTE.length]!;
}

export function nameColour(name: string): string {
  return paletteAt(stringHash(name));
}

export function avatarRadius(size: number): number {
  return Math.max(4, Math.round(0.26 * size));
}

/** The 145-degree gradient behind glyph and initials avatars. */
export function nameGradient(name: string): string {
  const colour = nameColour(name);
  return `linear-gradient(145deg, ${colour}, color-mix(in srgb, ${colour} 70%, black))`;
}

/** Two words: their first characters; one: its first two; none: "?"; upper-cased. */
export function avatarInitials(name: string): string {
  const words = name
    .trim()
    .split(/\s+/)
    .filter((w) => w !== "");
  if (words.length === 0) return "?";
  const picked =
    words.length >= 2
      ? `${Array.from(words[0]!)[0]}${Array.from(words[1]!)[0]}`
      : Array.from(words[0]!).slice(0, 2).join("");
  return picked.toUpperCase();
}

/** 32-bit FNV-1a over the UTF-16 code units (basis XOR seed), then the Murmur3 finaliser; unsigned. */
export function fnv(name: string, seed: number): number {
  let h = (2166136261 ^ seed) >>> 0;
  for (let i = 0; i < name.length; i++) {
    h ^= name.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  h ^= h >>> 16;
  h = Math.imul(h, 2246822507) >>> 0;
  h ^= h >>> 13;
  h = Math.imul(h, 3266489909) >>> 0;
  h ^= h >>> 16;
  return h >>> 0;
}

export type MascotHead = "none" | "snapback" | "headphones";
export type MascotFace = "none" | "shades";
export type MascotNeck = "none" | "mic";

export interface MascotLook {
  hue: string;
  alt: string;
  head: MascotHead;
  face: MascotFace;
  neck: MascotNeck;
}

const HEADS: readonly MascotHead[] = ["none", "none", "snapback", "headphones"];
const FACES: readonly MascotFace[] = ["none", "none", "shades"];
const NECKS: readonly MascotNeck[] = ["none", "none", "mic"];

export function mascotLook(name: string): MascotLook {
  const hueIndex = stringHash(name) % NAME_PALETTE.length;
  const i = fnv(name, 1) % NAME_PALETTE.length;
  return {
    hue: paletteAt(hueIndex),
    alt: paletteAt(i === hueIndex ? i + 5 : i),
    head: HEADS[fnv(name, 2) % HEADS.length]!,
    face: FACES[fnv(name, 3) % FACES.length]!,
    neck: NECKS[fnv(name, 4) % NECKS.length]!,
  };
}

export const BLINK_SECONDS = 6.4;

/** The blink's start offset in seconds (negative), so that mascots do not blink in step. */
export function blinkPhase(name: string): number {
  return -Math.round(((fnv(name, 5) % 100) / 100) * BLINK_SECONDS * 100) / 100;
}

// --- the body and its eyes ---------------------------------------------------

export interface EyeParams {
  ex: number;
  ry: number;
  rl: number;
  rr: number;
}

export const EYES_AT_REST: Readonly<EyeParams> = { ex: 0, ry: 11, rl: 11, rr: 11 };

export const MASCOT_VIEW_BOX = "62 54 132 132";
const BODY_OUTLINE = "M52 300V112C52 68 84 36 128 36C172 36 204 68 204 112V300Z";

const n2 = (v: number): string => String(Math.round(v * 100) / 100);

function eye(cx: number, rx: number, ry: number): string {
  const top = 123 - ry;
  return `M${n2(cx)} ${n2(top)}A${n2(rx)} ${n2(ry)} 0 1 1 ${n2(cx - 0.1)} ${n2(top)}Z`;
}

/** The body outline with its two eye holes (drawn with the even-odd rule). */
export function mascotBodyPath(p: EyeParams = EYES_AT_REST): string {
  return `${BODY_OUTLINE}${eye(106 + p.ex, p.rl, p.ry)}${eye(150 + p.ex, p.rr, p.ry)}`;
}

// --- motion ------------------------------------------------------------------

interface Keyframe {
  t: number;
  p: Partial<EyeParams>;
}
type Track = readonly Keyframe[];

export type MascotMotion = "blink" | "turn" | "look" | "read";
export const WORKING_MOTIONS: readonly MascotMotion[] = ["turn", "look", "read"];

const rest = (t: number): Keyframe => ({ t, p: {} });
const held = (a: number, b: number, p: Partial<EyeParams>): Keyframe[] => [
  { t: a, p },
  { t: b, p },
];

export const MOTIONS: Readonly<Record<MascotMotion, { seconds: number; tracks: Track[] }>> = {
  blink: {
    seconds: 6.4,
    tracks: [[rest(0), rest(0.92), { t: 0.945, p: { ry: 1.2 } }, rest(0.97), rest(1)]],
  },
  turn: {
    seconds: 4.5,
    tracks: [
      [
        rest(0),
        rest(0.12),
        ...held(0.22, 0.45, { ex: -15, rl: 8 }),
        ...held(0.6, 0.85, { ex: 15, rr: 8 }),
        rest(1),
      ],
    ],
  },
  look: {
    seconds: 4,
    tracks: [[rest(0), ...held(0.12, 0.4, { ex: -7 }), ...held(0.55, 0.85, { ex: 7 }), rest(1)]],
  },
  read: {
    seconds: 3.2,
    tracks: [
      [
        { t: 0, p: { ex: -8 } },
        { t: 0.4, p: { ex: 8 } },
        { t: 0.5, p: { ex: -8 } },
        { t: 0.9, p: { ex: 8 } },
        { t: 1, p: { ex: -8 } },
      ],
      [rest(0), rest(0.44), { t: 0.47, p: { ry: 1.2 } }, rest(0.5), rest(1)],
    ],
  },
};

const PARAMS = ["ex", "ry", "rl", "rr"] as const;

function trackValue(track: Track, key: keyof EyeParams, t: number): number {
  const at = (k: Keyframe) => k.p[key] ?? EYES_AT_REST[key];
  if (track.length === 1) return at(track[0]!);
  let i = 0;
  while (i < track.length - 2 && t > track[i + 1]!.t) i++;
  const a = track[i]!;
  const b = track[i + 1]!;
  const span = b.t - a.t;
  const u = span > 0 ? Math.min(1, Math.max(0, (t - a.t) / span)) : 1;
  const eased = u * u * (3 - 2 * u);
  return at(a) + (at(b) - at(a)) * eased;
}

/** The eye parameters of a motion at time t (0 to 1). */
export function eyesAt(motion: MascotMotion, t: number): EyeParams {
  const out = { ...EYES_AT_REST };
  for (const key of PARAMS) {
    let value = EYES_AT_REST[key];
    for (const track of MOTIONS[motion].tracks)
      value += trackValue(track, key, t) - EYES_AT_REST[key];
    out[key] = value;
  }
  return out;
}

/** The path animation of a motion: body paths at the sample times and those times. */
export function mascotFrames(motion: MascotMotion): { values: string[]; keyTimes: string[] } {
  const times = new Set<number>();
  for (let i = 0; i <= 32; i++) times.add(i / 32);
  for (const track of MOTIONS[motion].tracks) for (const k of track) times.add(k.t);
  const sorted = [...times].sort((a, b) => a - b);
  return {
    values: sorted.map((t) => mascotBodyPath(eyesAt(motion, t))),
    keyTimes: sorted.map((t) => String(Math.round(t * 10000) / 10000)),
  };
}
