// "In your workspace": the organisation's installs of one template, each
// with its version, a link to what it made and, when a newer version is
// out, the update (one at a time) or why this member can't run it.

import { useState } from "react";
import { Link } from "react-router";
import { Section } from "../ui/Section";
import { SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { LINK_CLASS, skillPath, skillSetPath } from "./InstallPanel";
import { marketplaceApi } from "./marketplaceApi";
import type { InstallUpdateResult, MarketplaceInstall } from "./marketplaceRules";
import { changeWord, errorText, formatTemplateDate } from "./templatePageRules";

type Outcome = { result: InstallUpdateResult } | { error: string };

export interface InstalledCopiesProps {
  installs: readonly MarketplaceInstall[];
  /** After every update, whether or not it worked. */
  onUpdated: () => void;
}

function UpdateResult({ result }: { result: InstallUpdateResult }) {
  return (
    <div role="status" className="mt-2 text-[13px]">
      <p className="text-good">{`Updated to ${result.version.version}.`}</p>
      <ul className="mt-1 flex flex-col gap-0.5">
        {result.skills.map((skill) => (
          <li key={skill.room_id}>
            <Link to={skillPath(skill.room_id)} className={LINK_CLASS}>
              {skill.name}
            </Link>
            <span className="text-ink-3">{` · ${changeWord(skill.change)}`}</span>
          </li>
        ))}
      </ul>
      {result.removed.length > 0 && (
        <p className="mt-1 text-ink-2">
          {`No longer in this version, left in your workspace: ${result.removed.map((r) => r.name).join(", ")}`}
        </p>
      )}
    </div>
  );
}

export function InstalledCopies({ installs, onUpdated }: InstalledCopiesProps) {
  const [updating, setUpdating] = useState<number | null>(null);
  const [outcomes, setOutcomes] = useState<ReadonlyMap<number, Outcome>>(new Map());

  const update = async (install: MarketplaceInstall) => {
    if (updating !== null) return;
    setUpdating(install.id);
    let outcome: Outcome;
    try {
      outcome = { result: await marketplaceApi.updateInstall(install.id) };
    } catch (error) {
      outcome = { error: errorText(error, "Update failed") };
    }
    setOutcomes((held) => new Map(held).set(install.id, outcome));
    setUpdating(null);
    onUpdated();
  };

  return (
    <div data-installed-copies="">
      <Section title="In your workspace">
        <ul className="flex flex-col gap-3">
          {installs.map((install) => {
            const latest = install.latest_version;
            const outcome = outcomes.get(install.id);
            const upToDate =
              !install.update_available &&
              install.version !== undefined &&
              latest !== undefined &&
              install.version.id === latest.id;
            const firstSkill = install.skill_room_ids[0];
            return (
              <li key={install.id} data-install={install.id} className="text-[13px]">
                <div className="flex flex-wrap items-center gap-x-2 gap-y-1">
                  <span className="font-medium text-ink">
                    {install.version
                      ? `Version ${install.version.version}`
                      : "Installed before versions"}
                  </span>
                  <span className="text-ink-3">
                    {formatTemplateDate(install.updated_at || install.created_at)}
                  </span>
                  {install.skill_set_id ? (
                    <Link to={skillSetPath(install.skill_set_id)} className={LINK_CLASS}>
                      Skill set
                    </Link>
                  ) : firstSkill !== undefined ? (
                    <Link to={skillPath(firstSkill)} className={LINK_CLASS}>
                      Open the skill
                    </Link>
                  ) : null}
                </div>
                {install.update_available && latest !== undefined && (
                  <div className="mt-1.5">
                    {install.can_update ? (
                      <button
                        type="button"
                        className={SECONDARY_BUTTON_CLASS}
                        disabled={updating !== null}
                        onClick={() => void update(install)}
                      >
                        {updating === install.id ? "Updating…" : `Update to ${latest.version}`}
                      </button>
                    ) : install.installer_gone ? (
                      <p className="text-ink-2">
                        {`${latest.version} is out. Whoever installed this no longer has an account, so it can’t be updated; install a copy below instead.`}
                      </p>
                    ) : (
                      <p className="text-ink-2">
                        {`${latest.version} is out. A teammate installed this, so only they can update it.`}
                      </p>
                    )}
                  </div>
                )}
                {upToDate && <p className="mt-1 text-ink-3">Up to date.</p>}
                {outcome !== undefined && "result" in outcome && (
                  <UpdateResult result={outcome.result} />
                )}
                {outcome !== undefined && "error" in outcome && (
                  <p role="alert" className="mt-2 text-bad">
                    {outcome.error}
                  </p>
                )}
              </li>
            );
          })}
        </ul>
      </Section>
    </div>
  );
}
