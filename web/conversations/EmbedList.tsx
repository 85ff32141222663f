// Cards embedded in a message: a Work with its progress, a document with
// its status, and a link to a thread. Each loads its room on its own and
// fails with its own text, never holding up the row.

import { useContext, useEffect, useState, type ReactNode } from "react";
import { Link } from "react-router";
import { isObject, type JsonObject } from "../core/jsonValues";
import { getRoom, roomMeta } from "../core/roomCalls";
import { progressArc, stepLook, stepStatusLabel, workProgress, type Step } from "../home/workRules";
import { DOC_STATUS_LABELS, DOC_STATUSES, type DocStatus } from "../ui/docStatus";
import { Icon } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { formatAgo, parseTime } from "../ui/time";
import { readEmbeds, workSummary, type Embed, type SummaryTone } from "./messagePartsRules";
import { UploadRoomContext } from "./UploadRoomContext";

type RoomLoad = { state: "loading" } | { state: "failed" } | { state: "loaded"; room: JsonObject };

function useEmbeddedRoom(roomId: string): RoomLoad {
  const { space } = useContext(UploadRoomContext);
  const [load, setLoad] = useState<RoomLoad>({ state: "loading" });
  useEffect(() => {
    if (!space) {
      setLoad({ state: "failed" });
      return;
    }
    let mounted = true;
    setLoad({ state: "loading" });
    getRoom(space, roomId, { silent: true }).then(
      (answer) => {
        if (!mounted) return;
        const room = roomMeta(answer);
        setLoad(isObject(room) ? { state: "loaded", room } : { state: "failed" });
      },
      () => mounted && setLoad({ state: "failed" }),
    );
    return () => {
      mounted = false;
    };
  }, [space, roomId]);
  return load;
}

const CARD =
  "flex w-[300px] max-w-full items-center gap-2.5 rounded-xl border border-line bg-surface px-3 py-2 text-left outline-none hover:bg-(--bg-hover) focus-visible:ring-2 focus-visible:ring-ink";

function Placeholder() {
  return (
    <span
      aria-hidden="true"
      className="block h-12 w-[300px] max-w-full animate-pulse rounded-xl bg-surface-2"
    />
  );
}

function Unavailable({ text }: { text: string }) {
  return (
    <span className="inline-flex items-center rounded-full border border-dashed border-line px-2.5 py-1 text-xs text-ink-2">
      {text}
    </span>
  );
}

const TONE_COLOUR: Record<SummaryTone, string> = {
  done: "var(--good)",
  blocked: "var(--bad)",
  active: "var(--accent)",
  pending: "var(--accent)",
};

function SmallRing({ done, total, tone }: { done: number; total: number; tone: SummaryTone }) {
  const arc = progressArc(done, total, 8);
  return (
    <svg width={18} height={18} viewBox="0 0 18 18" aria-hidden="true" focusable="false">
      <circle cx={9} cy={9} r={8} fill="none" stroke="var(--surface-3)" strokeWidth={2.5} />
      {total > 0 && (
        <circle
          cx={9}
          cy={9}
          r={8}
          fill="none"
          stroke={TONE_COLOUR[tone]}
          strokeWidth={2.5}
          strokeLinecap="round"
          strokeDasharray={arc.length}
          strokeDashoffset={arc.offset}
          transform="rotate(-90 9 9)"
        />
      )}
    </svg>
  );
}

function CardText({ kind, name, children }: { kind: string; name: string; children: ReactNode }) {
  return (
    <span className="min-w-0 flex-1">
      <span className="block text-[10px] font-semibold tracking-wide text-ink-2 uppercase">
        {kind}
      </span>
      <span className="block truncate text-sm font-medium text-ink">{name}</span>
      <span className="flex gap-1.5 text-xs text-ink-2">{children}</span>
    </span>
  );
}

function stepsOf(kind: unknown): Step[] {
  const steps = isObject(kind) && Array.isArray(kind.steps) ? kind.steps : [];
  return steps.filter(isObject) as unknown as Step[];
}

function lastActivity(room: JsonObject, steps: readonly Step[]): number {
  const at = parseTime(room.last_activity_at);
  if (at !== undefined && at > 0) return at;
  return Math.max(0, ...steps.map((s) => parseTime(s.started_at_ms) ?? 0));
}

export interface WorkCardProps {
  roomId: string;
  onOpenSteps?: (roomId: string) => void;
}

export function WorkCard({ roomId, onOpenSteps }: WorkCardProps) {
  const load = useEmbeddedRoom(roomId);
  if (load.state === "loading") return <Placeholder />;
  if (load.state === "failed") return <Unavailable text="Work unavailable" />;
  const room = load.room;
  const steps = stepsOf(room.kind);
  const { done, total } = workProgress(steps);
  const summary = workSummary(steps);
  const name = typeof room.name === "string" && room.name !== "" ? room.name : "Work";
  const blocked = steps.find((s) => ["revise", "blocked"].includes(stepLook(s.status)));
  const inReview = steps.some((s) => s.status === "awaiting_verification");
  const flag = blocked
    ? stepStatusLabel(blocked.status)
    : inReview
      ? stepStatusLabel("awaiting_verification")
      : null;
  const at = lastActivity(room, steps);
  const label = `Work ${name}: ${done} of ${total} steps done. ${summary.text}`;
  const body = (
    <>
      <SmallRing done={done} total={total} tone={summary.tone} />
      <CardText kind="Work" name={name}>
        <span>
          {done} of {total} done
        </span>
        {flag && <span className={blocked ? "text-bad" : "text-accent"}>{flag}</span>}
        {at > 0 && <span>{formatAgo(at)}</span>}
      </CardText>
    </>
  );
  if (onOpenSteps) {
    return (
      <button
        type="button"
        data-work-card={roomId}
        aria-label={label}
        title={summary.text}
        className={CARD}
        onClick={() => onOpenSteps(roomId)}
      >
        {body}
      </button>
    );
  }
  return (
    <Link
      to={`/dashboard/rooms/${encodeURIComponent(roomId)}`}
      data-work-card={roomId}
      aria-label={label}
      title={summary.text}
      className={CARD}
    >
      {body}
    </Link>
  );
}

export function DocumentCard({ roomId }: { roomId: string }) {
  const load = useEmbeddedRoom(roomId);
  if (load.state === "loading") return <Placeholder />;
  if (load.state === "failed") return <Unavailable text="Document unavailable" />;
  const room = load.room;
  const kind = isObject(room.kind) ? room.kind : {};
  const status: DocStatus = (DOC_STATUSES as readonly unknown[]).includes(kind.status)
    ? (kind.status as DocStatus)
    : "draft";
  const name = typeof room.name === "string" && room.name !== "" ? room.name : "Document";
  const at = parseTime(kind.updated_at_ms) ?? parseTime(room.last_activity_at) ?? 0;
  return (
    <Link
      to={`/dashboard/documents/${encodeURIComponent(roomId)}`}
      data-document-card={roomId}
      aria-label={`Document ${name}, ${DOC_STATUS_LABELS[status]}`}
      className={CARD}
    >
      <Icon name="doc" size={18} />
      <CardText kind="Document" name={name}>
        <span
          className={cx(
            status === "approved" && "text-good",
            status === "in_review" && "text-accent",
          )}
        >
          {DOC_STATUS_LABELS[status]}
        </span>
        {at > 0 && <span>{formatAgo(at)}</span>}
      </CardText>
    </Link>
  );
}

export function ThreadEmbed({ roomId }: { roomId: string }) {
  return (
    <Link
      to={`/dashboard/rooms/${encodeURIComponent(roomId)}`}
      data-thread-embed={roomId}
      className="inline-flex items-center gap-1.5 rounded-full border border-line bg-surface px-2.5 py-1 text-xs font-medium text-accent hover:bg-(--bg-hover)"
    >
      <Icon name="thread" size={12} />
      View thread
    </Link>
  );
}

export interface EmbedListProps {
  embeds: unknown;
  onOpenSteps?: (roomId: string) => void;
  className?: string;
}

function EmbedCard({
  embed,
  onOpenSteps,
}: {
  embed: Embed;
  onOpenSteps?: (roomId: string) => void;
}) {
  if (embed.type === "steps") return <WorkCard roomId={embed.room_id} onOpenSteps={onOpenSteps} />;
  if (embed.type === "doc") return <DocumentCard roomId={embed.room_id} />;
  return <ThreadEmbed roomId={embed.room_id} />;
}

export function EmbedList({ embeds, onOpenSteps, className }: EmbedListProps) {
  const list = readEmbeds(embeds);
  if (list.length === 0) return null;
  return (
    <div data-embeds="" className={cx("mt-1.5 flex flex-col items-start gap-1.5", className)}>
      {list.map((embed) => (
        <EmbedCard key={`${embed.type}:${embed.room_id}`} embed={embed} onOpenSteps={onOpenSteps} />
      ))}
    </div>
  );
}
