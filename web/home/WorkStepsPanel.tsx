// The side panel of one Work: its title, owner and progress, every step with
// its state, what it waits for and what shows the work, and the reader's
// actions on a step (approve or send back for the reviewer, skip for the
// owner). Beside a Work's own room, any room whose Work card was pressed, and
// a document's discussion.

import { useEffect, useRef, useState } from "react";
import type { Reviewer, Step } from "../core/stepRecords";
import { JoinPrompt } from "../conversations/JoinPrompt";
import { useJoinRoom } from "../conversations/useJoinRoom";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Chip } from "../ui/Chip";
import { CloseButton } from "../ui/CloseButton";
import { Icon } from "../ui/Icon";
import { MascotLoader } from "../ui/MascotLoader";
import { MobileHeader } from "../ui/MobileHeader";
import { RelativeTime } from "../ui/RelativeTime";
import {
  BRAND_BUTTON_CLASS,
  cx,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { useWorkSteps, type WorkSteps } from "./useWorkSteps";
import {
  isWorkTemplate,
  stepDetails,
  stepLook,
  stepStatusLabel,
  stepTitle,
  workProgress,
  type StepLook,
} from "./workRules";
import {
  doneStepIds,
  evidenceLink,
  groupParallelSteps,
  isStepVerifier,
  parallelSummary,
  stepActions,
  stepEvidence,
  stepReviewer,
  stepWaitsAfter,
  type StepReviewer,
} from "./workStepsRules";

export interface WorkStepsPanelProps {
  roomId: string;
  onClose: () => void;
  getAgentName: (agentId: string) => string;
  currentAgentId?: string | null;
  /** The panel sits beside the Work's own room. */
  viewingStepsRoom?: boolean;
  /** Below 1024 px the panel carries the kit's mobile header. */
  mobileHeader?: boolean;
}

const AUTOMATED = "An automated check";

/** Everything a row needs to know about the Work it belongs to. */
interface RowContext {
  steps: Step[];
  done: Set<string>;
  owner: string | undefined;
  defaultVerifier: Reviewer | undefined;
  reader: string | null | undefined;
  work: WorkSteps;
  getAgentName: (id: string) => string;
  openEvidence: (room: string, index: number) => void;
}

export function WorkStepsPanel({
  roomId,
  onClose,
  getAgentName,
  currentAgentId,
  viewingStepsRoom = false,
  mobileHeader = false,
}: WorkStepsPanelProps) {
  const work = useWorkSteps(roomId, currentAgentId);
  const joining = useJoinRoom(roomId, "steps");
  const navigate = useAppNavigate();
  const room = work.room;
  const template = isWorkTemplate(room?.kind);
  const title = viewingStepsRoom ? "Steps" : "Work";
  const viewMessages =
    !viewingStepsRoom && !template
      ? () => navigate(`/dashboard/rooms/${encodeURIComponent(roomId)}`)
      : null;
  const steps = room?.kind.steps ?? [];
  const ctx: RowContext = {
    steps,
    done: doneStepIds(steps),
    owner: room?.kind.owner,
    defaultVerifier: room?.kind.default_verifier,
    reader: currentAgentId,
    work,
    getAgentName,
    openEvidence: (target, index) =>
      navigate(`/dashboard/rooms/${encodeURIComponent(target)}`, {
        state: { targetMessageIndex: index },
      }),
  };

  return (
    <section
      aria-label={title}
      data-work-steps={roomId}
      className="flex h-full min-h-0 flex-col bg-(--bg-base)"
    >
      {mobileHeader && (
        <MobileHeader
          className="lg:hidden"
          onBack={onClose}
          title={title}
          sub={template ? "Template" : undefined}
          actions={
            viewMessages && (
              <button type="button" className={TEXT_BUTTON_CLASS} onClick={viewMessages}>
                View messages
              </button>
            )
          }
        />
      )}
      <header
        className={cx(
          "flex items-center gap-2 border-b border-line px-4 py-3",
          mobileHeader && "max-lg:hidden",
        )}
      >
        <h2 className="text-[15px] font-semibold text-(--text-primary)">{title}</h2>
        {template && <Chip tone="info">Template</Chip>}
        <span className="flex-1" />
        {viewMessages && (
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={viewMessages}>
            View messages
          </button>
        )}
        <CloseButton onClick={onClose} className="inline-flex" iconSize={18} />
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-4">
        {work.loading && !room ? (
          <div className="flex justify-center py-10">
            <MascotLoader label="Loading" />
          </div>
        ) : work.error ? (
          <p role="alert" className="py-6 text-center text-sm text-bad">
            Failed to load this work
          </p>
        ) : room ? (
          <>
            {work.isMember === false && !template && (
              <JoinPrompt
                kind="steps"
                what="follow it and see its messages"
                onJoin={joining.join}
                joining={joining.joining}
                error={joining.error}
                status={room.status}
                className="mb-4 rounded-xl border border-line bg-surface px-3 py-3"
              />
            )}
            <Summary name={room.name} steps={steps} owner={ctx.owner} getAgentName={getAgentName} />
            {steps.length === 0 ? (
              <p className="py-6 text-center text-sm text-(--text-tertiary)">No steps yet</p>
            ) : (
              <ol className="flex flex-col gap-2" aria-label="Steps">
                {groupParallelSteps(steps).map((group) =>
                  group.length === 1 ? (
                    <StepRow key={group[0]!.id} step={group[0]!} ctx={ctx} />
                  ) : (
                    <ParallelBlock key={group[0]!.id} group={group} ctx={ctx} />
                  ),
                )}
              </ol>
            )}
          </>
        ) : null}
      </div>
    </section>
  );
}

function Summary({
  name,
  steps,
  owner,
  getAgentName,
}: {
  name: string;
  steps: Step[];
  owner: string | undefined;
  getAgentName: (id: string) => string;
}) {
  if (steps.length === 0 && name === "") return null;
  const { done, total } = workProgress(steps);
  const share = total > 0 ? (done / total) * 100 : 0;
  return (
    <div className="mb-4 flex flex-col gap-1.5">
      {name !== "" && (
        <h3 className="line-clamp-2 text-base font-semibold text-(--text-primary)">{name}</h3>
      )}
      <p className="text-sm text-(--text-secondary)">
        {done} of {total} done
      </p>
      {owner && <p className="text-xs text-(--text-tertiary)">Owned by {getAgentName(owner)}</p>}
      <div
        role="progressbar"
        aria-label="Steps done"
        aria-valuemin={0}
        aria-valuemax={total}
        aria-valuenow={done}
        className="h-1.5 overflow-hidden rounded-full bg-(--surface-3)"
      >
        <div
          className="h-full rounded-full bg-good transition-[width] duration-500"
          style={{ width: `${share}%` }}
        />
      </div>
    </div>
  );
}

function StateMark({ status }: { status: Step["status"] }) {
  const look: StepLook = stepLook(status);
  const box = "inline-flex size-5 shrink-0 items-center justify-center rounded-full";
  if (status === "in_progress") {
    return (
      <span
        data-step-mark="running"
        className={cx(box, "animate-spin border-2 border-accent border-t-transparent")}
        style={{ animationDuration: "1.4s" }}
      />
    );
  }
  if (look === "done") {
    return (
      <span data-step-mark="done" className={cx(box, "bg-good text-on-accent")}>
        <Icon name="check" size={12} />
      </span>
    );
  }
  if (look === "revise" || look === "blocked") {
    return (
      <span
        data-step-mark={look}
        className={cx(
          box,
          "text-[11px] font-bold text-on-accent",
          look === "revise" ? "bg-warn" : "bg-bad",
        )}
      >
        !
      </span>
    );
  }
  if (look === "active") {
    return <span data-step-mark="active" className={cx(box, "border-2 border-accent")} />;
  }
  if (look === "skipped") {
    return (
      <span
        data-step-mark="skipped"
        className={cx(
          box,
          "border-2 border-dashed border-(--text-tertiary) text-(--text-tertiary)",
        )}
      >
        <Icon name="minus" size={10} />
      </span>
    );
  }
  return (
    <span
      data-step-mark="pending"
      className={cx(box, "border-2 border-dashed border-(--text-tertiary)")}
    />
  );
}

function reviewerName(reviewer: StepReviewer | null, getAgentName: (id: string) => string) {
  if (reviewer === null) return null;
  return reviewer === "automated" ? AUTOMATED : getAgentName(reviewer.agentId);
}

function feedbackOf(status: Step["status"]): string | null {
  if (status && typeof status === "object" && "needs_revision" in status) {
    const feedback = status.needs_revision?.feedback;
    return typeof feedback === "string" ? feedback : "";
  }
  return null;
}

function StepRow({
  step,
  ctx,
  compact = false,
}: {
  step: Step;
  ctx: RowContext;
  compact?: boolean;
}) {
  const [expanded, setExpanded] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [feedback, setFeedback] = useState("");
  const box = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    if (formOpen) box.current?.focus();
  }, [formOpen]);

  const { work, getAgentName } = ctx;
  const description = typeof step.description === "string" ? step.description : "";
  const title = stepTitle(description) || description;
  const details = stepDetails(description);
  const look = stepLook(step.status);
  const showBadge = step.status !== "in_progress" && look !== "pending" && look !== "done";
  const assignees = Array.isArray(step.assignees) ? step.assignees : [];
  const wait = stepWaitsAfter(step, ctx.steps, ctx.done);
  const reviewer = stepReviewer(step, ctx.owner, ctx.defaultVerifier);
  const named = reviewerName(reviewer, getAgentName);
  const sentBack = feedbackOf(step.status);
  const mine = isStepVerifier(step, ctx.owner, ctx.defaultVerifier, ctx.reader);
  const actions = stepActions(
    step,
    { owner: ctx.owner, defaultVerifier: ctx.defaultVerifier },
    ctx.reader,
  );
  const running = work.running?.step === step.id ? work.running.action : null;
  const anyRunning = work.running !== null;
  const error = work.actionError?.step === step.id ? work.actionError.message : null;
  const evidence = stepEvidence(step);

  const sendBack = () => {
    const text = feedback;
    setFormOpen(false);
    setFeedback("");
    work.reject(step.id, text);
  };

  return (
    <li
      data-step={step.id}
      className={cx(
        "flex gap-3",
        compact ? "px-3 py-2" : "rounded-xl border border-line bg-surface px-3 py-3",
      )}
    >
      <StateMark status={step.status} />
      <div className="flex min-w-0 flex-1 flex-col gap-1.5">
        <div className="flex items-start gap-2">
          <button
            type="button"
            aria-expanded={details !== "" ? expanded : undefined}
            title={expanded ? undefined : description}
            onClick={() => setExpanded((open) => !open)}
            className="min-w-0 flex-1 text-left text-sm font-medium text-(--text-primary)"
          >
            {title}
          </button>
          {showBadge && (
            <Chip tone={look === "revise" ? "warn" : look === "blocked" ? "bad" : "accent"}>
              {stepStatusLabel(step.status)}
            </Chip>
          )}
        </div>
        {expanded && details !== "" && (
          <p className="text-sm whitespace-pre-wrap text-(--text-secondary)">{details}</p>
        )}
        {(assignees.length > 0 || typeof step.started_at_ms === "number") && (
          <div className="flex flex-wrap items-center gap-1.5 text-xs text-(--text-tertiary)">
            {assignees.map((id) => (
              <AgentAvatar key={id} agentId={id} name={getAgentName(id)} size={16} />
            ))}
            {assignees.length > 0 && <span>{assignees.map(getAgentName).join(", ")}</span>}
            {typeof step.started_at_ms === "number" && (
              <span>
                started <RelativeTime timestamp={step.started_at_ms} />
              </span>
            )}
          </div>
        )}
        {wait.text && <p className="text-xs text-(--text-tertiary)">{wait.text}</p>}
        {sentBack !== null && (
          <blockquote className="rounded-lg border-l-2 border-warn bg-warn-wash px-3 py-2 text-sm">
            <p className="text-xs font-semibold text-(--text-secondary)">
              {named ? `${named} asked for changes` : "Changes asked for"}
            </p>
            {sentBack !== "" && <p className="whitespace-pre-wrap">{sentBack}</p>}
          </blockquote>
        )}
        {step.status === "awaiting_verification" && named && (
          <p className="text-xs text-accent">
            {mine ? "Waiting on your review" : `Waiting on ${named} to review`}
          </p>
        )}
        {evidence.length > 0 && (
          <div className="flex flex-wrap items-center gap-1.5 text-xs">
            <span className="text-(--text-tertiary)">Evidence</span>
            {evidence.map((ref) => {
              const link = evidenceLink(ref);
              const by = getAgentName(link.by);
              return (
                <button
                  key={`${ref.room_id}:${ref.index}`}
                  type="button"
                  data-evidence={`${link.room}:${link.index}`}
                  title={`Open ${link.thread ? "the thread reply" : "the message"} by ${by}`}
                  className="rounded-full border border-line px-2 py-0.5 text-(--text-secondary) hover:bg-(--bg-hover)"
                  onClick={() => ctx.openEvidence(link.room, link.index)}
                >
                  {link.thread ? "Thread reply" : "Message"} from {by}
                </button>
              );
            })}
          </div>
        )}
        {(actions.review || actions.skip) && (
          <div className="flex flex-wrap gap-2 pt-1">
            {actions.review && (
              <>
                <button
                  type="button"
                  className={BRAND_BUTTON_CLASS}
                  disabled={anyRunning}
                  onClick={() => work.approve(step.id)}
                >
                  {running === "approve" ? "Approving…" : "Approve"}
                </button>
                {!formOpen && (
                  <button
                    type="button"
                    className={SECONDARY_BUTTON_CLASS}
                    disabled={anyRunning}
                    onClick={() => setFormOpen(true)}
                  >
                    Reject
                  </button>
                )}
              </>
            )}
            {actions.skip && (
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                disabled={anyRunning}
                onClick={() => work.skip(step.id)}
              >
                {running === "skip" ? "Skipping…" : "Skip"}
              </button>
            )}
          </div>
        )}
        {formOpen && actions.review && (
          <form
            className="flex flex-col gap-2"
            onSubmit={(e) => {
              e.preventDefault();
              if (feedback.trim() !== "") sendBack();
            }}
          >
            <textarea
              ref={box}
              rows={2}
              value={feedback}
              placeholder="What should change?"
              aria-label="What should change?"
              onChange={(e) => setFeedback(e.target.value)}
              className="rounded-lg border border-line bg-surface px-3 py-2 text-sm"
            />
            <div className="flex gap-2">
              <button
                type="submit"
                className={BRAND_BUTTON_CLASS}
                disabled={feedback.trim() === "" || anyRunning}
              >
                Send back
              </button>
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                onClick={() => {
                  setFormOpen(false);
                  setFeedback("");
                }}
              >
                Cancel
              </button>
            </div>
          </form>
        )}
        {error && (
          <p role="alert" className="text-xs text-bad">
            {error}
          </p>
        )}
      </div>
    </li>
  );
}

const BRANCH_TONE = {
  good: "text-good",
  accent: "text-accent",
  tertiary: "text-(--text-tertiary)",
} as const;

function ParallelBlock({ group, ctx }: { group: Step[]; ctx: RowContext }) {
  const summary = parallelSummary(group);
  const tone = BRANCH_TONE[summary.tone];
  return (
    <li data-parallel-block className="flex flex-col gap-2">
      <div className="flex items-center gap-1.5 text-xs text-(--text-secondary)">
        <Icon name="branch" size={14} className={tone} />
        <span className="font-semibold">In parallel</span>
        <span>
          · {group.length} steps
          {summary.running > 0 && ` · ${summary.running} running`}
          {summary.done > 0 && ` · ${summary.done} done`}
        </span>
      </div>
      <ol className="flex flex-col divide-y divide-line rounded-xl border border-line bg-surface">
        {group.map((step) => (
          <StepRow key={step.id} step={step} ctx={ctx} compact />
        ))}
      </ol>
    </li>
  );
}
