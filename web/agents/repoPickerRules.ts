// The rules of an agent's repository picker on the GitHub card: the form of
// a name typed by hand, adding it, and when the picks may be saved. Names
// compare without regard to case here.

import { MAX_TOKEN_REPOS } from "./managedRules";

const PART = "[A-Za-z0-9][A-Za-z0-9._-]*";
const REPO_NAME = new RegExp(`^${PART}/${PART}$`);

export function isRepoName(text: string): boolean {
  return REPO_NAME.test(text.trim());
}

const lower = (name: string) => name.toLowerCase();

export function hasRepo(list: readonly string[], name: string): boolean {
  return list.some((r) => lower(r) === lower(name));
}

export function repoLimit(onToken: boolean): number | null {
  return onToken ? MAX_TOKEN_REPOS : null;
}

export function canAddRepo(picks: readonly string[], text: string, max: number | null): boolean {
  return isRepoName(text) && (max === null || picks.length < max);
}

/** Adds a typed name; one already picked (any case) leaves the picks as they are. */
export function addRepo(picks: readonly string[], text: string, max: number | null): string[] {
  const name = text.trim();
  if (!canAddRepo(picks, name, max) || hasRepo(picks, name)) return [...picks];
  return [...picks, name];
}

export function toggleRepo(picks: readonly string[], repo: string, max: number | null): string[] {
  if (hasRepo(picks, repo)) return picks.filter((p) => lower(p) !== lower(repo));
  if (max !== null && picks.length >= max) return [...picks];
  return [...picks, repo];
}

/** The same set: as many names, each found in the other regardless of case. */
export function samePicks(picks: readonly string[], start: readonly string[]): boolean {
  return picks.length === start.length && picks.every((p) => hasRepo(start, p));
}

export function canSaveRepos(picks: readonly string[], start: readonly string[], saving: boolean) {
  return !saving && picks.length > 0 && !samePicks(picks, start);
}

/** The loaded repositories followed by any pick not among them (app agents), else the picks. */
export function pickerList(loaded: readonly string[] | null, picks: readonly string[]): string[] {
  if (loaded === null) return [...picks];
  return [...loaded, ...picks.filter((p) => !hasRepo(loaded, p))];
}
