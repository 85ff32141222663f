// Remembered scroll offsets by a caller's key: at most 50 keys, the least
// recently written dropped first. Cleared at logout and on a space change.

import { registerMemoryListener } from "../core/memoryListeners";

export const SCROLL_MEMORY_LIMIT = 50;

const offsets = new Map<string, number>();

export function rememberScroll(key: string, offset: number): void {
  offsets.delete(key);
  offsets.set(key, offset);
  while (offsets.size > SCROLL_MEMORY_LIMIT) {
    const oldest = offsets.keys().next();
    if (oldest.done) break;
    offsets.delete(oldest.value);
  }
}

export function recallScroll(key: string): number | undefined {
  return offsets.get(key);
}

export function clearScrollMemory(): void {
  offsets.clear();
}

registerMemoryListener({ signOut: clearScrollMemory, spaceLeft: clearScrollMemory });
