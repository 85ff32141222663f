// The checks of the internet-access domain lists that run before any request:
// duplicates in the blocked list, domains the allowed list already covers,
// and the blocked list's limit.

import { MAX_EGRESS_DOMAINS } from "./managedRules";

/** Why a domain cannot be blocked, or null when it can. */
export function blockedDomainProblem(denylist: readonly string[], domain: string): string | null {
  return denylist.includes(domain) ? `${domain} is already blocked` : null;
}

/** Why a domain need not be allowed: it is allowed already, itself or through a parent. */
export function allowedDomainProblem(
  approved: readonly { domain: string }[],
  domain: string,
): string | null {
  if (approved.some((a) => a.domain === domain)) return `${domain} is already allowed`;
  const parent = approved.find((a) => domain.endsWith(`.${a.domain}`));
  return parent ? `${domain} is already allowed through ${parent.domain}` : null;
}

export function isDomainListFull(count: number): boolean {
  return count >= MAX_EGRESS_DOMAINS;
}
