// The rules of the new-managed-agent wizard: when a step may be left, what
// the submit button says, the repository picks and the review lines.

import type { GithubInstallation, GithubTokenCheck } from "./managedRecords";
import { formatUsd, isGithubTokenFormat, MAX_TOKEN_REPOS } from "./managedRules";
import { budgetInput as budgetValue } from "./spendRules";

export type WizardStep = 1 | 2 | 3;
export type WizardAccess = "app" | "token";

export interface WizardState {
  step: WizardStep;
  name: string;
  budget: string;
  access: WizardAccess;
  installationId: number;
  token: string;
  check: GithubTokenCheck | null;
  picks: string[];
}

/** Where the wizard starts: without installations only a token can reach GitHub. */
export function wizardStart(
  installations: readonly GithubInstallation[],
  initialVia?: WizardAccess,
): WizardState {
  const first = installations[0];
  return {
    step: 1,
    name: "",
    budget: "10",
    access: first ? (initialVia ?? "app") : "token",
    installationId: first ? first.installation_id : 0,
    token: "",
    check: null,
    picks: [],
  };
}

export function isNameStepValid(s: Pick<WizardState, "name" | "budget">): boolean {
  return s.name.trim() !== "" && budgetValue(s.budget) !== null;
}

export function isAccessStepValid(
  s: Pick<WizardState, "access" | "installationId" | "check" | "picks" | "token">,
): boolean {
  if (s.picks.length === 0) return false;
  if (s.access === "app") return s.installationId !== 0;
  return s.check !== null && isGithubTokenFormat(s.token);
}

export function isStepValid(s: WizardState): boolean {
  if (s.step === 1) return isNameStepValid(s);
  if (s.step === 2) return isAccessStepValid(s);
  return isNameStepValid(s) && isAccessStepValid(s);
}

export function submitLabel(s: WizardState, creating: boolean): string {
  if (s.step === 1) return "Next: GitHub access";
  if (s.step === 3) return creating ? "Creating…" : "Create agent";
  if (s.access === "token" && s.check === null) return "Check the token first";
  if (s.access === "token" && s.picks.length === 0) return "Pick at least one repo";
  return "Next: review";
}

export function pickLimit(access: WizardAccess): number | null {
  return access === "token" ? MAX_TOKEN_REPOS : null;
}

export function pickCounter(count: number, max: number | null): string {
  return max === null ? `${count} picked` : `${count} of up to ${max}`;
}

/** Ticks or unticks a repository; picks keep the order made and compare by exact name. */
export function togglePick(picks: readonly string[], repo: string, max: number | null): string[] {
  if (picks.includes(repo)) return picks.filter((p) => p !== repo);
  if (max !== null && picks.length >= max) return [...picks];
  return [...picks, repo];
}

export function searchRepos(repos: readonly string[], search: string): string[] {
  const needle = search.trim().toLowerCase();
  return needle === "" ? [...repos] : repos.filter((r) => r.toLowerCase().includes(needle));
}

/** The search field shows above this many repositories. */
export const SEARCH_FROM = 8;

export interface ReviewLine {
  label: string;
  value: string;
}

export function reviewLines(s: WizardState, account: string | null): ReviewLine[] {
  const github =
    s.access === "app"
      ? `ovela app${account ? ` · ${account}` : ""}`
      : `Token · @${s.check?.login ?? ""}`;
  return [
    { label: "Name", value: s.name.trim() },
    { label: "GitHub", value: github },
    { label: "Repos", value: s.picks.join(", ") },
    { label: "Budget", value: `${formatUsd(budgetValue(s.budget) ?? 0)} per task` },
  ];
}
