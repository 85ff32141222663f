// Runs in the desktop program's page (injected by the page probe): stores a
// room in the encrypted cache when it finds none, and reports what it found
// and every warning the cache logged.

import {
  bindEncryptedCache,
  flushCacheWrites,
  readCachedRoom,
  scheduleCacheRoom,
} from "../../../web/core/encryptedCache";

declare global {
  interface Window {
    webkit: { messageHandlers: { ovelaProbe: { postMessage(text: string): void } } };
  }
}

const post = (message: object) =>
  window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(message));

const warnings: string[] = [];
const warn = console.warn.bind(console);
console.warn = (...values: unknown[]) => {
  warnings.push(values.map(String).join(" "));
  warn(...values);
};

const ENTRIES = [1, 2, 3].map((index) => ({
  global_index: index,
  sender: "probe-agent",
  payload: { type: "message", parts: [{ text: `entry ${index}` }] },
}));

void (async () => {
  try {
    bindEncryptedCache("probe-agent", "probe-space");
    const found = await readCachedRoom("probe-space", "probe-room");
    if (!found) {
      scheduleCacheRoom("probe-space", "probe-room", ENTRIES, 3);
      await flushCacheWrites();
    }
    post({
      event: "cache",
      found: found?.messages ?? null,
      stored: (await readCachedRoom("probe-space", "probe-room"))?.messages.length ?? 0,
      warnings,
    });
  } catch (err) {
    post({ event: "cache", error: String(err), warnings });
  }
})();
