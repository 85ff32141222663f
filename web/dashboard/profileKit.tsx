// The shared pieces of profile and detail panels (people, agents, skills,
// skill sets, rooms): name header, detail lists, sections, hero card, the
// publish-status picker and a few button looks.

import { createContext, useContext, useState, type ReactNode } from "react";
import type { Agent } from "../core/dashboardRules";
import { mentionName } from "../core/mentions";
import { Icon, type IconName } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { EditAgentDialog } from "./EditAgentDialog";
import { canEditAgent } from "./orgRoles";
import { useOrgRole } from "./useOrgRole";

export const INLINE_PICKER_CLASS =
  "inline-flex h-6 items-center gap-1 rounded-md px-1.5 -mx-1.5 text-[13px] text-ink hover:bg-(--bg-hover) disabled:hover:bg-transparent";

export const LINK_BUTTON_CLASS =
  "text-[13px] font-semibold text-ink underline underline-offset-2 hover:text-(--accent) disabled:opacity-50";

export const OUTLINE_BUTTON_CLASS =
  "flex h-10 w-full items-center justify-center gap-2 rounded-xl border border-line text-[14px] font-medium text-ink hover:bg-(--bg-hover) disabled:opacity-50";

export const PUBLISH_STATUSES = ["draft", "published", "archived"] as const;
export type PublishStatus = (typeof PUBLISH_STATUSES)[number];

export const PUBLISH_STATUS_LABELS: Readonly<Record<PublishStatus, string>> = {
  draft: "Draft",
  published: "Published",
  archived: "Archived",
};

export const PUBLISH_STATUS_DOTS: Readonly<Record<PublishStatus, string>> = {
  draft: "var(--warning)",
  published: "var(--good)",
  archived: "var(--text-tertiary)",
};

export interface ProfileNameHeaderProps {
  peer: Agent;
  large?: boolean;
  start?: boolean;
}

export function ProfileNameHeader({ peer, large = false, start = false }: ProfileNameHeaderProps) {
  const role = useOrgRole();
  const [editing, setEditing] = useState(false);
  return (
    <div className={cx("flex flex-col", start ? "items-start" : "items-center")}>
      <div className="flex items-center gap-1.5">
        <h2
          className={cx(
            "font-semibold [overflow-wrap:anywhere] text-ink",
            large ? "text-[20px]" : "text-[18px]",
            !start && "text-center",
          )}
        >
          {peer.name}
        </h2>
        {canEditAgent(role, peer) && (
          <button
            type="button"
            aria-label={`Edit ${peer.name}`}
            title="Edit name and username"
            className="inline-flex size-7 items-center justify-center rounded-md text-(--text-tertiary) hover:bg-(--bg-hover) hover:text-ink"
            onClick={() => setEditing(true)}
          >
            <Icon name="edit" size={15} />
          </button>
        )}
      </div>
      <p className="text-[13px] text-(--text-secondary)">@{mentionName(peer)}</p>
      {editing && <EditAgentDialog agent={peer} onClose={() => setEditing(false)} />}
    </div>
  );
}

export function DetailList({ children }: { children: ReactNode }) {
  return <dl className="grid grid-cols-[84px_minmax(0,1fr)] gap-x-3">{children}</dl>;
}

export function DetailRow({
  name,
  children,
  top = false,
}: {
  name: ReactNode;
  children: ReactNode;
  top?: boolean;
}) {
  const align = top ? "items-start pt-1.5" : "items-center";
  return (
    <>
      <dt className={cx("flex min-h-[30px] text-[13px] text-(--text-secondary)", align)}>{name}</dt>
      <dd className={cx("flex min-h-[30px] min-w-0 text-[13px] text-ink", align)}>{children}</dd>
    </>
  );
}

export interface PublishStatusSelectProps {
  status: PublishStatus;
  onChange?: (status: PublishStatus) => void;
  disabled?: boolean;
}

export function PublishStatusSelect({
  status,
  onChange,
  disabled = false,
}: PublishStatusSelectProps) {
  return (
    <span className={cx(INLINE_PICKER_CLASS, "relative")}>
      <span
        aria-hidden="true"
        className="size-2 rounded-full"
        style={{ background: PUBLISH_STATUS_DOTS[status] }}
      />
      <span>{PUBLISH_STATUS_LABELS[status]}</span>
      {onChange && !disabled && <Icon name="chevronDown" size={13} />}
      {onChange && (
        <select
          aria-label="Status"
          value={status}
          disabled={disabled}
          className="absolute inset-0 cursor-pointer opacity-0 disabled:cursor-default"
          onChange={(e) => {
            const next = e.target.value as PublishStatus;
            if (PUBLISH_STATUSES.includes(next)) onChange(next);
          }}
        >
          {PUBLISH_STATUSES.map((s) => (
            <option key={s} value={s}>
              {PUBLISH_STATUS_LABELS[s]}
            </option>
          ))}
        </select>
      )}
    </span>
  );
}

export interface HeroStat {
  label: ReactNode;
  value: ReactNode;
}

export function HeroCard({
  mark,
  children,
  stats = [],
  plain = false,
}: {
  mark: ReactNode;
  children: ReactNode;
  stats?: readonly HeroStat[];
  plain?: boolean;
}) {
  if (plain) {
    return (
      <div className="flex flex-col gap-3">
        <div className="flex items-center gap-3">
          {mark}
          <div className="min-w-0 flex-1">{children}</div>
        </div>
        {stats.length > 0 && (
          <div className="flex gap-5">
            {stats.map((s, i) => (
              <div key={i} className="flex items-baseline gap-1 text-[13px]">
                <span className="font-semibold text-ink">{s.value}</span>
                <span className="text-(--text-secondary)">{s.label}</span>
              </div>
            ))}
          </div>
        )}
      </div>
    );
  }
  return (
    <div className="flex gap-4 rounded-2xl bg-(--bg-elevated) p-5 shadow-pop">
      <div className="flex min-w-0 flex-1 flex-col items-center gap-2 text-center">
        {mark}
        {children}
      </div>
      {stats.length > 0 && (
        <div className="flex w-24 shrink-0 flex-col justify-center gap-3">
          {stats.map((s, i) => (
            <div key={i} className="flex flex-col">
              <span className="text-[15px] font-semibold text-ink">{s.value}</span>
              <span className="text-xs text-(--text-secondary)">{s.label}</span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

const CompactContext = createContext(false);

export function CompactSections({ children }: { children: ReactNode }) {
  return <CompactContext.Provider value={true}>{children}</CompactContext.Provider>;
}

export function ProfileSection({
  title,
  count,
  action,
  children,
  last = false,
}: {
  title: ReactNode;
  count?: number;
  action?: ReactNode;
  children?: ReactNode;
  last?: boolean;
}) {
  const compact = useContext(CompactContext);
  return (
    <section
      className={cx("mx-5", compact ? "py-4" : "py-6", !compact && !last && "border-b border-line")}
    >
      <div className="mb-2 flex items-center justify-between gap-2">
        <h3 className={cx("font-semibold text-ink", compact ? "text-[14px]" : "text-[16px]")}>
          {title}
          {count !== undefined && (
            <span className="ml-1.5 font-normal text-(--text-tertiary)">{count}</span>
          )}
        </h3>
        {action}
      </div>
      {children}
    </section>
  );
}

export function IconRow({
  icon,
  title,
  children,
}: {
  icon: IconName;
  title: ReactNode;
  children?: ReactNode;
}) {
  return (
    <div className="flex items-start gap-3 py-1.5">
      <span className="inline-flex size-[22px] shrink-0 items-center justify-center text-(--text-secondary)">
        <Icon name={icon} size={18} />
      </span>
      <div className="min-w-0">
        <p className="text-[13px] text-ink">{title}</p>
        {children !== undefined && <p className="text-xs text-(--text-tertiary)">{children}</p>}
      </div>
    </div>
  );
}
