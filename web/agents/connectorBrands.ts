// How a connector reads in its row: the brand its address belongs to and a
// short form of the address. Pure functions over the typed text.

import type { Brand } from "./brandGlyphs";

/** Each brand's own domain, in the order they are tested. */
const BRAND_DOMAINS: readonly (readonly [Brand, string])[] = [
  ["github", "github.com"],
  ["sentry", "sentry.io"],
  ["jira", "atlassian.net"],
  ["linear", "linear.app"],
  ["notion", "notion.com"],
  ["slack", "slack.com"],
];

function parse(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/** The brand of a connector's address: database schemes first, then the host; null for none. */
export function detectBrand(text: string): Brand | null {
  const url = parse(text);
  if (!url) return null;
  if (url.protocol === "postgres:" || url.protocol === "postgresql:") return "postgres";
  if (url.protocol === "mysql:") return "mysql";
  const host = url.hostname.toLowerCase();
  if (host === "") return null;
  for (const [brand, domain] of BRAND_DOMAINS) {
    if (host === domain || host.endsWith(`.${domain}`)) return brand;
  }
  return null;
}

/** The host and the path without one trailing slash; the text itself when it has no host. */
export function shortUrl(text: string): string {
  const url = parse(text);
  if (!url || url.host === "") return text;
  const path = url.pathname.endsWith("/") ? url.pathname.slice(0, -1) : url.pathname;
  return `${url.host}${path}`;
}
