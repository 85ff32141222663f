// The one way the page opens links that leave the app: web and mail addresses
// only, through the shell's open on the desktop (never inside the app's own
// web view), in a new browser tab in the web build.

import type { MouseEvent, ReactNode } from "react";
import { logger } from "./logger";
import { openInShell } from "./desktopFiles";
import { isDesktopShell } from "./platform";

const TAG = "external-link";
const ALLOWED = new Set(["http:", "https:", "mailto:"]);

export async function openExternal(address: string): Promise<void> {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    logger.warn(TAG, "Invalid URL, refusing to open");
    return;
  }
  if (!ALLOWED.has(url.protocol)) {
    logger.warn(TAG, "Blocked protocol:", url.protocol);
    return;
  }
  if (isDesktopShell()) {
    try {
      logger.debug(TAG, "Opening", url.origin);
      await openInShell(url.href);
      logger.debug(TAG, "Successfully opened URL");
    } catch (error) {
      logger.error(TAG, "Could not open the link:", error);
    }
    return;
  }
  window.open(url.href, "_blank", "noopener,noreferrer");
}

export function ExternalLink(props: { href: string; className?: string; children?: ReactNode }) {
  const onClick = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    void openExternal(props.href);
  };
  return (
    <a href={props.href} className={props.className} onClick={onClick}>
      {props.children}
    </a>
  );
}
