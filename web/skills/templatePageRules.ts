// The rules of the marketplace pages: the editor's drafts, their first
// problem and the body they save as, the labels of counts, dates, statuses
// and update changes, the browse page's query keys and pages, and when a
// prompt preview was cut short. Pure: no React, no fetch.

import type { ChipTone } from "../ui/Chip";
import type { InstallUpdateResult, MarketplaceTemplate, TemplateSkill } from "./marketplaceRules";
import { parseLines, parseTags, templateSkills } from "./marketplaceRules";

export const MAX_TEMPLATE_SKILLS = 20;
export const BROWSE_PAGE_SIZE = 24;

export const TEMPLATE_LIMITS = {
  name: 128,
  description: 1024,
  skillName: 128,
  skillDescription: 500,
  versionLabel: 32,
  changelog: 1024,
} as const;

/** One skill of the editor's form; `triggers` holds one pattern per line. */
export interface SkillDraft {
  name: string;
  description: string;
  body: string;
  triggers: string;
  required: boolean;
}

export const emptySkillDraft = (): SkillDraft => ({
  name: "",
  description: "",
  body: "",
  triggers: "",
  required: true,
});

/** The first problem of a draft in the order the editor reports them, or null. */
export function draftProblem(name: string, skills: readonly SkillDraft[]): string | null {
  if (name.trim() === "") return "Give the skill set a name.";
  if (skills.length === 0) return "Add at least one skill.";
  for (const [i, skill] of skills.entries()) {
    if (skill.name.trim() === "") return `Skill ${i + 1} needs a name.`;
    if (skill.body.trim() === "") return `Skill ${i + 1} has no prompt.`;
  }
  const names = skills.map((s) => s.name.trim().toLowerCase());
  if (new Set(names).size !== names.length) return "Two skills have the same name.";
  return null;
}

/** The drafts of a template's skills; one empty draft when it has none. */
export function draftsOf(template: Pick<MarketplaceTemplate, "content">): SkillDraft[] {
  const skills = templateSkills(template);
  if (skills.length === 0) return [emptySkillDraft()];
  return skills.map((s) => ({
    name: s.name ?? "",
    description: s.description ?? "",
    body: s.body ?? "",
    triggers: Array.isArray(s.trigger_patterns) ? s.trigger_patterns.join("\n") : "",
    required: s.required !== false,
  }));
}

export interface TemplateForm {
  name: string;
  description: string;
  /** A category id, or "" for none. */
  category: string;
  tags: string;
  skills: readonly SkillDraft[];
}

export interface SavedTemplate {
  name: string;
  description: string;
  category: string | null;
  tags: string[];
  content: { skills: TemplateSkill[] };
}

/** What the editor sends: names trimmed, prompts as typed, optional parts only when given. */
export function templateBody(form: TemplateForm): SavedTemplate {
  return {
    name: form.name.trim(),
    description: form.description.trim(),
    category: form.category === "" ? null : form.category,
    tags: parseTags(form.tags),
    content: {
      skills: form.skills.map((draft) => {
        const skill: TemplateSkill = { name: draft.name.trim(), body: draft.body };
        const triggers = parseLines(draft.triggers);
        if (triggers.length > 0) skill.trigger_patterns = triggers;
        if (draft.description.trim() !== "") skill.description = draft.description.trim();
        if (!draft.required) skill.required = false;
        return skill;
      }),
    },
  };
}

/** A failure's own message, else the page's word for it. */
export const errorText = (error: unknown, fallback: string): string =>
  error instanceof Error && error.message !== "" ? error.message : fallback;

export function installsLabel(n: number, locale?: string): string {
  return n === 1 ? "1 install" : `${n.toLocaleString(locale)} installs`;
}

/** A date of these pages in the user's locale; nothing for a date that doesn't parse. */
export function formatTemplateDate(text: string | null | undefined, locale?: string): string {
  if (!text) return "";
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleDateString(locale, { year: "numeric", month: "short", day: "numeric" });
}

const STATUS_LOOK: Record<string, { label: string; tone: ChipTone }> = {
  draft: { label: "Draft", tone: "warn" },
  published: { label: "Published", tone: "good" },
  archived: { label: "Archived", tone: "neutral" },
};

export const statusLabel = (status: string): string => STATUS_LOOK[status]?.label ?? status;
export const statusTone = (status: string): ChipTone => STATUS_LOOK[status]?.tone ?? "neutral";

export const skillCountText = (n: number): string => (n === 1 ? "1 skill" : `${n} skills`);

const CHANGE_WORDS: Record<InstallUpdateResult["skills"][number]["change"], string> = {
  updated: "New prompt",
  unchanged: "Unchanged",
  added: "Added",
};

export const changeWord = (change: string): string =>
  CHANGE_WORDS[change as keyof typeof CHANGE_WORDS] ?? change;

/** The line under a template skill's title: description, suggested, triggers. */
export function templateSkillLine(skill: TemplateSkill): string {
  const parts: string[] = [];
  if (skill.description) parts.push(skill.description);
  if (skill.required === false) parts.push("Suggested, not part of the mandate");
  const triggers = Array.isArray(skill.trigger_patterns) ? skill.trigger_patterns : [];
  if (triggers.length > 0) parts.push(`Triggers: ${triggers.join(", ")}`);
  return parts.join(" · ");
}

export type BrowseView = "browse" | "mine";

export interface BrowseQuery {
  category: string | null;
  tag: string | null;
  view: BrowseView;
}

/** The browse page's state from its address; "mine" only for a member of an organisation. */
export function readBrowseQuery(search: string, hasOrg: boolean): BrowseQuery {
  const query = new URLSearchParams(search);
  return {
    category: query.get("category") || null,
    tag: query.get("tag") || null,
    view: hasOrg && query.get("tab") === "mine" ? "mine" : "browse",
  };
}

/** The address's query with one key set, or removed for null; "" or "?…". */
export function withQueryKey(search: string, key: string, value: string | null): string {
  const query = new URLSearchParams(search);
  if (value === null) query.delete(key);
  else query.set(key, value);
  const text = query.toString();
  return text === "" ? "" : `?${text}`;
}

/** The link of a tag on a template page. */
export const tagPath = (tag: string): string =>
  `/dashboard/marketplace?${new URLSearchParams({ tag })}`;

export const templatePath = (id: string): string =>
  `/dashboard/marketplace/${encodeURIComponent(id)}`;

/** The shown list with the page's templates appended that it doesn't hold yet. */
export function appendUnseen(
  shown: readonly MarketplaceTemplate[],
  page: readonly MarketplaceTemplate[],
): MarketplaceTemplate[] {
  const ids = new Set(shown.map((t) => t.id));
  const added = page.filter((t) => {
    if (ids.has(t.id)) return false;
    ids.add(t.id);
    return true;
  });
  return [...shown, ...added];
}

/**
 * A version text read through a preview of `requested` characters was cut
 * when it is exactly that long: the whole text may be longer.
 */
export function isCutPreview(text: string, requested: number): boolean {
  return [...text].length >= requested;
}
