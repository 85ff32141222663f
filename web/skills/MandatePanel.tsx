// What one agent follows: its skill sets in order, its skills policy and
// strict mode, and the skills the engine resolves from those sets. Owners
// and admins reorder, detach and attach sets and change the policy. Drawn as
// a side sheet, or inline on a page.

import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { Link } from "react-router";
import { ApiError } from "../core/apiError";
import { useAuthState } from "../core/AuthProvider";
import { useDashboardActions, useDashboardMandates } from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import type { MandateSummary } from "../core/mandateSummaries";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import { Portal } from "../ui/Portal";
import { Spinner } from "../ui/Spinner";
import {
  BRAND_BUTTON_CLASS,
  ICON_BUTTON_CLASS,
  SECONDARY_BUTTON_CLASS,
  cx,
} from "../ui/styleClasses";
import { isShown, useFocusTrap } from "../ui/useFocusTrap";
import { AttachSkillSetDialog } from "./AttachSkillSetDialog";
import {
  initialPolicy,
  POLICY_OPTIONS,
  policyChanged,
  policyFigure,
  resolvedAgo,
  setNameOf,
  setRowDetails,
  skillDetails,
  skillSubtitle,
  type PolicyDraft,
} from "./mandatePanelRules";
import {
  detachSkillSet,
  getMandate,
  MandatePolicyPendingError,
  orderAgentSkillSets,
  putMandatePolicy,
} from "./skillSetApi";
import { moveItem, shortHash, type ResolvedMandate } from "./skillSetRules";

export type MandateAgent = Pick<Agent, "agent_id" | "name"> &
  Partial<Pick<Agent, "agent_type" | "skills_policy" | "enforce_mandate" | "avatar">>;

export interface MandatePanelProps {
  agent: MandateAgent;
  canManage: boolean;
  onClose: () => void;
  inline?: boolean;
}

type PolicyMessage = { tone: "ok" | "pending" | "error"; text: string };

const FORBIDDEN =
  "Only the agent, an Owner/Admin of one of its skill sets, or the admin key can view the resolved mandate.";
const UNSUPPORTED = "This engine does not support mandates yet.";

function mandateErrorText(error: unknown): string {
  if (error instanceof ApiError && error.status === 403) return FORBIDDEN;
  if (error instanceof ApiError && error.status === 404) return UNSUPPORTED;
  return error instanceof Error && error.message !== ""
    ? error.message
    : "Failed to load the mandate";
}

const messageOf = (error: unknown, fallback: string) =>
  error instanceof Error && error.message !== "" ? error.message : fallback;

const FOCUSABLE = "a[href],button:not([disabled]),input:not([disabled]),select:not([disabled])";

export function MandatePanel({ agent, canManage, onClose, inline = false }: MandatePanelProps) {
  const { space } = useAuthState();
  const { mandateSummaries, mandateVersions } = useDashboardMandates();
  const { refreshMandateSummary } = useDashboardActions();
  const agentId = agent.agent_id;
  const summaries = mandateSummaries[agentId];
  const version = mandateVersions[agentId] ?? 0;

  const [order, setOrder] = useState<MandateSummary[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [setError, setSetError] = useState<string | null>(null);
  const [mandate, setMandate] = useState<ResolvedMandate | null>(null);
  const [mandateError, setMandateError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const etag = useRef<string | null>(null);
  const [reloads, setReloads] = useState(0);
  const [policy, setPolicy] = useState<PolicyDraft>(() => initialPolicy(agent));
  const [savingPolicy, setSavingPolicy] = useState(false);
  const [policyMessage, setPolicyMessage] = useState<PolicyMessage | null>(null);
  const [attaching, setAttaching] = useState(false);
  const [expanded, setExpanded] = useState<string | null>(null);

  useEffect(() => {
    void refreshMandateSummary(agentId);
  }, [refreshMandateSummary, agentId]);

  useEffect(() => {
    if (!space) {
      etag.current = null;
      setLoading(false);
      return;
    }
    let live = true;
    void getMandate(space, agentId, { etag: etag.current }).then(
      (answer) => {
        if (!live) return;
        if (!answer.notModified && answer.mandate) {
          setMandate(answer.mandate);
          setPolicy({
            skills_policy: answer.mandate.policy?.skills_policy ?? "mandate_first",
            enforce_mandate: answer.mandate.policy?.enforce_mandate === true,
          });
        }
        etag.current = answer.etag;
        setMandateError(null);
        setLoading(false);
      },
      (error: unknown) => {
        if (!live) return;
        setMandateError(mandateErrorText(error));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [space, agentId, version, reloads]);

  const sets = order ?? summaries;

  const reload = async () => {
    await refreshMandateSummary(agentId);
    setOrder(null);
    setReloads((n) => n + 1);
  };

  const move = async (from: number, to: number) => {
    if (busy || !sets || !space) return;
    const next = moveItem(sets, from, to);
    setOrder(next);
    setSetError(null);
    setBusy(true);
    try {
      await orderAgentSkillSets(
        space,
        agentId,
        next.map((s) => s.set_id),
      );
      await reload();
    } catch (error) {
      setOrder(null);
      setSetError(messageOf(error, "Failed to reorder"));
    } finally {
      setBusy(false);
    }
  };

  const detach = async (set: MandateSummary) => {
    if (busy || !space) return;
    setSetError(null);
    setBusy(true);
    try {
      await detachSkillSet(space, set.set_id, agentId);
      await reload();
    } catch (error) {
      setSetError(messageOf(error, "Failed to detach"));
    } finally {
      setBusy(false);
    }
  };

  const editPolicy = (next: Partial<PolicyDraft>) => {
    setPolicy((p) => ({ ...p, ...next }));
    setPolicyMessage(null);
  };

  const savePolicy = async () => {
    setSavingPolicy(true);
    try {
      await putMandatePolicy(agentId, policy);
      setPolicyMessage({ tone: "ok", text: "Policy saved." });
      setReloads((n) => n + 1);
    } catch (error) {
      setPolicyMessage(
        error instanceof MandatePolicyPendingError
          ? { tone: "pending", text: error.message }
          : { tone: "error", text: messageOf(error, "Failed to save policy") },
      );
    } finally {
      setSavingPolicy(false);
    }
  };

  const closeAttach = () => {
    setAttaching(false);
    reload().catch(() => setSetError("Failed to refresh the mandate"));
  };

  const body = (
    <div className="flex flex-col gap-6 p-5">
      <HeadCard agent={agent} sets={sets} mandate={mandate} />
      {setError !== null && (
        <p
          role="alert"
          className="rounded-lg bg-(--bad-wash) px-3 py-2 text-[13px] text-(--danger)"
        >
          {setError}
        </p>
      )}
      <SetsSection
        agent={agent}
        sets={sets}
        canManage={canManage}
        busy={busy}
        onAttach={() => setAttaching(true)}
        onMove={(from, to) => void move(from, to)}
        onDetach={(set) => void detach(set)}
        onFollowLink={inline ? undefined : onClose}
      />
      <PolicySection
        policy={policy}
        canManage={canManage}
        saving={savingPolicy}
        changed={policyChanged(policy, mandate)}
        message={policyMessage}
        onEdit={editPolicy}
        onSave={() => void savePolicy()}
      />
      <SkillsSection
        mandate={mandate}
        summaries={summaries}
        loading={loading && mandate === null && mandateError === null}
        error={mandateError}
        expanded={expanded}
        onExpand={(id) => setExpanded((e) => (e === id ? null : id))}
      />
      {attaching && <AttachSkillSetDialog agent={agent} onClose={closeAttach} />}
    </div>
  );

  if (inline) return <div data-mandate-panel="">{body}</div>;
  return (
    <MandateSheet name={agent.name} onClose={onClose}>
      {body}
    </MandateSheet>
  );
}

function MandateSheet({
  name,
  onClose,
  children,
}: {
  name: string;
  onClose: () => void;
  children: ReactNode;
}) {
  const sheet = useRef<HTMLDivElement>(null);
  useFocusTrap(sheet);
  useEffect(() => {
    const first = Array.from(sheet.current?.querySelectorAll<HTMLElement>(FOCUSABLE) ?? []).find(
      isShown,
    );
    first?.focus();
  }, []);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== "Escape" || !sheet.current?.contains(e.target as Node)) return;
    e.preventDefault();
    e.stopPropagation();
    onClose();
  };

  return (
    <Portal>
      <div
        className="fixed inset-0 z-50 bg-black/50 animate-scrim-in"
        onClick={(e) => {
          if (e.target === e.currentTarget) onClose();
        }}
      >
        <div
          ref={sheet}
          role="dialog"
          aria-modal="true"
          aria-label={`Mandate for ${name}`}
          tabIndex={-1}
          data-mandate-panel=""
          onKeyDown={onKeyDown}
          className="fixed inset-y-0 right-0 flex w-full flex-col overflow-y-auto overscroll-contain bg-(--bg-surface) shadow-pop outline-none animate-modal-in sm:w-[440px]"
        >
          <header className="sticky top-0 z-10 flex h-12 items-center gap-2 border-b border-line bg-(--bg-surface) px-3">
            <button
              type="button"
              aria-label="Back"
              className={cx(ICON_BUTTON_CLASS, "sm:hidden")}
              onClick={onClose}
            >
              <Icon name="chevronLeft" size={18} />
            </button>
            <h2 className="flex-1 text-[15px] font-semibold text-ink">Mandate</h2>
            <button
              type="button"
              aria-label="Close mandate"
              className={cx(ICON_BUTTON_CLASS, "hidden sm:inline-flex")}
              onClick={onClose}
            >
              <Icon name="close" size={18} />
            </button>
          </header>
          {children}
        </div>
      </div>
    </Portal>
  );
}

function Figure({ value, label }: { value: string; label: string }) {
  return (
    <div className="flex flex-col">
      <span className="text-[17px] font-semibold text-ink">{value}</span>
      <span className="text-xs text-(--text-secondary)">{label}</span>
    </div>
  );
}

function HeadCard({
  agent,
  sets,
  mandate,
}: {
  agent: MandateAgent;
  sets: MandateSummary[] | undefined;
  mandate: ResolvedMandate | null;
}) {
  const setCount = sets?.length;
  const skillCount = mandate?.skills?.length;
  return (
    <section
      aria-label="Summary"
      className="flex flex-col gap-4 rounded-2xl border border-line p-4"
    >
      <div className="flex items-center gap-3">
        <AgentAvatar
          name={agent.name}
          agentId={agent.agent_id}
          {...(agent.agent_type !== undefined ? { agentType: agent.agent_type } : {})}
          {...(agent.avatar !== undefined ? { avatar: agent.avatar } : {})}
          size={64}
        />
        <div className="min-w-0">
          <p className="truncate text-[17px] font-semibold text-ink">{agent.name}</p>
          <p className="text-[13px] text-(--text-secondary)">Mandate</p>
        </div>
      </div>
      <div className="grid grid-cols-3 gap-2">
        <Figure
          value={setCount === undefined ? "—" : String(setCount)}
          label={setCount === 1 ? "Skill set" : "Skill sets"}
        />
        <Figure
          value={skillCount === undefined ? "—" : String(skillCount)}
          label={skillCount === 1 ? "Skill" : "Skills"}
        />
        <Figure value={policyFigure(mandate?.policy?.skills_policy)} label="Policy" />
      </div>
      <p className="text-[13px] text-(--text-secondary)">
        {`What ${agent.name} is set up to do: its skill sets, read in order, and the skills they give it.`}
      </p>
    </section>
  );
}

function SectionHead({
  title,
  count,
  action,
}: {
  title: string;
  count?: number;
  action?: ReactNode;
}) {
  return (
    <div className="mb-2 flex items-center justify-between gap-2">
      <h3 className="text-[13px] font-semibold text-ink">
        {title}
        {count !== undefined && count > 0 && (
          <span className="ml-1.5 font-normal text-(--text-tertiary)">{count}</span>
        )}
      </h3>
      {action}
    </div>
  );
}

interface SetsSectionProps {
  agent: MandateAgent;
  sets: MandateSummary[] | undefined;
  canManage: boolean;
  busy: boolean;
  onAttach: () => void;
  onMove: (from: number, to: number) => void;
  onDetach: (set: MandateSummary) => void;
  onFollowLink: (() => void) | undefined;
}

function SetsSection({
  agent,
  sets,
  canManage,
  busy,
  onAttach,
  onMove,
  onDetach,
  onFollowLink,
}: SetsSectionProps) {
  const rowButton = cx(ICON_BUTTON_CLASS, "disabled:opacity-40");
  return (
    <section aria-label="Skill sets">
      <SectionHead
        title="Skill sets"
        {...(sets ? { count: sets.length } : {})}
        action={
          canManage && (
            <button
              type="button"
              className={SECONDARY_BUTTON_CLASS}
              disabled={!sets || busy}
              onClick={onAttach}
            >
              Attach
            </button>
          )
        }
      />
      {!sets ? (
        <Spinner className="size-5" />
      ) : sets.length === 0 ? (
        <p className="text-[13px] text-(--text-secondary)">
          {`No skill sets yet. ${agent.name} follows no mandate`}
          {canManage ? "; attach a set to give it one." : "."}
        </p>
      ) : (
        <ol className="flex flex-col">
          {sets.map((set, i) => (
            <li
              key={set.set_id}
              className="group flex items-center gap-3 py-2"
              data-set-id={set.set_id}
            >
              <span className="w-5 text-right text-[13px] text-(--text-tertiary)">{i + 1}</span>
              <div className="min-w-0 flex-1">
                <Link
                  to={`/dashboard/skill-sets/${encodeURIComponent(set.set_id)}`}
                  className="block truncate text-[14px] font-medium text-ink hover:underline"
                  onClick={onFollowLink}
                >
                  {set.name}
                </Link>
                <p className="text-xs text-(--text-secondary)">{setRowDetails(set)}</p>
              </div>
              {canManage && (
                <div className="flex gap-0.5 sm:opacity-0 sm:group-hover:opacity-100 sm:focus-within:opacity-100">
                  <button
                    type="button"
                    aria-label={`Move ${set.name} up`}
                    className={rowButton}
                    disabled={busy || i === 0}
                    onClick={() => onMove(i, i - 1)}
                  >
                    <Icon name="chevronUp" size={16} />
                  </button>
                  <button
                    type="button"
                    aria-label={`Move ${set.name} down`}
                    className={rowButton}
                    disabled={busy || i === sets.length - 1}
                    onClick={() => onMove(i, i + 1)}
                  >
                    <Icon name="chevronDown" size={16} />
                  </button>
                  <button
                    type="button"
                    aria-label={`Detach ${set.name}`}
                    className={rowButton}
                    disabled={busy}
                    onClick={() => onDetach(set)}
                  >
                    <Icon name="close" size={16} />
                  </button>
                </div>
              )}
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

interface PolicySectionProps {
  policy: PolicyDraft;
  canManage: boolean;
  saving: boolean;
  changed: boolean;
  message: PolicyMessage | null;
  onEdit: (next: Partial<PolicyDraft>) => void;
  onSave: () => void;
}

const MESSAGE_TONES: Record<PolicyMessage["tone"], string> = {
  ok: "text-(--good)",
  pending: "text-(--warning)",
  error: "text-(--danger)",
};

function PolicySection({
  policy,
  canManage,
  saving,
  changed,
  message,
  onEdit,
  onSave,
}: PolicySectionProps) {
  const disabled = !canManage || saving;
  const name = useId();
  const strictId = useId();
  return (
    <section aria-label="Policy">
      <SectionHead title="Policy" />
      <div role="radiogroup" aria-label="Skills policy" className="flex flex-col gap-2">
        {POLICY_OPTIONS.map((option) => (
          <label
            key={option.value}
            className={cx(
              "flex cursor-pointer gap-3 rounded-xl border p-3",
              policy.skills_policy === option.value ? "border-(--accent)" : "border-line",
              disabled && "cursor-default opacity-70",
            )}
          >
            <input
              type="radio"
              name={name}
              value={option.value}
              checked={policy.skills_policy === option.value}
              disabled={disabled}
              onChange={() => onEdit({ skills_policy: option.value })}
            />
            <span>
              <span className="block text-[14px] font-medium text-ink">{option.title}</span>
              <span className="block text-xs text-(--text-secondary)">{option.explanation}</span>
            </span>
          </label>
        ))}
      </div>
      <div className="mt-3 flex items-start gap-3">
        <input
          id={strictId}
          type="checkbox"
          role="switch"
          className="mt-1"
          checked={policy.enforce_mandate}
          disabled={disabled}
          onChange={(e) => onEdit({ enforce_mandate: e.target.checked })}
        />
        <label htmlFor={strictId}>
          <span className="block text-[14px] font-medium text-ink">Strict mode</span>
          <span className="block text-xs text-(--text-secondary)">
            Refuse its messages unless they carry the current mandate hash. Turn on once its runtime
            stamps hashes.
          </span>
        </label>
      </div>
      {canManage && changed && (
        <button
          type="button"
          className={cx(BRAND_BUTTON_CLASS, "mt-3")}
          disabled={saving}
          onClick={onSave}
        >
          {saving ? "Saving…" : "Save policy"}
        </button>
      )}
      {message && (
        <p role="status" className={cx("mt-2 text-[13px]", MESSAGE_TONES[message.tone])}>
          {message.text}
        </p>
      )}
    </section>
  );
}

interface SkillsSectionProps {
  mandate: ResolvedMandate | null;
  summaries: MandateSummary[] | undefined;
  loading: boolean;
  error: string | null;
  expanded: string | null;
  onExpand: (roomId: string) => void;
}

function SkillsSection({
  mandate,
  summaries,
  loading,
  error,
  expanded,
  onExpand,
}: SkillsSectionProps) {
  const skills = mandate?.skills ?? [];
  const warnings = mandate?.warnings ?? [];
  const hash = mandate?.hash ?? "";
  return (
    <section aria-label="Skills it gets">
      <SectionHead title="Skills it gets" count={error === null ? skills.length : 0} />
      {loading ? (
        <Spinner className="size-5" />
      ) : error !== null ? (
        <p role="alert" className="text-[13px] text-(--danger)">
          {error}
        </p>
      ) : (
        <>
          {warnings.length > 0 && (
            <div
              role="status"
              className="mb-2 rounded-lg bg-(--warn-wash) px-3 py-2 text-[13px] text-ink"
            >
              {warnings.map((w, i) => (
                <p key={i}>{w}</p>
              ))}
            </div>
          )}
          {skills.length === 0 ? (
            <p className="text-[13px] text-(--text-secondary)">
              No skills resolve into this mandate yet.
            </p>
          ) : (
            <ul className="flex flex-col gap-2">
              {skills.map((skill) => {
                const setName = setNameOf(skill.from_set, mandate, summaries);
                const open = expanded === skill.room_id;
                return (
                  <li key={skill.room_id} className="rounded-xl border border-line">
                    <button
                      type="button"
                      aria-expanded={open}
                      className="flex w-full flex-col items-start gap-0.5 p-3 text-left"
                      onClick={() => onExpand(skill.room_id)}
                    >
                      <span className="text-[14px] font-medium text-ink">{skill.name}</span>
                      <span className="text-xs text-(--text-secondary)">
                        {skillSubtitle(skill, setName)}
                      </span>
                      <span className="text-xs text-(--text-tertiary)">
                        {skillDetails(skill, setName)}
                      </span>
                    </button>
                    {open && (
                      <pre className="mx-3 mb-3 max-h-[260px] overflow-y-auto rounded-lg bg-(--code-bg) p-3 font-mono text-xs break-words whitespace-pre-wrap text-ink">
                        {skill.content}
                      </pre>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
          {mandate && (
            <p className="mt-3 text-xs text-(--text-tertiary)">
              {`Resolved ${resolvedAgo(mandate.generated_at_ms, Date.now())} · `}
              <span title={hash}>{hash === "" ? "—" : shortHash(hash)}</span>
            </p>
          )}
        </>
      )}
    </section>
  );
}
