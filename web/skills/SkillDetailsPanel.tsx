// Beside the prompt: the skill's name, status and figures, its description,
// triggers, the sets that use it, its members and its details.

import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import type { Agent } from "../core/dashboardRules";
import { AgentAvatar } from "../ui/AgentAvatar";
import { CopyButton } from "../ui/CopyButton";
import { Icon } from "../ui/Icon";
import { INPUT_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { MarketplaceOriginBadge } from "./MarketplaceOriginBadge";
import type { SkillVersion } from "./skillApi";
import {
  heroVersion,
  membersSummary,
  pinLabel,
  skillOwnerOf,
  triggerLines,
  versionLine,
  type NamedMember,
  type PromptState,
  type SkillFields,
  type SkillRoom,
  type SkillStatus,
} from "./skillEditorRules";
import type { SkillRef, SkillSet } from "./skillSetRules";

export interface SkillDetailsPanelProps {
  room: SkillRoom;
  fields: SkillFields;
  prompt: PromptState;
  versions: readonly SkillVersion[];
  uses: readonly { set: SkillSet; ref: SkillRef }[];
  agents: readonly Agent[];
  me: string | null;
  onField: <K extends keyof SkillFields>(key: K, value: SkillFields[K]) => void;
  onOpenHistory: () => void;
  onInvite: () => void;
  onRemove: (agentId: string, name: string) => void;
  onDelete: () => void;
}

function PanelSection({
  title,
  count,
  action,
  children,
}: {
  title: string;
  count?: number;
  action?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="border-t border-line py-3">
      <div className="mb-1.5 flex items-center justify-between">
        <h3 className="text-xs font-semibold text-(--text-secondary)">
          {title}
          {count !== undefined && <span className="ml-1.5 text-(--text-tertiary)">{count}</span>}
        </h3>
        {action}
      </div>
      {children}
    </section>
  );
}

function SkillNameField({ value, onChange }: { value: string; onChange: (name: string) => void }) {
  const [editing, setEditing] = useState(false);
  if (!editing) {
    return (
      <button
        type="button"
        title="Click to rename"
        className="truncate text-left text-[15px] font-semibold text-ink"
        onClick={() => setEditing(true)}
      >
        {value || "Untitled skill"}
      </button>
    );
  }
  return (
    <input
      aria-label="Name"
      className={INPUT_CLASS}
      placeholder="Untitled skill"
      autoFocus
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onBlur={() => setEditing(false)}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === "Escape") setEditing(false);
      }}
    />
  );
}

const STATUS_TITLES: Record<SkillStatus, string> = {
  draft: "Draft",
  published: "Published",
  archived: "Archived",
};

export function SkillDetailsPanel({
  room,
  fields,
  prompt,
  versions,
  uses,
  agents,
  me,
  onField,
  onOpenHistory,
  onInvite,
  onRemove,
  onDelete,
}: SkillDetailsPanelProps) {
  const [editDescription, setEditDescription] = useState(false);
  const [editTriggers, setEditTriggers] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const line = versionLine(prompt, versions);
  const triggers = triggerLines(fields.triggers).map((t) => t.trim());
  const owner = skillOwnerOf(room);
  const byId = new Map(agents.map((a) => [a.agent_id, a]));
  const members: (NamedMember & { role: string; agent?: Agent })[] = room.members.map((m) => {
    const agent = byId.get(m.agent_id);
    return {
      agent_id: m.agent_id,
      role: m.role,
      name: agent?.name ?? m.agent_id,
      agent_type: agent?.agent_type ?? "agent",
      agent,
    };
  });
  const avatars = [
    ...members.filter((m) => m.agent_type !== "user"),
    ...members.filter((m) => m.agent_type === "user"),
  ].slice(0, 4);
  const created = room.created_at_ms === null ? null : new Date(room.created_at_ms);

  return (
    <aside className="flex w-full shrink-0 flex-col px-1 lg:w-80">
      <div className="flex items-start gap-3 pb-3">
        <span className="rounded-xl bg-surface-2 p-2.5">
          <Icon name="skill" size={20} />
        </span>
        <div className="flex min-w-0 flex-1 flex-col gap-1.5">
          <SkillNameField value={fields.name} onChange={(name) => onField("name", name)} />
          <select
            aria-label="Status"
            className="w-fit rounded-lg border border-line bg-transparent px-2 py-1 text-xs"
            value={fields.status}
            onChange={(e) => onField("status", e.target.value as SkillStatus)}
          >
            {(Object.keys(STATUS_TITLES) as SkillStatus[]).map((s) => (
              <option key={s} value={s}>
                {STATUS_TITLES[s]}
              </option>
            ))}
          </select>
        </div>
      </div>
      <div className="grid grid-cols-3 gap-2 pb-3 text-center">
        <button
          type="button"
          title={`${line}. Open version history`}
          className="rounded-lg bg-surface-2 p-2"
          onClick={onOpenHistory}
        >
          <span data-version-figure="" className="block text-[15px] font-semibold">
            {heroVersion(prompt, versions)}
          </span>
          <span className="text-xs text-(--text-tertiary)">
            {prompt.pinned ? "Version · pinned" : "Version"}
          </span>
        </button>
        <div className="rounded-lg bg-surface-2 p-2">
          <span className="block text-[15px] font-semibold">{uses.length}</span>
          <span className="text-xs text-(--text-tertiary)">
            {uses.length === 1 ? "Set" : "Sets"}
          </span>
        </div>
        <div className="rounded-lg bg-surface-2 p-2">
          <span className="block text-[15px] font-semibold">{members.length}</span>
          <span className="text-xs text-(--text-tertiary)">
            {members.length === 1 ? "Member" : "Members"}
          </span>
        </div>
      </div>

      <PanelSection
        title="Description"
        action={
          <button
            type="button"
            className={TEXT_BUTTON_CLASS}
            onClick={() => setEditDescription((v) => !v)}
          >
            {editDescription ? "Done" : "Edit"}
          </button>
        }
      >
        {editDescription ? (
          <textarea
            aria-label="Description"
            rows={3}
            className={INPUT_CLASS}
            placeholder="One line: what this is for and when to load it."
            value={fields.description}
            onChange={(e) => onField("description", e.target.value)}
            onKeyDown={(e) => e.key === "Escape" && setEditDescription(false)}
          />
        ) : (
          <p className="text-[13px] text-(--text-secondary)">
            {fields.description || "No description yet."}
          </p>
        )}
        <p className="mt-1 text-xs text-(--text-tertiary)">
          Agents read this line to decide whether to load the skill.
        </p>
      </PanelSection>

      <PanelSection
        title="Triggers"
        count={triggers.length}
        action={
          <button
            type="button"
            className={TEXT_BUTTON_CLASS}
            onClick={() => setEditTriggers((v) => !v)}
          >
            {editTriggers ? "Done" : "Edit"}
          </button>
        }
      >
        {editTriggers ? (
          <>
            <textarea
              aria-label="Triggers"
              rows={4}
              className={`${INPUT_CLASS} font-mono`}
              placeholder="Patterns an agent should reach for this skill on, one per line."
              value={fields.triggers}
              onChange={(e) => onField("triggers", e.target.value)}
            />
            <p className="mt-1 text-xs text-(--text-tertiary)">One pattern per line.</p>
          </>
        ) : triggers.length === 0 ? (
          <p className="text-[13px] text-(--text-tertiary)">No triggers yet.</p>
        ) : (
          <ul className="flex flex-wrap gap-1.5">
            {triggers.map((t, i) => (
              <li key={i} className="rounded-md bg-surface-2 px-1.5 py-0.5 font-mono text-xs">
                {t}
              </li>
            ))}
          </ul>
        )}
      </PanelSection>

      <PanelSection title="Used in" count={uses.length}>
        {uses.length === 0 ? (
          <p className="text-[13px] text-(--text-tertiary)">Not in any skill set.</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {uses.map(({ set, ref }) => (
              <li key={set.id} className="text-[13px]">
                <Link
                  to={`/dashboard/skill-sets/${encodeURIComponent(set.id)}`}
                  className="font-medium text-ink hover:underline"
                >
                  {set.name || set.id}
                </Link>
                <span className="block text-xs text-(--text-tertiary)">
                  {`${ref.pin !== null ? `Pinned to ${pinLabel(ref.pin, versions)}` : "Always latest"} · ${
                    ref.required ? "always loaded" : "when needed"
                  }${set.status !== "published" ? ` · ${set.status}` : ""}`}
                </span>
              </li>
            ))}
          </ul>
        )}
      </PanelSection>

      <PanelSection
        title="Members"
        count={members.length}
        action={
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={onInvite}>
            Invite
          </button>
        }
      >
        {!showAll ? (
          <div className="flex items-center gap-2">
            <span className="flex -space-x-1.5">
              {avatars.map((m) => (
                <AgentAvatar
                  key={m.agent_id}
                  name={m.name}
                  agentId={m.agent_id}
                  agentType={m.agent_type}
                  avatar={m.agent?.avatar ?? null}
                  size={20}
                />
              ))}
            </span>
            <p className="text-[13px] text-(--text-secondary)">{membersSummary(members, owner)}</p>
          </div>
        ) : (
          <ul className="flex flex-col gap-1">
            {members.map((m) => (
              <li key={m.agent_id} className="group flex items-center gap-2 text-[13px]">
                <AgentAvatar
                  name={m.name}
                  agentId={m.agent_id}
                  agentType={m.agent_type}
                  avatar={m.agent?.avatar ?? null}
                  size={24}
                />
                <span className="min-w-0 flex-1 truncate">
                  {m.name}
                  {m.agent_id === me ? " (you)" : ""}
                </span>
                <span className="text-xs text-(--text-tertiary)">
                  {m.agent_id === owner ? "Owner" : m.role || "member"}
                </span>
                {m.agent_id !== me && m.agent_id !== owner && (
                  <button
                    type="button"
                    className="text-xs text-(--danger) opacity-0 group-hover:opacity-100 focus:opacity-100"
                    onClick={() => onRemove(m.agent_id, m.name)}
                  >
                    Remove
                  </button>
                )}
              </li>
            ))}
          </ul>
        )}
        {members.length > 0 && (
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => setShowAll((v) => !v)}>
            {showAll ? "Show less" : `Show all ${members.length}`}
          </button>
        )}
      </PanelSection>

      <PanelSection title="Details">
        <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1.5 text-[13px]">
          <dt className="text-(--text-tertiary)">Version</dt>
          <dd>
            <button type="button" className="hover:underline" onClick={onOpenHistory}>
              <span data-version-line="">{line}</span>
              {prompt.pinned ? " · pinned" : ""}
            </button>
          </dd>
          <dt className="text-(--text-tertiary)">Created</dt>
          <dd title={created?.toLocaleString()}>
            {created
              ? created.toLocaleDateString(undefined, {
                  month: "short",
                  day: "numeric",
                  year: "numeric",
                })
              : "—"}
          </dd>
          <dt className="text-(--text-tertiary)">Source</dt>
          <dd>
            <MarketplaceOriginBadge roomId={room.room_id} fallback="Created here" />
          </dd>
          <dt className="text-(--text-tertiary)">ID</dt>
          <dd className="flex min-w-0 items-center gap-1.5">
            <code className="truncate text-xs">{room.room_id}</code>
            <CopyButton text={room.room_id} />
          </dd>
        </dl>
        <button
          type="button"
          className="mt-3 text-xs text-(--danger) hover:underline"
          onClick={onDelete}
        >
          Delete skill
        </button>
      </PanelSection>
    </aside>
  );
}
