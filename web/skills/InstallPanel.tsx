// The install box of a template page: the version to install (the newest
// by default), the install itself, links to what it made and, when it made
// a set, the attach step. A failed install still links what it made before
// it stopped.

import { useEffect, useState } from "react";
import { Link } from "react-router";
import { Chip } from "../ui/Chip";
import { Section } from "../ui/Section";
import { BRAND_BUTTON_CLASS, FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { AttachAfterInstall } from "./AttachAfterInstall";
import { MarketplaceError, marketplaceApi } from "./marketplaceApi";
import {
  templateSkills,
  type InstallResult,
  type MarketplaceTemplate,
  type TemplateVersion,
} from "./marketplaceRules";
import { errorText } from "./templatePageRules";

export const skillPath = (id: string) => `/dashboard/skills/${encodeURIComponent(id)}`;
export const skillSetPath = (id: string) => `/dashboard/skill-sets/${encodeURIComponent(id)}`;

export const LINK_CLASS = "text-accent-ink underline-offset-2 hover:underline";

/** "Open the skill set" first when there is one, then each skill by name. */
export function CreatedLinks({
  created,
}: {
  created: Pick<InstallResult, "skills" | "skill_set_id">;
}) {
  return (
    <ul className="mt-2 flex flex-col gap-1 text-[13px]">
      {created.skill_set_id && (
        <li>
          <Link to={skillSetPath(created.skill_set_id)} className={LINK_CLASS}>
            Open the skill set
          </Link>
        </li>
      )}
      {created.skills.map((skill) => (
        <li key={skill.room_id} className="flex items-center gap-2">
          <Link to={skillPath(skill.room_id)} className={LINK_CLASS}>
            {skill.name}
          </Link>
          {skill.empty && <Chip tone="warn">No prompt yet</Chip>}
        </li>
      ))}
    </ul>
  );
}

export interface InstallPanelProps {
  template: MarketplaceTemplate;
  /** Newest first. */
  versions: readonly TemplateVersion[];
  /** The organisation has installed this template already. */
  installed: boolean;
  /** After every install that made something, whether or not it finished. */
  onInstalled: (result: InstallResult | null) => void;
}

type Outcome = { result: InstallResult } | { error: string; created?: MarketplaceError["created"] };

export function InstallPanel({ template, versions, installed, onInstalled }: InstallPanelProps) {
  const [chosen, setChosen] = useState<string | null>(versions[0]?.id ?? null);
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  useEffect(() => setChosen(versions[0]?.id ?? null), [versions]);

  if (template.status === "draft")
    return (
      <Section title="Install">
        <p className="text-[13px] text-ink-2">Publish this template to install it.</p>
      </Section>
    );
  if (template.status === "archived")
    return (
      <Section title="Install">
        <p className="text-[13px] text-ink-2">Archived templates can no longer be installed.</p>
      </Section>
    );

  const count = templateSkills(template).length;
  const install = async () => {
    setBusy(true);
    setOutcome(null);
    try {
      const result = await marketplaceApi.install(template.id, versions.length > 0 ? chosen : null);
      setOutcome({ result });
      onInstalled(result);
    } catch (error) {
      const created = error instanceof MarketplaceError ? error.created : undefined;
      setOutcome({
        error: errorText(error, "Install failed"),
        ...(created ? { created } : {}),
      });
      if (created && (created.skills.length > 0 || created.skill_set_id)) onInstalled(null);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Section title={installed ? "Install another copy" : "Install"}>
      <p className="text-[13px] text-ink-2">
        {installed
          ? "Makes separate skills next to the ones you have; to move those to a newer version, update them above."
          : `Adds the skill set and its ${count === 1 ? "skill" : `${count} skills`} to your workspace.`}
      </p>
      {versions.length > 0 && (
        <label className="mt-3 block">
          <span className={FIELD_LABEL_CLASS}>Version</span>
          <select
            className={INPUT_CLASS}
            value={chosen ?? ""}
            onChange={(e) => setChosen(e.target.value)}
          >
            {versions.map((v, i) => (
              <option key={v.id} value={v.id}>
                {i === 0 ? `${v.version} (latest)` : v.version}
              </option>
            ))}
          </select>
        </label>
      )}
      <button
        type="button"
        className={BRAND_BUTTON_CLASS + " mt-3"}
        disabled={busy}
        onClick={() => void install()}
      >
        {busy ? "Installing…" : installed ? "Install a copy" : "Install"}
      </button>
      {outcome !== null && "result" in outcome && (
        <div data-install-result="" className="mt-3">
          <p role="status" className="text-[13px] text-good">
            {`Installed${outcome.result.version ? ` ${outcome.result.version.version}` : ""}.`}
          </p>
          <CreatedLinks created={outcome.result} />
          {outcome.result.skill_set_id && (
            <AttachAfterInstall setId={outcome.result.skill_set_id} templateName={template.name} />
          )}
        </div>
      )}
      {outcome !== null && "error" in outcome && (
        <div data-install-error="" className="mt-3">
          <p role="alert" className="text-[13px] text-bad">
            {outcome.error}
          </p>
          {outcome.created &&
            (outcome.created.skills.length > 0 || outcome.created.skill_set_id) && (
              <>
                <p className="mt-2 text-[13px] text-ink-2">These were created before it stopped:</p>
                <CreatedLinks created={outcome.created} />
              </>
            )}
        </div>
      )}
    </Section>
  );
}
