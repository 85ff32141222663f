// Runs in the desktop program's page (injected by the page probe): opens
// each address of the table through the page's one link opener, then says so.

import { openExternal } from "../../../web/core/externalLink";

declare global {
  interface Window {
    webkit: { messageHandlers: { ovelaProbe: { postMessage(text: string): void } } };
  }
}

const ADDRESSES = [
  "https://example.org/docs",
  "mailto:team@example.org",
  "javascript:alert(1)",
  "file:///etc/passwd",
  "data:text/html,hi",
  "tel:123",
  "//example.org/elsewhere",
];

const post = (message: object) =>
  window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(message));

void (async () => {
  try {
    for (const address of ADDRESSES) await openExternal(address);
    post({ event: "links-opened", url: location.href });
  } catch (error) {
    post({ event: "links-failed", error: String(error) });
  }
})();
