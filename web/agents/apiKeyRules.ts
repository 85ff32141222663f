// The rules of the API keys card: the label as typed, when a label is
// acceptable, and when a key may be added.

import type { LlmKey } from "./managedRecords";
import { isValidLlmKeyLabel } from "./managedRules";

export const MAX_LLM_KEYS = 10;

/** The label as the field keeps it while typed: lower case, a to z, digits, "_" and "-", at most 64. */
export function filterKeyLabel(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9_-]/g, "")
    .slice(0, 64);
}

/** A label may be used by the key being replaced, never by another one. */
export function isAcceptableKeyLabel(
  label: string,
  keys: readonly LlmKey[],
  named: boolean,
  replacing: string | null,
): boolean {
  if (!named) return true;
  if (!isValidLlmKeyLabel(label)) return false;
  return label === replacing || !keys.some((k) => k.key_id === label);
}

export function canAddKey(keys: readonly LlmKey[], named: boolean): boolean {
  return named ? keys.length < MAX_LLM_KEYS : keys.length === 0;
}

export function keyUseText(count: number): string {
  if (count === 0) return "No agent uses this key yet";
  return count === 1 ? "1 agent uses this key" : `${count} agents use this key`;
}
