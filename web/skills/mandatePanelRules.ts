// The mandate panel's texts that follow from its data: the policy options,
// the figures of its head card, a resolved skill's line and the age of the
// resolution. Pure.

import type { MandateSummary } from "../core/mandateSummaries";
import { versionLabel, type ResolvedMandate, type ResolvedMandateSkill } from "./skillSetRules";

export const POLICY_OPTIONS = [
  {
    value: "mandate_first",
    title: "Mandate first",
    explanation: "Its skill sets come first; it may still pick up other skills after them.",
  },
  {
    value: "mandate_only",
    title: "Mandate only",
    explanation: "It uses the skills in its skill sets and nothing else.",
  },
] as const;

export interface PolicyDraft {
  skills_policy: string;
  enforce_mandate: boolean;
}

/** The agent's own policy fields, "mandate_first" and off when absent. */
export function initialPolicy(agent: {
  skills_policy?: unknown;
  enforce_mandate?: unknown;
}): PolicyDraft {
  return {
    skills_policy: typeof agent.skills_policy === "string" ? agent.skills_policy : "mandate_first",
    enforce_mandate: agent.enforce_mandate === true,
  };
}

export function policyChanged(draft: PolicyDraft, mandate: ResolvedMandate | null): boolean {
  if (!mandate) return false;
  return (
    draft.skills_policy !== mandate.policy?.skills_policy ||
    draft.enforce_mandate !== mandate.policy?.enforce_mandate
  );
}

/** The head card's policy figure: the title without "Mandate ", capitalised; "—" when unknown. */
export function policyFigure(policy: string | undefined): string {
  const title = POLICY_OPTIONS.find((o) => o.value === policy)?.title;
  if (!title) return "—";
  const rest = title.replace(/^Mandate /, "");
  return rest.charAt(0).toUpperCase() + rest.slice(1);
}

/** The set's name for a resolved skill: from the mandate, else the summaries, else its id. */
export function setNameOf(
  setId: string,
  mandate: ResolvedMandate | null,
  summaries: readonly MandateSummary[] | undefined,
): string {
  return (
    mandate?.sets?.find((s) => s.set_id === setId)?.name ??
    summaries?.find((s) => s.set_id === setId)?.name ??
    setId
  );
}

const hasText = (text: string | undefined): text is string =>
  text !== undefined && text.trim() !== "";

/** The line under a resolved skill's name: its description, else where it comes from. */
export function skillSubtitle(skill: ResolvedMandateSkill, setName: string): string {
  return hasText(skill.description) ? skill.description : `From ${setName}`;
}

/** "Pinned to Version #3 · Always loaded", and the set when the subtitle did not say it. */
export function skillDetails(skill: ResolvedMandateSkill, setName: string): string {
  const parts = [
    skill.pinned ? `Pinned to ${versionLabel(skill.version_index)}` : "Always latest",
    skill.required ? "Always loaded" : "When needed",
  ];
  if (hasText(skill.description)) parts.push(setName);
  return parts.join(" · ");
}

/** How long ago the mandate was resolved. */
export function resolvedAgo(atMs: number, nowMs: number, locale?: string): string {
  const minutes = Math.max(0, Math.round((nowMs - atMs) / 60_000));
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  return new Date(atMs).toLocaleDateString(locale, { month: "short", day: "numeric" });
}

export function setRowDetails(summary: MandateSummary): string {
  const status =
    summary.status !== undefined && summary.status !== "" && summary.status !== "published"
      ? ` · ${summary.status}`
      : "";
  return `Revision ${summary.revision}${status}`;
}
