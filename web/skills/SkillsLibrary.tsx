// The Skills tab: how many agents follow a mandate, the marketplace
// templates with new versions, and every skill set and skill of the space,
// all read from the dashboard store's room list.

import { useEffect, useMemo, useState } from "react";
import { Link } from "react-router";
import {
  useDashboardActions,
  useDashboardAgents,
  useDashboardMandates,
  useDashboardRooms,
} from "../core/DashboardProvider";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { useDashboardLayoutActions } from "../dashboard/DashboardLayoutActions";
import { AGENTS_PATH } from "../dashboard/navRules";
import { useOrgRole } from "../dashboard/useOrgRole";

import { AgentAvatar } from "../ui/AgentAvatar";
import { ConfirmDialog } from "../ui/Dialog";
import { EmptyState } from "../ui/EmptyState";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { BRAND_BUTTON_CLASS, SECONDARY_BUTTON_CLASS, cx } from "../ui/styleClasses";
import { formatAgo } from "../ui/time";
import {
  filterCounts,
  followerLine,
  followersBySet,
  LIBRARY_FILTERS,
  libraryStatus,
  mandateLeftLine,
  passesFilter,
  setNamesBySkill,
  setSkillIds,
  skillDescription,
  skillVersion,
  type LibraryFilter,
} from "./libraryRules";
import { marketplaceOrigins, type MarketplaceInstall } from "./marketplaceRules";
import { isOwnerOrAdmin } from "./skillSetRules";
import { useMarketplaceInstalls } from "./useMarketplaceInstalls";

export interface SkillsLibraryProps {
  /** Deletes a skill room after the row's confirmation; a rejection's message shows in the band. */
  onDelete?: (room: RoomListEntry) => Promise<void>;
}

const skillPath = (id: string) => `/dashboard/skills/${encodeURIComponent(id)}`;
const setPath = (id: string) => `/dashboard/skill-sets/${encodeURIComponent(id)}`;
const STATUS_TITLE = { published: "Published", draft: "Draft", archived: "Archived" } as const;

export interface SkillSetCardProps {
  room: RoomListEntry;
  skillName: ReadonlyMap<string, string>;
  /** The members that follow it; null while not loaded. */
  attached: readonly Agent[] | null;
  originName?: string;
  updateAvailable: boolean;
  canAttach: boolean;
}

export function SkillSetCard({
  room,
  skillName,
  attached,
  originName,
  updateAvailable,
  canAttach,
}: SkillSetCardProps) {
  const status = libraryStatus(room);
  const ids = setSkillIds(room);
  const kind = room.kind ?? {};
  const setKind = (kind.skill_set as Record<string, unknown> | undefined) ?? kind;
  const revision = typeof setKind.revision === "number" ? setKind.revision : null;
  const description = typeof setKind.description === "string" ? setKind.description : "";
  return (
    <article
      className={cx(
        "rounded-xl border border-line p-3",
        status === "archived" && "opacity-60 hover:opacity-100",
      )}
    >
      <Link to={setPath(room.room_id)} className="flex items-center gap-2">
        <Icon name="layers" />
        <span className="font-medium text-ink">{room.name || room.room_id}</span>
        {originName !== undefined && (
          <span title={`From the marketplace: ${originName}`} className="text-xs">
            Marketplace
          </span>
        )}
        {updateAvailable && <span className="text-xs text-(--accent)">Update available</span>}
      </Link>
      {description && <p className="mt-1 text-[13px] text-(--text-secondary)">{description}</p>}
      <p className="mt-1 text-xs text-(--text-tertiary)">
        {STATUS_TITLE[status]}
        {revision !== null ? ` · Revision ${revision}` : ""}
      </p>
      <p className="mt-2 text-xs">
        {ids.length === 0
          ? "No skills yet"
          : `${ids.length} ${ids.length === 1 ? "skill" : "skills"}, in order`}
      </p>
      <ul className="mt-1 flex flex-wrap gap-1">
        {ids.map((id, i) => (
          <li key={`${id}-${i}`} className="rounded-md bg-surface-2 px-1.5 py-0.5 text-xs">
            {skillName.has(id) ? (
              <Link to={skillPath(id)}>{`${i + 1} ${skillName.get(id)}`}</Link>
            ) : (
              <span className="text-(--text-tertiary)">{`${i + 1} Missing skill`}</span>
            )}
          </li>
        ))}
      </ul>
      {attached !== null && (
        <footer className="mt-2 flex items-center gap-2 text-xs text-(--text-secondary)">
          {attached.slice(0, 4).map((a) => (
            <AgentAvatar
              key={a.agent_id}
              name={a.name}
              agentId={a.agent_id}
              agentType={a.agent_type}
              avatar={a.avatar}
              size={18}
            />
          ))}
          <span data-followers="" className="flex-1">
            {followerLine(attached.map((a) => a.name))}
          </span>
          {canAttach && status !== "archived" && (
            <Link
              to={setPath(room.room_id)}
              title="Attach it to agents on the set's page"
              className="font-medium text-ink hover:underline"
            >
              Attach
            </Link>
          )}
        </footer>
      )}
    </article>
  );
}

export interface SkillRowProps {
  room: RoomListEntry;
  originName?: string;
  usedIn: readonly string[];
  onDelete?: (room: RoomListEntry) => void;
  last: boolean;
}

export function SkillRow({ room, originName, usedIn, onDelete, last }: SkillRowProps) {
  const status = libraryStatus(room);
  const version = skillVersion(room);
  const name = room.name || room.room_id;
  return (
    <li
      className={cx(
        "group flex items-center gap-3 px-3 py-2",
        !last && "border-b border-line",
        status === "archived" && "opacity-60",
      )}
    >
      <Link to={skillPath(room.room_id)} className="flex min-w-0 flex-1 items-center gap-3">
        <Icon name="skill" />
        <span className="min-w-0 flex-1">
          <span className="block truncate text-[13px] font-medium text-ink">
            {name}
            {originName !== undefined && (
              <span title={`From the marketplace: ${originName}`} className="ml-1.5 text-xs">
                Marketplace
              </span>
            )}
          </span>
          <span className="block truncate text-xs text-(--text-tertiary)">
            {skillDescription(room) ?? ""}
          </span>
        </span>
        <span className="w-20 text-xs">{STATUS_TITLE[status]}</span>
        <span className="w-12 text-xs">{version !== undefined ? `v${version}` : "—"}</span>
        <span className="w-40 truncate text-xs">
          {usedIn.length > 0 ? usedIn.join(", ") : "No set"}
        </span>
        <span className="w-20 text-right text-xs text-(--text-tertiary)">
          {room.last_activity_at ? formatAgo(room.last_activity_at) : ""}
        </span>
      </Link>
      {onDelete && (
        <button
          type="button"
          title="Delete skill"
          aria-label={`Delete ${name}`}
          className="opacity-0 group-hover:opacity-100 focus:opacity-100"
          onClick={() => onDelete(room)}
        >
          <Icon name="trash" />
        </button>
      )}
    </li>
  );
}

function installStillThere(install: MarketplaceInstall, ids: ReadonlySet<string>): boolean {
  return (
    (install.skill_set_id !== undefined && ids.has(install.skill_set_id)) ||
    install.skill_room_ids.some((id) => ids.has(id))
  );
}

export default function SkillsLibrary({ onDelete }: SkillsLibraryProps) {
  const { roomsByKind } = useDashboardRooms();
  const { agents, loading } = useDashboardAgents();
  const { loadMandateSummaries } = useDashboardActions();
  const { mandateSummaries, mandatesSupported } = useDashboardMandates();
  const layout = useDashboardLayoutActions();
  const manager = isOwnerOrAdmin(useOrgRole());
  const { installs, byRoom } = useMarketplaceInstalls();
  const [filter, setFilter] = useState<LibraryFilter>("all");
  const [confirming, setConfirming] = useState<RoomListEntry | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const sets = roomsByKind.skill_set;
  const skills = roomsByKind.skill;
  const members = useMemo(() => agents.filter((a) => !a.revoked_at), [agents]);
  const memberKey = members.map((m) => m.agent_id).join(",");
  useEffect(() => {
    if (mandatesSupported && memberKey !== "") void loadMandateSummaries(memberKey.split(","));
    // The list of ids is the input; the callback is stable.
  }, [mandatesSupported, memberKey]); // eslint-disable-line react-hooks/exhaustive-deps

  const followers = useMemo(
    () => followersBySet(members, mandateSummaries),
    [members, mandateSummaries],
  );
  const origins = useMemo(() => marketplaceOrigins(sets, byRoom), [sets, byRoom]);
  const skillName = useMemo(
    () => new Map(skills.map((s) => [s.room_id, s.name || s.room_id])),
    [skills],
  );
  const usedIn = useMemo(() => setNamesBySkill(sets), [sets]);
  const counts = filterCounts([...sets, ...skills]);
  const roomIds = new Set([...sets, ...skills].map((r) => r.room_id));
  const updates = installs.filter((i) => i.update_available && installStillThere(i, roomIds));
  const shownSets = sets.filter((r) => passesFilter(r, filter));
  const shownSkills = skills.filter((r) => passesFilter(r, filter));
  const filterWord = LIBRARY_FILTERS.find((f) => f.id === filter)!.label.toLowerCase();
  const following =
    followers === null
      ? []
      : members.filter((m) => (mandateSummaries[m.agent_id] ?? []).length > 0);

  const confirmDelete = async () => {
    if (!confirming || !onDelete) return;
    setDeleting(true);
    setError(null);
    try {
      await onDelete(confirming);
      setConfirming(null);
    } catch (failure) {
      setConfirming(null);
      setError(
        failure instanceof Error && failure.message ? failure.message : "Something went wrong",
      );
    } finally {
      setDeleting(false);
    }
  };

  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-6 p-4">
      <header className="flex flex-wrap items-start gap-3">
        <div className="min-w-0 flex-1">
          <h1 className="text-[18px] font-semibold text-ink">Skills &amp; mandates</h1>
          <p className="text-[13px] text-(--text-secondary)">
            Skills are reusable instructions. Skill sets bundle them, and the sets attached to an
            agent are its mandate: what it follows on every turn.
          </p>
        </div>
        {layout && (
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={layout.openCreateSkill}>
            New skill
          </button>
        )}
        {manager && layout?.openCreateSkillSet && (
          <button type="button" className={BRAND_BUTTON_CLASS} onClick={layout.openCreateSkillSet}>
            New skill set
          </button>
        )}
      </header>
      {error && (
        <div role="alert" className="rounded-xl border border-(--danger) px-3 py-2 text-[13px]">
          {error}
        </div>
      )}
      {!mandatesSupported ? (
        <p className="text-[13px] text-(--text-secondary)">
          This server doesn't support skill sets yet, so agents have no mandates.
        </p>
      ) : (
        members.length > 0 &&
        followers !== null && (
          <section data-mandate-card="" className="rounded-xl border border-line p-3">
            <div className="flex -space-x-1.5">
              {following.slice(0, 5).map((m) => (
                <span key={m.agent_id} title={m.name}>
                  <AgentAvatar
                    name={m.name}
                    agentId={m.agent_id}
                    agentType={m.agent_type}
                    avatar={m.avatar}
                    size={24}
                  />
                </span>
              ))}
            </div>
            <p className="mt-1 text-[13px] font-medium">
              {`${following.length} of ${members.length} agents follow a mandate`}
            </p>
            <p className="text-xs text-(--text-secondary)">
              {mandateLeftLine(members.length - following.length)}
            </p>
            <Link to={AGENTS_PATH} className="text-xs font-medium hover:underline">
              Manage on the Agents page
            </Link>
          </section>
        )
      )}
      {updates.length > 0 && (
        <section role="note" className="rounded-xl border border-line p-3 text-[13px]">
          <p className="font-medium">
            {updates.length === 1
              ? "A marketplace template you installed has a new version"
              : `${updates.length} marketplace templates you installed have new versions`}
          </p>
          <ul>
            {updates.map((install) => (
              <li key={install.id}>
                <Link to={`/dashboard/marketplace/${encodeURIComponent(install.template_id)}`}>
                  {install.template_name}
                  {install.latest_version ? ` → ${install.latest_version.version}` : ""}
                </Link>
              </li>
            ))}
          </ul>
        </section>
      )}
      {loading && sets.length === 0 && skills.length === 0 ? (
        <PageLoader label="Loading skills…" size="lg" />
      ) : (
        <>
          {(sets.length > 0 || skills.length > 0) && (
            <div role="radiogroup" aria-label="Show" className="flex gap-1.5">
              {LIBRARY_FILTERS.map((f) => (
                <button
                  key={f.id}
                  type="button"
                  role="radio"
                  aria-checked={filter === f.id}
                  className={cx(
                    "rounded-lg px-2.5 py-1 text-xs",
                    filter === f.id
                      ? "bg-surface-2 font-medium text-ink"
                      : "text-(--text-secondary)",
                  )}
                  onClick={() => setFilter(f.id)}
                >
                  {`${f.label} ${counts[f.id]}`}
                </button>
              ))}
            </div>
          )}
          <section aria-label="Skill sets">
            <h2 className="text-[14px] font-semibold">
              Skill sets <span className="text-(--text-tertiary)">{shownSets.length}</span>
            </h2>
            <p className="mb-2 text-xs text-(--text-secondary)">
              Bundles of skills. Attach one to an agent and it becomes part of its mandate.
            </p>
            {sets.length === 0 ? (
              <EmptyState
                icon="layers"
                title="No skill sets yet"
                description={
                  manager
                    ? "Bundle skills into a set, then attach it to agents."
                    : "Owners and admins create skill sets."
                }
              />
            ) : shownSets.length === 0 ? (
              <p className="text-[13px] text-(--text-tertiary)">{`No ${filterWord} skill sets.`}</p>
            ) : (
              <div className="grid grid-cols-[repeat(auto-fill,minmax(min(440px,100%),1fr))] gap-3">
                {shownSets.map((room) => (
                  <SkillSetCard
                    key={room.room_id}
                    room={room}
                    skillName={skillName}
                    attached={followers === null ? null : (followers.get(room.room_id) ?? [])}
                    originName={origins.sets.get(room.room_id)?.name}
                    updateAvailable={byRoom.get(room.room_id)?.update_available === true}
                    canAttach={manager && mandatesSupported}
                  />
                ))}
              </div>
            )}
          </section>
          <section aria-label="Skills">
            <h2 className="text-[14px] font-semibold">
              Skills <span className="text-(--text-tertiary)">{shownSkills.length}</span>
            </h2>
            <p className="mb-2 text-xs text-(--text-secondary)">
              Single instructions. They reach an agent through the sets that hold them.
            </p>
            {skills.length === 0 ? (
              <EmptyState
                icon="skill"
                title="No skills yet"
                description="Write a skill once and reuse it across agents."
              />
            ) : shownSkills.length === 0 ? (
              <p className="text-[13px] text-(--text-tertiary)">{`No ${filterWord} skills.`}</p>
            ) : (
              <div className="rounded-xl border border-line">
                <div className="hidden gap-3 border-b border-line px-3 py-1.5 text-xs text-(--text-tertiary) lg:flex">
                  <span className="flex-1">Skill</span>
                  <span className="w-20">Status</span>
                  <span className="w-12">Version</span>
                  <span className="w-40">Used in</span>
                  <span className="w-20 text-right">Updated</span>
                </div>
                <ul>
                  {shownSkills.map((room, i) => {
                    const setId = origins.skills.get(room.room_id);
                    return (
                      <SkillRow
                        key={room.room_id}
                        room={room}
                        originName={setId === undefined ? undefined : origins.sets.get(setId)?.name}
                        usedIn={usedIn.get(room.room_id) ?? []}
                        onDelete={onDelete ? setConfirming : undefined}
                        last={i === shownSkills.length - 1}
                      />
                    );
                  })}
                </ul>
              </div>
            )}
          </section>
        </>
      )}
      {confirming && (
        <ConfirmDialog
          danger
          title={`Delete skill "${confirming.name || confirming.room_id}"?`}
          description="This permanently deletes the skill and every version of it. Skill sets that include it will show it as missing."
          confirmLabel="Delete"
          busyLabel="Deleting..."
          busy={deleting}
          cancelDisabled={deleting}
          onCancel={() => setConfirming(null)}
          onConfirm={() => void confirmDelete()}
        />
      )}
    </div>
  );
}
