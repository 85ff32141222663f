// "/dashboard/marketplace/new" and "/dashboard/marketplace/:id/edit": write a
// template, or change one of the organisation's own. A new one may start from
// one of the space's skill sets. Owners and admins save; others read why not.

import { useEffect, useRef, useState, type FormEvent } from "react";
import { Link, useParams } from "react-router";
import { useOrgRole } from "../dashboard/useOrgRole";
import { canGoBack, useAppNavigate } from "../dashboard/useAppNavigate";
import { Icon } from "../ui/Icon";
import { Section } from "../ui/Section";
import {
  BRAND_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { marketplaceApi } from "./marketplaceApi";
import { MARKETPLACE_CATEGORIES } from "./marketplaceRules";
import { SkillSetImport } from "./SkillSetImport";
import { isOwnerOrAdmin } from "./skillSetRules";
import { saveTemplate, type ImportedSet } from "./templateDrafts";
import {
  draftProblem,
  draftsOf,
  errorText,
  emptySkillDraft,
  MAX_TEMPLATE_SKILLS,
  TEMPLATE_LIMITS,
  templatePath,
  type SkillDraft,
} from "./templatePageRules";

interface Fields {
  name: string;
  description: string;
  category: string;
  tags: string;
  skills: SkillDraft[];
}

const NEW_FIELDS: Fields = {
  name: "",
  description: "",
  category: "",
  tags: "",
  skills: [emptySkillDraft()],
};

function SkillFields({
  index,
  skill,
  removable,
  onChange,
  onRemove,
}: {
  index: number;
  skill: SkillDraft;
  removable: boolean;
  onChange: (patch: Partial<SkillDraft>) => void;
  onRemove: () => void;
}) {
  return (
    <div role="group" aria-label={`Skill ${index + 1}`}>
      <Section
        title={`Skill ${index + 1}`}
        {...(removable
          ? {
              actions: (
                <button type="button" className={TEXT_BUTTON_CLASS} onClick={onRemove}>
                  Remove skill
                </button>
              ),
            }
          : {})}
      >
        <div className="flex flex-col gap-3">
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Skill name</span>
            <input
              className={INPUT_CLASS}
              maxLength={TEMPLATE_LIMITS.skillName}
              value={skill.name}
              onChange={(e) => onChange({ name: e.target.value })}
            />
          </label>
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Description (optional)</span>
            <input
              className={INPUT_CLASS}
              maxLength={TEMPLATE_LIMITS.skillDescription}
              value={skill.description}
              onChange={(e) => onChange({ description: e.target.value })}
            />
          </label>
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Prompt</span>
            <textarea
              className={INPUT_CLASS + " min-h-40 font-mono text-[13px]"}
              placeholder="# When asked to review a PR…"
              value={skill.body}
              onChange={(e) => onChange({ body: e.target.value })}
            />
          </label>
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Trigger patterns, one per line (optional)</span>
            <textarea
              className={INPUT_CLASS + " min-h-16"}
              value={skill.triggers}
              onChange={(e) => onChange({ triggers: e.target.value })}
            />
          </label>
          <label className="flex items-center gap-2 text-[13px] text-ink-2">
            <input
              type="checkbox"
              checked={skill.required}
              onChange={(e) => onChange({ required: e.target.checked })}
            />
            Required (part of the mandate; unchecked: suggested only)
          </label>
        </div>
      </Section>
    </div>
  );
}

export default function TemplateEditor() {
  const { id } = useParams();
  const editing = id !== undefined;
  const role = useOrgRole();
  const author = isOwnerOrAdmin(role);
  const navigate = useAppNavigate();
  const [fields, setFields] = useState<Fields | null>(editing ? null : NEW_FIELDS);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [templateName, setTemplateName] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const current = useRef(id);
  current.current = id;

  useEffect(() => {
    if (id === undefined) return;
    let live = true;
    setFields(null);
    setLoadError(null);
    marketplaceApi.get(id).then(
      (template) => {
        if (!live) return;
        setTemplateName(template.name);
        setFields({
          name: template.name,
          description: template.description ?? "",
          category: template.category ?? "",
          tags: (Array.isArray(template.tags) ? template.tags : []).join(", "),
          skills: draftsOf(template),
        });
      },
      () => live && setLoadError("Failed to load the template"),
    );
    return () => {
      live = false;
    };
  }, [id]);

  const backTo = editing ? templatePath(id) : "/dashboard/marketplace?tab=mine";
  const cancel = () => (canGoBack() ? navigate(-1) : navigate(backTo));
  const change = (patch: Partial<Fields>) => setFields((f) => (f ? { ...f, ...patch } : f));
  const changeSkill = (i: number, patch: Partial<SkillDraft>) =>
    setFields((f) =>
      f ? { ...f, skills: f.skills.map((s, j) => (j === i ? { ...s, ...patch } : s)) } : f,
    );
  const imported = (set: ImportedSet) =>
    change({ name: set.name, description: set.description, skills: set.skills });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!fields || !author || saving) return;
    const first = draftProblem(fields.name, fields.skills);
    setProblem(first);
    if (first !== null) return;
    const startedFor = id;
    setSaving(true);
    try {
      const saved = await saveTemplate(id ?? null, fields);
      if (current.current !== startedFor) return;
      navigate(templatePath(saved.id), { replace: editing });
    } catch (error) {
      if (current.current !== startedFor) return;
      setProblem(errorText(error, "Saving failed"));
      setSaving(false);
    }
  };

  return (
    <section
      data-page="Template editor"
      className="mx-auto flex max-w-3xl flex-col gap-5 p-4 lg:p-6"
    >
      <Link
        to={backTo}
        className="inline-flex items-center gap-1 text-[13px] text-ink-2 hover:text-ink"
      >
        <Icon name="chevronLeft" size={14} />
        {editing ? "Back to the template" : "Marketplace"}
      </Link>
      <header>
        <h1 className="text-2xl leading-8 font-[650] tracking-[-0.02em] text-ink">
          {editing ? `Edit ${templateName || "template"}` : "Publish a skill set"}
        </h1>
        <p className="mt-1.5 max-w-[70ch] text-sm text-ink-2">
          {editing
            ? "Changes show to everyone as soon as you save. Publish a version to give installers a fixed snapshot they can update to."
            : "Share a skill set other organizations can install and attach to their agents. It starts as a draft only your organization sees."}
        </p>
      </header>
      {role !== null && !author && (
        <p role="note" className="rounded-lg bg-surface-2 px-3 py-2 text-[13px] text-ink-2">
          Only your organization’s owners and admins can publish to the marketplace.
        </p>
      )}
      {loadError !== null ? (
        <p role="alert" className="py-8 text-center text-[13px] text-ink-2">
          {loadError}
        </p>
      ) : fields === null ? (
        <p className="py-8 text-center text-[13px] text-ink-3">Loading template…</p>
      ) : (
        <form
          aria-label="Template"
          className="flex flex-col gap-4"
          onSubmit={(e) => void submit(e)}
        >
          {!editing && <SkillSetImport onImport={imported} />}
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Skill set name</span>
            <input
              className={INPUT_CLASS}
              maxLength={TEMPLATE_LIMITS.name}
              value={fields.name}
              onChange={(e) => change({ name: e.target.value })}
            />
          </label>
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Description</span>
            <textarea
              className={INPUT_CLASS + " min-h-20"}
              maxLength={TEMPLATE_LIMITS.description}
              placeholder="What agents following it will do, and when to use it"
              value={fields.description}
              onChange={(e) => change({ description: e.target.value })}
            />
          </label>
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Category</span>
            <select
              className={INPUT_CLASS}
              value={fields.category}
              onChange={(e) => change({ category: e.target.value })}
            >
              <option value="">None</option>
              {MARKETPLACE_CATEGORIES.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
            </select>
          </label>
          <label className="block">
            <span className={FIELD_LABEL_CLASS}>Tags, comma-separated (up to 10)</span>
            <input
              className={INPUT_CLASS}
              placeholder="review, code"
              value={fields.tags}
              onChange={(e) => change({ tags: e.target.value })}
            />
          </label>
          {fields.skills.map((skill, i) => (
            <SkillFields
              key={i}
              index={i}
              skill={skill}
              removable={fields.skills.length > 1}
              onChange={(patch) => changeSkill(i, patch)}
              onRemove={() => change({ skills: fields.skills.filter((_, j) => j !== i) })}
            />
          ))}
          {fields.skills.length < MAX_TEMPLATE_SKILLS && (
            <div>
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                onClick={() => change({ skills: [...fields.skills, emptySkillDraft()] })}
              >
                Add a skill
              </button>
            </div>
          )}
          {problem !== null && (
            <p role="alert" className="text-[13px] text-bad">
              {problem}
            </p>
          )}
          <div className="flex justify-end gap-2">
            <button type="button" className={TEXT_BUTTON_CLASS} onClick={cancel}>
              Cancel
            </button>
            <button type="submit" className={BRAND_BUTTON_CLASS} disabled={!author || saving}>
              {saving ? "Saving…" : editing ? "Save changes" : "Create draft"}
            </button>
          </div>
        </form>
      )}
    </section>
  );
}
