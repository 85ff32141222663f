// A link in a message: the address is target and title, a click never
// follows it directly, and only web addresses open, outside the app.

import type { MouseEvent, ReactNode } from "react";
import { openExternal } from "../core/externalLink";
import { logger } from "../core/logger";
import { linkLabel, linkRefusal } from "./markdownRules";

const TAG = "MessageLink";

/** Opens a message link outside the app, or refuses it with a warning. */
export function followMessageLink(address: string): void {
  const refusal = linkRefusal(address);
  if (refusal) {
    logger.warn(TAG, refusal, refusal === "Invalid URL:" ? "(unreadable)" : schemeOf(address));
    return;
  }
  void openExternal(address);
}

function schemeOf(address: string): string {
  try {
    return new URL(address).protocol;
  } catch {
    return "";
  }
}

export function MessageLink({ href = "", children }: { href?: string; children?: ReactNode }) {
  const onClick = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    followMessageLink(href);
  };
  const onAuxClick = (event: MouseEvent<HTMLAnchorElement>) => {
    if (event.button !== 1) return;
    event.preventDefault();
    followMessageLink(href);
  };
  const bare = typeof children === "string" && children === href;
  return (
    <a
      href={href}
      title={href}
      rel="noopener noreferrer"
      onClick={onClick}
      onAuxClick={onAuxClick}
      className="text-accent underline decoration-accent/40 underline-offset-2 hover:decoration-accent"
    >
      {bare ? linkLabel(href) : children}
    </a>
  );
}
