// Reading the time fields of server records: fields ending in _at come as
// seconds, milliseconds or date strings; a number below 10^12 is seconds.

/** A value below 10^12 is seconds; anything else is milliseconds. */
export function toMs(value: number): number {
  return value < 1e12 ? value * 1000 : value;
}

/** Milliseconds of a time field (seconds, milliseconds or a date string). */
export function parseTime(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? toMs(value) : undefined;
  if (typeof value !== "string") return undefined;
  if (value.trim() !== "") {
    const n = Number(value);
    if (Number.isFinite(n)) return toMs(n);
  }
  const parsed = Date.parse(value);
  return Number.isNaN(parsed) ? undefined : parsed;
}
