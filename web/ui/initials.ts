// Initials badges: the letters and the colour picked from a name or seed.

export const INITIALS_PALETTE = [
  "#c0392b",
  "#d68910",
  "#239b56",
  "#138496",
  "#2e6fb8",
  "#7d3c98",
  "#ca6f1e",
  "#148f77",
] as const;

/** Up to two upper-case letters of a name; "?" when it has none. */
export function initialsOf(name: string): string {
  const words = name
    .replace(/[#_\-. ]+/g, " ")
    .trim()
    .split(/\s+/)
    .filter((w) => w !== "");
  const first = words[0];
  if (first === undefined) return "?";
  if (words.length === 1) return Array.from(first).slice(0, 2).join("").toUpperCase();
  const last = words[words.length - 1] ?? first;
  return `${Array.from(first)[0] ?? ""}${Array.from(last)[0] ?? ""}`.toUpperCase();
}

/** h = h * 31 + code unit over the UTF-16 code units, kept a signed 32-bit integer; its absolute value. */
export function stringHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (h * 31 + text.charCodeAt(i)) | 0;
  return Math.abs(h);
}

/** The palette colour of a seed. */
export function initialsColor(seed: string): string {
  return INITIALS_PALETTE[stringHash(seed) % INITIALS_PALETTE.length] ?? INITIALS_PALETTE[0];
}
