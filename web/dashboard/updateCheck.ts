// The desktop and Android update check: which build this device would take,
// whether the release feed's version is newer than the running one, and when
// to ask the feed again. Only the shells check; the web build is always current.

import { buildSettings } from "../core/buildSettings";
import { appVersion } from "../core/desktopWindow";
import { isAndroid, isDesktopShell } from "../core/platform";

export type UpdatePlatform = "windows" | "macos" | "linux" | "android";

export interface UpdateOffer {
  platform: UpdatePlatform;
  /** The running version. */
  current: string;
  /** The feed's version. */
  version: string;
  /** The download address of the platform's file. */
  url: string;
}

export const UPDATE_DISMISSED_KEY = "ovela_update_dismissed";
export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;
export const UPDATE_REFOCUS_MIN_MS = 1_800_000;

const SAFE_FILE = /^[A-Za-z0-9_.-]+$/;
const VERSION_START = /^v?(\d+)\.(\d+)\.(\d+)/;

/** The downloads address of the public site. */
export function downloadsAddress(publicSite = buildSettings.publicSiteOrigin): string {
  return `${publicSite}/downloads`;
}

/** The one-line shell command that installs the newest build on macOS and Linux. */
export function updateCommand(publicSite = buildSettings.publicSiteOrigin): string {
  return `curl -fsSL ${publicSite}/install.sh | sh`;
}

/** The feed's platform key for this device; null outside the shells. */
export function updatePlatform(
  userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent,
): UpdatePlatform | null {
  if (isAndroid()) return "android";
  if (!isDesktopShell()) return null;
  const agent = userAgent.toLowerCase();
  if (agent.includes("windows")) return "windows";
  if (agent.includes("mac os x") || agent.includes("macintosh")) return "macos";
  if (agent.includes("linux")) return "linux";
  return null;
}

function versionNumbers(text: string): number[] | null {
  const match = VERSION_START.exec(text.trim());
  return match ? [Number(match[1]), Number(match[2]), Number(match[3])] : null;
}

/** Whether `a` is newer than `b` by their first three numbers; unparsable is never newer. */
export function isNewerVersion(a: string, b: string): boolean {
  const left = versionNumbers(a);
  const right = versionNumbers(b);
  if (!left || !right) return false;
  for (const [i, n] of left.entries()) {
    const other = right[i] ?? 0;
    if (n !== other) return n > other;
  }
  return false;
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

/** The offer for this platform when the feed lists a newer, safely named file. */
export function pickUpdate(
  feed: unknown,
  platform: UpdatePlatform,
  current: string,
  downloads = downloadsAddress(),
): UpdateOffer | null {
  const entry = record(record(record(feed)?.platforms)?.[platform]);
  const version = entry?.version;
  const file = entry?.file;
  if (typeof version !== "string" || typeof file !== "string" || !SAFE_FILE.test(file)) {
    return null;
  }
  if (!isNewerVersion(version, current)) return null;
  return { platform, current, version, url: `${downloads}/${file}` };
}

export interface UpdateCheckDeps {
  platform: () => UpdatePlatform | null;
  version: () => Promise<string>;
  fetch: typeof fetch;
  downloads: string;
}

const defaultDeps = (): UpdateCheckDeps => ({
  platform: () => updatePlatform(),
  version: appVersion,
  fetch: (input, init) => globalThis.fetch(input, init),
  downloads: downloadsAddress(),
});

/** One check against the release feed; every failure answers null. */
export async function checkForUpdate(
  deps: UpdateCheckDeps = defaultDeps(),
): Promise<UpdateOffer | null> {
  const platform = deps.platform();
  if (!platform) return null;
  let current: string;
  let feed: unknown;
  try {
    current = await deps.version();
  } catch {
    return null;
  }
  try {
    const res = await deps.fetch(`${deps.downloads}/latest.json`, { cache: "no-store" });
    if (!res.ok) return null;
    feed = await res.json();
  } catch {
    return null;
  }
  return pickUpdate(feed, platform, current, deps.downloads);
}

const pageHidden = () => typeof document !== "undefined" && document.visibilityState === "hidden";

/**
 * Runs `check` now, every 6 hours, and when the window gains focus or the page
 * becomes visible once 30 minutes have passed since the last check. A hidden
 * page never checks. Answers the stop function.
 */
export function scheduleUpdateChecks(check: () => void, now: () => number = Date.now): () => void {
  let last: number | null = null;
  const run = () => {
    if (pageHidden()) return;
    last = now();
    check();
  };
  const onReturn = () => {
    if (last !== null && now() - last < UPDATE_REFOCUS_MIN_MS) return;
    run();
  };
  run();
  const interval = setInterval(run, UPDATE_CHECK_INTERVAL_MS);
  window.addEventListener("focus", onReturn);
  document.addEventListener("visibilitychange", onReturn);
  return () => {
    clearInterval(interval);
    window.removeEventListener("focus", onReturn);
    document.removeEventListener("visibilitychange", onReturn);
  };
}
