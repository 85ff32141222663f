// The skill-set editor page: a set's name, handle, description and status,
// its ordered skills with their load modes and pins, its revisions and the
// agents that follow it. Owners and admins edit; other members read.

import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Link, useParams } from "react-router";
import { useAuthState } from "../core/AuthProvider";
import {
  useDashboardActions,
  useDashboardAgents,
  useDashboardMandates,
  useDashboardRooms,
} from "../core/DashboardProvider";
import { roomStatusOf } from "../core/roomRecords";
import { SKILLS_PATH } from "../dashboard/navRules";
import { useOrgRole } from "../dashboard/useOrgRole";
import { canGoBack, useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { ConfirmDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { BRAND_BUTTON_CLASS, INPUT_CLASS, TEXT_BUTTON_CLASS, cx } from "../ui/styleClasses";
import { formatAgo } from "../ui/time";
import { MarketplaceOriginBadge } from "./MarketplaceOriginBadge";
import { listSkillVersions, type SkillVersion } from "./skillApi";
import { pinLabel } from "./skillEditorRules";
import {
  countSkillSetChanges,
  describeRevision,
  isOwnerOrAdmin,
  isSkillSetDirty,
  loadModeHint,
  MAX_SKILL_SETS_PER_AGENT,
  moveItem,
  normaliseHandle,
  skillSetDraft,
  validateSkillSet,
  type SkillSetDraft,
  type SkillSetStatus,
} from "./skillSetRules";
import { ChoicePicker, EditorHeader, LoadFailure } from "./EditorParts";
import { useEditorConventions } from "./useEditorConventions";
import { useSkillSetEditor } from "./useSkillSetEditor";

const STATUS_OPTIONS: { id: SkillSetStatus; title: string; text: string }[] = [
  { id: "draft", title: "Draft", text: "Only you see it; it can't be attached." },
  { id: "published", title: "Published", text: "Agents can be attached and follow it." },
  { id: "archived", title: "Archived", text: "Kept for reference; every agent is detached." },
];

export interface SkillPinPickerProps {
  space: string;
  skillId: string;
  pin: number | null;
  readOnly: boolean;
  onChange: (pin: number | null) => void;
}

export function SkillPinPicker({ space, skillId, pin, readOnly, onChange }: SkillPinPickerProps) {
  const [versions, setVersions] = useState<SkillVersion[] | null>(null);
  const asked = useRef(false);
  const load = () => {
    if (asked.current) return;
    asked.current = true;
    void listSkillVersions(space, skillId, { silent: true }).then(setVersions, () =>
      setVersions([]),
    );
  };
  useEffect(() => {
    if (pin !== null) load();
  }, [pin]); // eslint-disable-line react-hooks/exhaustive-deps
  const list = versions ?? [];
  const label = pin === null ? "Always latest" : `Pinned to ${pinLabel(pin, list)}`;
  if (readOnly) return <span className="text-xs">{label}</span>;
  const listed = pin !== null && list.some((v) => v.index === pin);
  return (
    <span className="relative inline-block text-xs">
      <span>{label}</span>
      <select
        aria-label="Version"
        className="absolute inset-0 opacity-0"
        value={pin === null ? "" : String(pin)}
        onFocus={load}
        onPointerDown={load}
        onChange={(e) => onChange(e.target.value === "" ? null : Number(e.target.value))}
      >
        <option value="">Always latest</option>
        {pin !== null && !listed && <option value={String(pin)}>{`Pin #${pin}`}</option>}
        {list
          .map((v, i) => (
            <option key={v.index} value={String(v.index)}>
              {`Pin v${i + 1}${v.active ? " (active)" : ""}`}
            </option>
          ))
          .reverse()}
      </select>
    </span>
  );
}

export default function SkillSetEditor() {
  const { set: setId = "" } = useParams();
  const { space } = useAuthState();
  const { roomsByKind } = useDashboardRooms();
  const { agents: members } = useDashboardAgents();
  const { refreshRooms, refreshMandateSummary } = useDashboardActions();
  const { mandateVersions } = useDashboardMandates();
  const manager = isOwnerOrAdmin(useOrgRole());
  const navigate = useAppNavigate();
  const editor = useSkillSetEditor({
    space,
    setId,
    onMandateChanged: (agent) => void refreshMandateSummary(agent),
  });
  const { set } = editor;
  const [draft, setDraft] = useState<SkillSetDraft | null>(null);
  const [adding, setAdding] = useState(false);
  const [choice, setChoice] = useState("");
  const [attaching, setAttaching] = useState(false);
  const [agentChoice, setAgentChoice] = useState("");
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const grips = useRef(new Map<number, HTMLButtonElement>());
  const [focusAt, setFocusAt] = useState<number | null>(null);
  const [dragging, setDragging] = useState<number | null>(null);
  const gripHeld = useRef(false);

  useEffect(() => setDraft(set ? skillSetDraft(set) : null), [set]);
  useEffect(() => {
    if (focusAt === null) return;
    grips.current.get(focusAt)?.focus();
    setFocusAt(null);
  }, [focusAt]);

  const skillRooms = roomsByKind.skill;
  const roomOf = useMemo(() => new Map(skillRooms.map((r) => [r.room_id, r])), [skillRooms]);
  const statusOf = (id: string) => {
    const status = roomOf.get(id) ? roomStatusOf(roomOf.get(id)!) : undefined;
    return typeof status === "string" ? status : undefined;
  };
  const dirty = set !== null && draft !== null && isSkillSetDirty(set, draft);
  const changes = dirty ? countSkillSetChanges(set!, draft!) : 0;
  const problems = draft ? validateSkillSet(draft, statusOf) : [];

  const save = async () => {
    if (!manager || !draft || !dirty || editor.saving || problems.length > 0) return;
    if (await editor.save(draft)) void refreshRooms();
  };
  useEditorConventions({ dirty, onSave: () => void save() });
  useTabTitle(set ? set.name || "Untitled skill set" : null, "skill_set");

  // Changes made elsewhere to the agents' mandates reload the set while it is clean.
  const mandateKey = editor.agents
    .map((a) => `${a.agent_id}:${mandateVersions[a.agent_id] ?? 0}`)
    .join(",");
  // The key the loaded set was read under: none until the set and its agents are in.
  const lastKey = useRef<string | null>(null);
  useEffect(() => {
    if (editor.loading) {
      lastKey.current = null;
      return;
    }
    if (lastKey.current === null || lastKey.current === mandateKey) {
      lastKey.current = mandateKey;
      return;
    }
    lastKey.current = mandateKey;
    if (!dirty) void editor.reload({ quiet: true });
  }, [mandateKey, editor.loading]); // eslint-disable-line react-hooks/exhaustive-deps

  if (editor.loading) return <PageLoader label="Loading skill set…" />;
  if (!set || !draft || !space) {
    return (
      <LoadFailure
        text={editor.error ?? "Skill set not found"}
        backLabel="Back to skill sets"
        onBack={() => navigate(SKILLS_PATH)}
      />
    );
  }

  const nameOf = (id: string) =>
    roomOf.get(id)?.name || draft.skills.find((r) => r.room_id === id)?.name || id;
  const edit = (patch: Partial<SkillSetDraft>) => setDraft({ ...draft, ...patch });
  const move = (from: number, to: number) => {
    if (to < 0 || to >= draft.skills.length) return;
    edit({ skills: moveItem(draft.skills, from, to) });
    setFocusAt(to);
  };
  const onGripKey = (event: KeyboardEvent, i: number) => {
    if (event.key === "ArrowUp") {
      event.preventDefault();
      move(i, i - 1);
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      move(i, i + 1);
    }
  };
  const addable = skillRooms.filter(
    (r) =>
      !draft.skills.some((s) => s.room_id === r.room_id) && statusOf(r.room_id) === "published",
  );
  const attached = new Set(editor.agents.map((a) => a.agent_id));
  const attachable = members.filter((m) => !m.revoked_at && !attached.has(m.agent_id));
  const memberName = (id: string | undefined) =>
    id === undefined ? "" : (members.find((m) => m.agent_id === id)?.name ?? id);
  const revisions = [...editor.revisions].sort((a, b) => a.revision - b.revision);
  const handle = normaliseHandle(draft.handle);
  const n = draft.skills.length;

  return (
    <div className="flex min-h-full flex-col">
      <EditorHeader
        backLabel="Back"
        onBack={() => (canGoBack() ? navigate(-1) : navigate(SKILLS_PATH, { replace: true }))}
        title={draft.name || "Untitled skill set"}
        area="Skill sets"
        state={
          !manager
            ? null
            : editor.saving
              ? "Saving…"
              : dirty
                ? `${changes} unsaved ${changes === 1 ? "change" : "changes"}`
                : "Saved"
        }
        save={
          manager && dirty
            ? { disabled: problems.length > 0, saving: editor.saving, onSave: () => void save() }
            : null
        }
      />
      <div className="flex flex-col gap-4 p-4 lg:flex-row">
        <main className="flex min-w-0 flex-1 flex-col gap-4">
          {editor.error && (
            <div role="alert" className="rounded-xl border border-(--danger) px-3 py-2 text-[13px]">
              {editor.error}
              {editor.conflict && (
                <button
                  type="button"
                  className={TEXT_BUTTON_CLASS}
                  onClick={() => void editor.reload()}
                >
                  Reload
                </button>
              )}
            </div>
          )}
          {problems.length > 0 && (
            <div
              role="note"
              data-problems=""
              className="rounded-xl border border-(--warning) px-3 py-2 text-[13px]"
            >
              {problems.map((p) => (
                <p key={p}>{p}</p>
              ))}
            </div>
          )}
          <section>
            <h2 className="text-[14px] font-semibold">About</h2>
            <p className="mb-2 text-xs text-(--text-secondary)">
              What the set is for, and whether agents can follow it.
            </p>
            {manager ? (
              <div className="flex flex-col gap-2">
                <label>
                  <span className="text-xs">Name</span>
                  <input
                    className={INPUT_CLASS}
                    maxLength={128}
                    value={draft.name}
                    onChange={(e) => edit({ name: e.target.value })}
                  />
                </label>
                <label>
                  <span className="text-xs">Handle</span>
                  <span className="flex items-center gap-1">
                    @
                    <input
                      className={INPUT_CLASS}
                      maxLength={65}
                      placeholder="reviewer"
                      spellCheck={false}
                      autoCapitalize="off"
                      value={draft.handle}
                      onChange={(e) => edit({ handle: e.target.value })}
                    />
                  </span>
                  <span className="text-xs text-(--text-tertiary)">
                    {handle
                      ? `Mention @${handle} in a room to call every agent with this set who's in it.`
                      : "Optional: @mention every agent on it at once."}
                  </span>
                </label>
                <label>
                  <span className="text-xs">Description</span>
                  <textarea
                    className={INPUT_CLASS}
                    rows={2}
                    maxLength={500}
                    placeholder="What agents bound to this set must do"
                    value={draft.description}
                    onChange={(e) => edit({ description: e.target.value })}
                  />
                </label>
                <div role="radiogroup" aria-label="Status" className="grid gap-2 sm:grid-cols-3">
                  {STATUS_OPTIONS.map((o) => (
                    <button
                      key={o.id}
                      type="button"
                      role="radio"
                      aria-checked={draft.status === o.id}
                      className="rounded-xl border border-line p-2 text-left aria-checked:border-(--accent)"
                      onClick={() => edit({ status: o.id })}
                    >
                      <span className="block text-[13px] font-medium">{o.title}</span>
                      <span className="text-xs text-(--text-tertiary)">{o.text}</span>
                    </button>
                  ))}
                </div>
              </div>
            ) : (
              <dl className="grid grid-cols-[auto_1fr] gap-x-3 text-[13px]">
                <dt>Name</dt>
                <dd>{set.name || "Untitled skill set"}</dd>
                <dt>Handle</dt>
                <dd>{set.handle ? `@${set.handle}` : "None"}</dd>
                <dt>Description</dt>
                <dd>{set.description || "No description"}</dd>
                <dt>Status</dt>
                <dd>{STATUS_OPTIONS.find((o) => o.id === set.status)?.title}</dd>
              </dl>
            )}
          </section>
          <section aria-label="Skills">
            <div className="flex items-center justify-between">
              <h2 className="text-[14px] font-semibold">
                Skills <span className="text-(--text-tertiary)">{n}</span>
              </h2>
              {manager && (
                <button
                  type="button"
                  className={TEXT_BUTTON_CLASS}
                  onClick={() => setAdding((v) => !v)}
                >
                  Add skill
                </button>
              )}
            </div>
            <p className="mb-2 text-xs text-(--text-secondary)">
              Agents read them in this order. Always loaded skills go into every prompt; the rest
              load when the agent decides they apply.
            </p>
            {adding && manager && (
              <ChoicePicker
                label="Skill to add"
                value={choice}
                placeholder="Choose a published skill…"
                emptyText="No published skills to add"
                options={addable.map((r) => ({ id: r.room_id, name: r.name || r.room_id }))}
                onChange={setChoice}
                onClose={() => setAdding(false)}
              >
                <button
                  type="button"
                  className={BRAND_BUTTON_CLASS}
                  disabled={choice === ""}
                  onClick={() => {
                    const room = roomOf.get(choice);
                    edit({
                      skills: [
                        ...draft.skills,
                        {
                          room_id: choice,
                          name: room?.name,
                          status: statusOf(choice),
                          pin: null,
                          required: true,
                        },
                      ],
                    });
                    setChoice("");
                    setAdding(false);
                  }}
                >
                  Add
                </button>
                <button
                  type="button"
                  className={TEXT_BUTTON_CLASS}
                  onClick={() => setAdding(false)}
                >
                  Cancel
                </button>
              </ChoicePicker>
            )}
            {n === 0 ? (
              <p className="text-[13px] text-(--text-tertiary)">
                No skills yet.{manager ? " Add a published skill." : ""}
              </p>
            ) : (
              <ol className="flex flex-col gap-1.5">
                {draft.skills.map((ref, i) => {
                  const name = nameOf(ref.room_id);
                  const status = statusOf(ref.room_id) ?? ref.status;
                  const description =
                    ref.description ??
                    (roomOf.get(ref.room_id)?.kind?.description as string | undefined);
                  return (
                    <li
                      key={ref.room_id}
                      className={cx(
                        "flex items-center gap-2 rounded-xl border border-line p-2",
                        dragging === i && "opacity-60",
                      )}
                      draggable={manager}
                      onDragStart={(e) => {
                        // Only a drag that began on the grip moves the row.
                        if (!gripHeld.current) return e.preventDefault();
                        e.dataTransfer.effectAllowed = "move";
                        e.dataTransfer.setData("text/plain", ref.room_id);
                        setDragging(i);
                      }}
                      onDragOver={(e) => {
                        if (dragging === null) return;
                        e.preventDefault();
                        if (dragging === i) return;
                        edit({ skills: moveItem(draft.skills, dragging, i) });
                        setDragging(i);
                      }}
                      onDragEnd={() => {
                        gripHeld.current = false;
                        setDragging(null);
                      }}
                    >
                      {manager && (
                        <>
                          <button
                            type="button"
                            className="cursor-grab pointer-coarse:hidden"
                            ref={(el) => {
                              if (el) grips.current.set(i, el);
                              else grips.current.delete(i);
                            }}
                            aria-label={`Move ${name}, position ${i + 1} of ${n}`}
                            title="Drag, or use the arrow keys, to reorder"
                            onKeyDown={(e) => onGripKey(e, i)}
                            onPointerDown={() => (gripHeld.current = true)}
                            onPointerUp={() => (gripHeld.current = false)}
                          >
                            <Icon name="grip" />
                          </button>
                          <span className="hidden flex-col pointer-coarse:flex">
                            <button
                              type="button"
                              aria-label={`Move ${name} up`}
                              disabled={i === 0}
                              onClick={() => move(i, i - 1)}
                            >
                              <Icon name="chevronUp" size={14} />
                            </button>
                            <button
                              type="button"
                              aria-label={`Move ${name} down`}
                              disabled={i === n - 1}
                              onClick={() => move(i, i + 1)}
                            >
                              <Icon name="chevronDown" size={14} />
                            </button>
                          </span>
                        </>
                      )}
                      <span className="w-5 text-xs">{i + 1}</span>
                      <span className="min-w-0 flex-1">
                        <Link
                          to={`/dashboard/skills/${encodeURIComponent(ref.room_id)}`}
                          className="text-[13px] font-medium"
                        >
                          {name}
                        </Link>
                        {status !== undefined && status !== "published" && (
                          <span className="ml-1.5 text-xs">{status}</span>
                        )}
                        <span className="block text-xs text-(--text-tertiary)">
                          {ref.exists === false
                            ? "This skill was deleted"
                            : description?.trim() || loadModeHint(ref.required, description)}
                        </span>
                      </span>
                      <SkillPinPicker
                        space={space}
                        skillId={ref.room_id}
                        pin={ref.pin}
                        readOnly={!manager}
                        onChange={(pin) =>
                          edit({
                            skills: draft.skills.map((r, j) => (j === i ? { ...r, pin } : r)),
                          })
                        }
                      />
                      <label className="flex items-center gap-1 text-xs">
                        {ref.required ? "Always loaded" : "When needed"}
                        <input
                          type="checkbox"
                          role="switch"
                          aria-label={`Always load ${name}`}
                          disabled={!manager}
                          checked={ref.required}
                          onChange={(e) =>
                            edit({
                              skills: draft.skills.map((r, j) =>
                                j === i ? { ...r, required: e.target.checked } : r,
                              ),
                            })
                          }
                        />
                      </label>
                      {manager && (
                        <button
                          type="button"
                          aria-label={`Remove ${name}`}
                          onClick={() => edit({ skills: draft.skills.filter((_, j) => j !== i) })}
                        >
                          <Icon name="close" />
                        </button>
                      )}
                    </li>
                  );
                })}
              </ol>
            )}
          </section>
          <section aria-label="Revision history">
            <h2 className="text-[14px] font-semibold">Revision history</h2>
            <p className="mb-2 text-xs text-(--text-secondary)">
              Every change to the skills, name or status is a revision agents pick up on their next
              turn.
            </p>
            {revisions.length === 0 ? (
              <p className="text-[13px] text-(--text-tertiary)">No revisions yet.</p>
            ) : (
              <ul className="flex flex-col gap-1.5">
                {revisions
                  .map((rev, i) => {
                    const summary =
                      i === 0
                        ? rev.revision === 1
                          ? describeRevision(null, rev.skills, nameOf)
                          : `${rev.skills.length} ${rev.skills.length === 1 ? "skill" : "skills"}`
                        : describeRevision(revisions[i - 1]!.skills, rev.skills, nameOf);
                    const who = [
                      memberName(rev.changed_by),
                      rev.timestamp_ms ? formatAgo(rev.timestamp_ms) : "",
                    ].filter((t) => t !== "");
                    return (
                      <li key={rev.revision} className="text-[13px]">
                        <span className="font-medium">{`Revision ${rev.revision}`}</span>
                        <span data-revision-summary="" className="block">
                          {summary}
                        </span>
                        <span className="text-xs text-(--text-tertiary)">{who.join(" · ")}</span>
                      </li>
                    );
                  })
                  .reverse()}
              </ul>
            )}
          </section>
        </main>
        <aside className="flex w-full flex-col gap-3 lg:w-80">
          <div className="flex items-center gap-3">
            <span className="rounded-xl bg-surface-2 p-2.5">
              <Icon name="layers" size={20} />
            </span>
            <div className="min-w-0">
              <p className="truncate text-[15px] font-semibold">
                {set.name || "Untitled skill set"}
              </p>
              <p className="text-xs text-(--text-tertiary)">
                {STATUS_OPTIONS.find((o) => o.id === set.status)?.title}
              </p>
            </div>
          </div>
          <div className="grid grid-cols-3 gap-2 text-center text-xs">
            {[
              [set.revision, "Revision"],
              [set.skills.length, set.skills.length === 1 ? "Skill" : "Skills"],
              [editor.agents.length, editor.agents.length === 1 ? "Agent" : "Agents"],
            ].map(([figure, label]) => (
              <div key={label} className="rounded-lg bg-surface-2 p-2">
                <span className="block text-[15px] font-semibold">{figure}</span>
                {label}
              </div>
            ))}
          </div>
          <section aria-label="Followed by">
            <h2 className="text-[14px] font-semibold">
              Followed by <span className="text-(--text-tertiary)">{editor.agents.length}</span>
            </h2>
            {editor.agents.length === 0 ? (
              <p className="text-[13px] text-(--text-tertiary)">Not attached to any agent.</p>
            ) : (
              <ul className="flex flex-col gap-1">
                {editor.agents.map((a) => {
                  const name = memberName(a.agent_id);
                  return (
                    <li key={a.agent_id} className="flex items-center gap-2 text-[13px]">
                      <span className="min-w-0 flex-1">
                        {name}
                        <span className="block text-xs text-(--text-tertiary)">
                          {a.attached_at_ms
                            ? `Attached ${formatAgo(a.attached_at_ms)}${a.attached_by ? ` by ${memberName(a.attached_by)}` : ""}`
                            : a.attached_by
                              ? `Attached by ${memberName(a.attached_by)}`
                              : ""}
                        </span>
                      </span>
                      {manager && (
                        <button
                          type="button"
                          aria-label={`Detach ${name}`}
                          className={TEXT_BUTTON_CLASS}
                          disabled={editor.busyAgent !== null}
                          onClick={() => void editor.detach(a.agent_id)}
                        >
                          {editor.busyAgent === a.agent_id ? "Detaching…" : "Detach"}
                        </button>
                      )}
                    </li>
                  );
                })}
              </ul>
            )}
            {manager &&
              (attaching ? (
                <div className="mt-2 flex flex-col gap-2">
                  <ChoicePicker
                    label="Agent to attach"
                    value={agentChoice}
                    placeholder="Choose an agent…"
                    emptyText="Every agent is attached"
                    options={attachable.map((m) => ({ id: m.agent_id, name: m.name }))}
                    onChange={setAgentChoice}
                    onClose={() => setAttaching(false)}
                  />
                  <div className="flex gap-2">
                    <button
                      type="button"
                      className={BRAND_BUTTON_CLASS}
                      disabled={agentChoice === "" || editor.busyAgent !== null}
                      onClick={() =>
                        void editor.attach(agentChoice).then((ok) => {
                          if (ok) {
                            setAgentChoice("");
                            setAttaching(false);
                          }
                        })
                      }
                    >
                      {editor.busyAgent !== null ? "Attaching…" : "Attach"}
                    </button>
                    <button
                      type="button"
                      className={TEXT_BUTTON_CLASS}
                      onClick={() => setAttaching(false)}
                    >
                      Cancel
                    </button>
                  </div>
                  <p className="text-xs text-(--text-tertiary)">
                    {`Up to ${MAX_SKILL_SETS_PER_AGENT} sets per agent. Agents pick up changes on their next turn.`}
                  </p>
                </div>
              ) : (
                <button
                  type="button"
                  className={TEXT_BUTTON_CLASS}
                  onClick={() => setAttaching(true)}
                >
                  Attach to an agent
                </button>
              ))}
          </section>
          <section aria-label="Details" className="text-[13px]">
            {set.owner && <p>{`Owner: ${memberName(set.owner)}`}</p>}
            <p>{`Updated: ${set.updated_at_ms ? formatAgo(set.updated_at_ms) : "—"}`}</p>
            <p className="flex items-center gap-1">
              Source: <MarketplaceOriginBadge roomId={set.id} fallback="Created here" />
            </p>
            <p>{`ID: ${set.id}`}</p>
            {manager && (
              <button
                type="button"
                className="mt-2 text-xs text-(--danger)"
                onClick={() => setDeleteOpen(true)}
              >
                Delete skill set
              </button>
            )}
          </section>
        </aside>
      </div>
      {deleteOpen && (
        <ConfirmDialog
          danger
          title={`Delete "${set.name || "Untitled skill set"}"?`}
          description={`Every agent bound to it (${editor.agents.length}) is detached and loses these skills from its mandate.`}
          confirmLabel="Delete"
          busyLabel="Deleting..."
          busy={deleting}
          cancelDisabled={deleting}
          onCancel={() => setDeleteOpen(false)}
          onConfirm={() => {
            setDeleting(true);
            void editor.remove().then((ok) => {
              setDeleting(false);
              setDeleteOpen(false);
              if (ok) {
                void refreshRooms();
                navigate(SKILLS_PATH);
              }
            });
          }}
        />
      )}
    </div>
  );
}
