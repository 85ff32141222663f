// "/dashboard/marketplace/:id": one template's skills (their prompts drawn
// by the message renderer, since they come from other organisations), its
// versions, the organisation's installs of it with their updates, the
// install box and, for its own organisation's owners and admins, the
// lifecycle: edit, new version, publish, archive, delete.

import { useCallback, useEffect, useRef, useState } from "react";
import { Link, useParams } from "react-router";
import { useDashboardActions } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { MessageBody } from "../conversations/MessageBody";
import { useOrgRole } from "../dashboard/useOrgRole";
import { useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { Chip } from "../ui/Chip";
import { ConfirmDialog, FormDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { MascotAvatar } from "../ui/MascotAvatar";
import { Section } from "../ui/Section";
import {
  DANGER_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
} from "../ui/styleClasses";
import { InstalledCopies } from "./InstalledCopies";
import { InstallPanel } from "./InstallPanel";
import { MarketplaceError, marketplaceApi } from "./marketplaceApi";
import {
  categoryLabel,
  templateSkills,
  type InstallResult,
  type MarketplaceTemplate,
  type TemplateVersion,
} from "./marketplaceRules";
import { isOwnerOrAdmin } from "./skillSetRules";
import {
  errorText,
  formatTemplateDate,
  installsLabel,
  skillCountText,
  statusLabel,
  statusTone,
  tagPath,
  TEMPLATE_LIMITS,
  templatePath,
  templateSkillLine,
} from "./templatePageRules";
import { useMarketplaceInstalls } from "./useMarketplaceInstalls";

const TAG = "marketplace";

type Loaded =
  | { id: string; template: MarketplaceTemplate; versions: TemplateVersion[] }
  | { id: string; error: string };

function NewVersionDialog({
  templateId,
  onClose,
  onPublished,
}: {
  templateId: string;
  onClose: () => void;
  onPublished: (label: string) => void;
}) {
  const [label, setLabel] = useState("");
  const [changelog, setChangelog] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async () => {
    const version = label.trim();
    const notes = changelog.trim();
    setBusy(true);
    setError(null);
    try {
      await marketplaceApi.addVersion(templateId, {
        version,
        ...(notes !== "" ? { changelog: notes } : {}),
      });
      onPublished(version);
    } catch (e) {
      setError(errorText(e, "That didn’t work"));
      setBusy(false);
    }
  };
  return (
    <FormDialog
      title="New version"
      submitLabel="Publish version"
      busyLabel="Publishing…"
      busy={busy}
      submitDisabled={label.trim() === ""}
      onCancel={onClose}
      onSubmit={() => void submit()}
    >
      <p className="text-[13px] text-ink-2">
        A version is a snapshot of the template's current content. Edit the content first if it
        should change.
      </p>
      <label className="block">
        <span className={FIELD_LABEL_CLASS}>Version</span>
        <input
          className={INPUT_CLASS}
          placeholder="1.0.0"
          maxLength={TEMPLATE_LIMITS.versionLabel}
          autoFocus
          value={label}
          onChange={(e) => setLabel(e.target.value)}
        />
      </label>
      <label className="block">
        <span className={FIELD_LABEL_CLASS}>What changed (optional)</span>
        <textarea
          className={INPUT_CLASS + " min-h-20"}
          maxLength={TEMPLATE_LIMITS.changelog}
          value={changelog}
          onChange={(e) => setChangelog(e.target.value)}
        />
      </label>
      {error !== null && (
        <p role="alert" className="text-[13px] text-bad">
          {error}
        </p>
      )}
    </FormDialog>
  );
}

export default function TemplatePage() {
  const { id = "" } = useParams();
  const author = isOwnerOrAdmin(useOrgRole());
  const navigate = useAppNavigate();
  const { refreshRooms } = useDashboardActions();
  const { installs, reload } = useMarketplaceInstalls();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [running, setRunning] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [versionOpen, setVersionOpen] = useState(false);
  const current = useRef(id);
  current.current = id;

  useEffect(() => {
    let live = true;
    setLoaded(null);
    Promise.all([marketplaceApi.get(id), marketplaceApi.versions(id)]).then(
      ([template, versions]) => live && setLoaded({ id, template, versions }),
      (error: unknown) =>
        live &&
        setLoaded({
          id,
          error:
            error instanceof MarketplaceError && error.status === 404
              ? "This template doesn’t exist, or isn’t published."
              : errorText(error, "Failed to load the template"),
        }),
    );
    return () => {
      live = false;
    };
  }, [id]);

  const shown = loaded !== null && loaded.id === id && "template" in loaded ? loaded : null;
  useTabTitle(shown?.template.name);

  const setTemplate = useCallback(
    (change: (t: MarketplaceTemplate) => MarketplaceTemplate) =>
      setLoaded((held) =>
        held && "template" in held ? { ...held, template: change(held.template) } : held,
      ),
    [],
  );

  const afterChange = () => {
    void reload();
    refreshRooms().catch((error: unknown) => logger.warn(TAG, "Room list refresh failed", error));
  };

  const onInstalled = (result: InstallResult | null) => {
    if (result !== null) setTemplate((t) => ({ ...t, install_count: result.install_count }));
    afterChange();
  };

  /** One management action at a time; a failure goes to the alert band. */
  const act = async (name: string, run: () => Promise<void>) => {
    if (running !== null) return;
    const startedFor = id;
    setRunning(name);
    setActionError(null);
    try {
      await run();
    } catch (error) {
      if (current.current === startedFor) setActionError(errorText(error, "That didn’t work"));
    } finally {
      if (current.current === startedFor) setRunning(null);
    }
  };

  const setStatus = (status: "published" | "archived") =>
    act(status, async () => {
      const answer = await marketplaceApi.update(id, { status });
      if (current.current === id) setTemplate(() => answer);
    });

  const remove = () =>
    act("delete", async () => {
      try {
        await marketplaceApi.remove(id);
      } finally {
        setConfirmDelete(false);
      }
      navigate("/dashboard/marketplace?tab=mine", { replace: true });
    });

  const versionPublished = async (label: string) => {
    setVersionOpen(false);
    const startedFor = id;
    try {
      const versions = await marketplaceApi.versions(startedFor);
      if (current.current === startedFor)
        setLoaded((held) => (held && "template" in held ? { ...held, versions } : held));
    } catch {
      if (current.current === startedFor)
        setActionError(
          `Version ${label} was published, but the list didn’t refresh. Reload to see it.`,
        );
    }
  };

  const back = (
    <Link
      to="/dashboard/marketplace"
      className="inline-flex items-center gap-1 text-[13px] text-ink-2 hover:text-ink"
    >
      <Icon name="chevronLeft" size={14} />
      Marketplace
    </Link>
  );

  if (loaded === null || loaded.id !== id)
    return (
      <section data-page="Template" className="flex flex-col gap-4 p-4 lg:p-6">
        {back}
        <p className="py-8 text-center text-[13px] text-ink-3">Loading template…</p>
      </section>
    );
  if ("error" in loaded)
    return (
      <section data-page="Template" className="flex flex-col gap-4 p-4 lg:p-6">
        {back}
        <p role="alert" className="py-8 text-center text-[13px] text-ink-2">
          {loaded.error}
        </p>
      </section>
    );

  const { template, versions } = loaded;
  const skills = templateSkills(template);
  const category = categoryLabel(template.category);
  const manage = template.mine && author;
  const ours = installs.filter((i) => i.template_id === template.id);
  const tags = Array.isArray(template.tags) ? template.tags : [];
  const busy = running !== null;

  return (
    <section data-page="Template" className="flex flex-col gap-5 p-4 lg:p-6">
      {back}
      <header className="flex flex-wrap items-start gap-4">
        <MascotAvatar name={template.name} size={52} animated={false} />
        <div className="min-w-0 flex-1 basis-64">
          <p className="flex flex-wrap items-center gap-2 text-xs text-ink-3">
            <span>{`Skill set · ${skillCountText(skills.length)}`}</span>
            {category !== null && <span>{category}</span>}
            {template.mine && (
              <Chip tone={statusTone(template.status)}>{statusLabel(template.status)}</Chip>
            )}
          </p>
          <h1 className="text-2xl leading-8 font-[650] tracking-[-0.02em] text-ink">
            {template.name}
          </h1>
          {template.description && (
            <p className="mt-1.5 max-w-[70ch] text-sm text-ink-2">{template.description}</p>
          )}
        </div>
        {manage && (
          <div className="flex flex-wrap gap-2">
            {template.status !== "archived" && (
              <>
                <button
                  type="button"
                  className={SECONDARY_BUTTON_CLASS}
                  disabled={busy}
                  onClick={() => navigate(`${templatePath(template.id)}/edit`)}
                >
                  Edit
                </button>
                <button
                  type="button"
                  className={SECONDARY_BUTTON_CLASS}
                  disabled={busy}
                  onClick={() => setVersionOpen(true)}
                >
                  New version
                </button>
              </>
            )}
            {template.status === "draft" && (
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                disabled={busy}
                onClick={() => void setStatus("published")}
              >
                Publish
              </button>
            )}
            {template.status === "published" && (
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                disabled={busy}
                onClick={() => void setStatus("archived")}
              >
                Archive
              </button>
            )}
            {template.status === "archived" && (
              <button
                type="button"
                className={DANGER_BUTTON_CLASS}
                disabled={busy}
                onClick={() => setConfirmDelete(true)}
              >
                Delete
              </button>
            )}
          </div>
        )}
      </header>

      {actionError !== null && (
        <p role="alert" className="rounded-lg bg-bad-wash px-3 py-2 text-[13px] text-bad">
          {actionError}
        </p>
      )}

      <div className="flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-ink-3">
        <span data-install-count="">{installsLabel(template.install_count)}</span>
        <span>{`Updated ${formatTemplateDate(template.updated_at)}`}</span>
        {tags.map((tag) => (
          <Link key={tag} to={tagPath(tag)} className="text-accent-ink hover:underline">
            #{tag}
          </Link>
        ))}
      </div>

      <div className="grid grid-cols-1 gap-5 lg:grid-cols-[minmax(0,1fr)_320px]">
        <div className="flex min-w-0 flex-col gap-3">
          {skills.map((skill, i) => {
            const line = templateSkillLine(skill);
            return (
              <Section
                key={`${i}:${skill.name}`}
                title={skill.name || "Untitled skill"}
                {...(line !== "" ? { sub: line } : {})}
              >
                <div data-skill-body="" className="max-h-[420px] overflow-y-auto text-sm">
                  <MessageBody text={typeof skill.body === "string" ? skill.body : ""} />
                </div>
              </Section>
            );
          })}
        </div>
        <div className="flex flex-col gap-3">
          {ours.length > 0 && <InstalledCopies installs={ours} onUpdated={afterChange} />}
          <InstallPanel
            template={template}
            versions={versions}
            installed={ours.length > 0}
            onInstalled={onInstalled}
          />
          <Section title="Versions">
            {versions.length === 0 ? (
              <p className="text-[13px] text-ink-2">
                No versions yet. Installs use the current content.
              </p>
            ) : (
              <ul aria-label="Versions" className="flex flex-col gap-2 text-[13px]">
                {versions.map((v) => (
                  <li key={v.id}>
                    <span className="font-medium text-ink">{v.version}</span>
                    <span className="text-ink-3">{` · ${formatTemplateDate(v.created_at)}`}</span>
                    {v.changelog && <p className="text-ink-2">{v.changelog}</p>}
                  </li>
                ))}
              </ul>
            )}
          </Section>
        </div>
      </div>

      {confirmDelete && (
        <ConfirmDialog
          danger
          title={`Delete ${template.name}?`}
          description="This removes the template and its versions from the marketplace. Skills organizations already installed stay in their workspaces. This can't be undone."
          confirmLabel="Delete"
          busyLabel="Deleting…"
          busy={running === "delete"}
          cancelDisabled={running === "delete"}
          onCancel={() => setConfirmDelete(false)}
          onConfirm={() => void remove()}
        />
      )}
      {versionOpen && (
        <NewVersionDialog
          templateId={template.id}
          onClose={() => setVersionOpen(false)}
          onPublished={(label) => void versionPublished(label)}
        />
      )}
    </section>
  );
}
