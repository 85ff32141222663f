// The tone of the monthly budget meter.

export type SpendTone = "bad" | "warn" | null;

export function spendTone(percent: number): SpendTone {
  if (percent >= 100) return "bad";
  return percent >= 80 ? "warn" : null;
}

/** The budget form's number, or null when it is not above 0. */
export function budgetInput(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) && value > 0 ? value : null;
}
