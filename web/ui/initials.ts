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

/** The palette colour of a seed: h = h * 31 + code unit, as a signed 32-bit integer. */
export function initialsColor(seed: string): string {
  let h = 0;
  for (let i = 0; i < seed.length; i++) h = (h * 31 + seed.charCodeAt(i)) | 0;
  return INITIALS_PALETTE[Math.abs(h) % INITIALS_PALETTE.length] ?? INITIALS_PALETTE[0];
}
