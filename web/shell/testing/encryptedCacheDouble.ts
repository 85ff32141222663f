// A stand-in for the encrypted cache in the shell's screen tests: the
// session store binds, unbinds and wipes it, and nothing is stored.

import { vi } from "vitest";

export const bindEncryptedCache = vi.fn();
export const unbindEncryptedCache = vi.fn();
export const wipeEncryptedCache = vi.fn(async () => {});
export const purgeCachedSpace = vi.fn(async () => {});
