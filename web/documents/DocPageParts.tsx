// The smaller pieces of the document page: the breadcrumb, the meta line,
// "Mentioned in", the pages below, the title field and the join prompt.

import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { Chip, type ChipTone } from "../ui/Chip";
import { Icon } from "../ui/Icon";
import { RelativeTime } from "../ui/RelativeTime";
import { AgentAvatar } from "../ui/AgentAvatar";
import { cx } from "../ui/styleClasses";
import type { DocCollection, DocIndexEntry, DocBacklink, DocStatus } from "./documentsApi";
import { DOC_STATUS_LABELS, DOC_STATUSES } from "./docContentApi";
import { backlinkSummary, backlinkTarget, breadcrumbHasGap, pagesCountText } from "./docPageRules";
import { docAncestors, docsById } from "./docTree";

export const docPath = (id: string) => `/dashboard/documents/${encodeURIComponent(id)}`;

export function DocBreadcrumb({
  doc,
  documents,
  collections,
  phone,
}: {
  doc: DocIndexEntry;
  documents: readonly DocIndexEntry[];
  collections: readonly DocCollection[];
  phone: boolean;
}) {
  if (phone)
    return (
      <nav aria-label="Breadcrumb" className="min-w-0 truncate text-sm font-medium">
        <span aria-current="page">{doc.title || "Untitled"}</span>
      </nav>
    );
  const byId = docsById(documents);
  const ancestors = docAncestors(doc.id, documents, byId);
  const collection =
    doc.collection_id === undefined
      ? "Unfiled"
      : (collections.find((c) => c.id === doc.collection_id)?.name ?? null);
  const gap = breadcrumbHasGap(doc, ancestors, new Set(byId.keys()));
  const sep = <Icon name="chevronRight" size={12} className="shrink-0 text-(--text-tertiary)" />;
  return (
    <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
      <Link to="/dashboard/documents" className="shrink-0 text-(--text-secondary) hover:underline">
        Docs
      </Link>
      {collection !== null && (
        <>
          {sep}
          <span className="shrink-0 text-(--text-secondary)">{collection}</span>
        </>
      )}
      {gap && (
        <>
          {sep}
          <span title="A page you can't open" aria-label="Pages you can't open">
            …
          </span>
        </>
      )}
      {ancestors.map((a) => (
        <span key={a.id} className="flex min-w-0 items-center gap-1">
          {sep}
          <Link
            to={docPath(a.id)}
            className="max-w-[18ch] truncate text-(--text-secondary) hover:underline"
          >
            {a.title || "Untitled"}
          </Link>
        </span>
      ))}
      {sep}
      <span aria-current="page" className="min-w-0 truncate font-medium">
        {doc.title || "Untitled"}
      </span>
    </nav>
  );
}

const PILL_TONES: Record<DocStatus, ChipTone> = {
  draft: "neutral",
  in_review: "info",
  approved: "good",
  archived: "neutral",
};

export function DocStatusControl({
  status,
  canChange,
  busy,
  onChange,
}: {
  status: DocStatus;
  canChange: boolean;
  busy: boolean;
  onChange: (status: DocStatus) => void;
}) {
  if (!canChange)
    return (
      <Chip
        tone={PILL_TONES[status]}
        className={status === "archived" ? "text-(--text-tertiary)" : undefined}
      >
        {DOC_STATUS_LABELS[status]}
      </Chip>
    );
  return (
    <select
      aria-label="Status"
      value={status}
      disabled={busy}
      onChange={(e) => onChange(e.target.value as DocStatus)}
      className="rounded-md border border-line bg-surface px-1 py-0.5 text-xs"
    >
      {DOC_STATUSES.map((s) => (
        <option key={s} value={s}>
          {DOC_STATUS_LABELS[s]}
        </option>
      ))}
    </select>
  );
}

export function DocMetaLine({
  description,
  ownerName,
  ownerId,
  reviewerNames,
  updatedAt,
  status,
  statusLine,
  changedSinceApproval,
  isPublic,
  pages,
  onPages,
}: {
  description?: string | undefined;
  ownerName: string | null;
  ownerId: string | undefined;
  reviewerNames: string[];
  updatedAt: number | undefined;
  status: ReactNode;
  statusLine: string;
  changedSinceApproval: boolean;
  isPublic: boolean | null;
  pages: number;
  onPages: (() => void) | null;
}) {
  const owner = ownerName ?? "";
  const ownerTitle =
    `Owned by ${owner}` +
    (reviewerNames.length > 0 ? `. Reviewers: ${reviewerNames.join(", ")}` : "");
  const items: ReactNode[] = [];
  if (ownerId)
    items.push(
      <span key="owner" title={ownerTitle} className="inline-flex items-center gap-1">
        <AgentAvatar name={owner} agentId={ownerId} size={16} />
        {owner}
      </span>,
    );
  if (updatedAt)
    items.push(
      <span key="updated" title="Last updated">
        <RelativeTime timestamp={updatedAt} />
      </span>,
    );
  items.push(<span key="status">{status}</span>);
  const line = statusLine.replace(/^Changed since approval( • )?/, "");
  if (changedSinceApproval)
    items.push(
      <span key="approval" role="status" className="text-warn">
        Changed since approval
      </span>,
    );
  if (line)
    items.push(
      <span key="line" role="status">
        {line}
      </span>,
    );
  if (isPublic !== null)
    items.push(
      isPublic ? (
        <span
          key="vis"
          title="Everyone in the space can read it"
          className="inline-flex items-center gap-1"
        >
          <Icon name="globe" size={12} /> Public
        </span>
      ) : (
        <span
          key="vis"
          title="Only its members can read it"
          className="inline-flex items-center gap-1"
        >
          <Icon name="lock" size={12} /> Private
        </span>
      ),
    );
  if (pages > 0)
    items.push(
      onPages ? (
        <button key="pages" type="button" className="hover:underline" onClick={onPages}>
          {pagesCountText(pages)}
        </button>
      ) : (
        <span key="pages">{pagesCountText(pages)}</span>
      ),
    );
  return (
    <div className="flex flex-col gap-1">
      {description && <p className="text-sm text-(--text-secondary)">{description}</p>}
      <div
        className="flex flex-wrap items-center gap-x-1.5 gap-y-1 text-xs text-(--text-secondary)"
        data-doc-meta=""
      >
        {items.map((item, i) => (
          <span key={i} className="inline-flex items-center gap-1.5">
            {i > 0 && <span aria-hidden="true">•</span>}
            {item}
          </span>
        ))}
      </div>
    </div>
  );
}

const KIND_ICONS = { conversation: "channel", task: "task", doc: "doc" } as const;

export function DocBacklinks({
  links,
  nameOf,
}: {
  links: readonly DocBacklink[];
  nameOf: (id: string) => string;
}) {
  const [open, setOpen] = useState(false);
  const navigate = useAppNavigate();
  if (links.length === 0) return null;
  return (
    <section aria-label="Mentioned in" className="text-sm">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="inline-flex items-center gap-1 text-(--text-secondary)"
      >
        <Icon name={open ? "chevronDown" : "chevronRight"} size={12} />
        Mentioned in {backlinkSummary(links)}
      </button>
      {open && (
        <ul className="mt-1 flex flex-col gap-1">
          {links.map((link, i) => {
            const target = backlinkTarget(link);
            return (
              <li key={`${link.source.id}-${link.message_index ?? i}`}>
                <button
                  type="button"
                  className="flex w-full items-start gap-2 rounded-md px-2 py-1 text-left hover:bg-surface-2"
                  onClick={() =>
                    navigate(
                      target.path,
                      target.targetMessageIndex !== undefined
                        ? { state: { targetMessageIndex: target.targetMessageIndex } }
                        : undefined,
                    )
                  }
                >
                  <Icon name={KIND_ICONS[link.source.kind]} size={14} className="mt-0.5" />
                  <span className="flex min-w-0 flex-col">
                    <span>
                      <span className="font-medium">
                        {link.source.kind === "conversation"
                          ? `#${link.source.name}`
                          : link.source.name}
                      </span>{" "}
                      <span className="text-(--text-tertiary)">{link.source.kind}</span>
                    </span>
                    {link.excerpt && <span className="truncate">“{link.excerpt}”</span>}
                    <span className="text-xs text-(--text-tertiary)">
                      {nameOf(link.by)} · <RelativeTime timestamp={link.at_ms} />
                    </span>
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

export function DocPagesBelow({
  pages,
  anchor,
}: {
  pages: readonly DocIndexEntry[];
  anchor: (el: HTMLElement | null) => void;
}) {
  if (pages.length === 0) return null;
  return (
    <section ref={anchor} aria-label="Pages in this doc" className="mt-8 border-t border-line pt-4">
      <h2 className="mb-2 text-sm font-semibold">
        Pages <span className="text-(--text-tertiary)">{pages.length}</span>
      </h2>
      <ul className="flex flex-col gap-1">
        {pages.map((p) => (
          <li key={p.id}>
            <Link
              to={docPath(p.id)}
              className="flex items-center gap-2 rounded-md px-2 py-1 hover:bg-surface-2"
            >
              <Icon name="doc" size={14} />
              <span className="flex-1 truncate">{p.title || "Untitled"}</span>
              <RelativeTime
                timestamp={p.updated_at_ms}
                className="text-xs text-(--text-tertiary)"
              />
            </Link>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function DocTitleField({
  name,
  onCommit,
}: {
  name: string;
  onCommit: (name: string) => void;
}) {
  const [value, setValue] = useState(name);
  const [shown, setShown] = useState(name);
  if (shown !== name) {
    setShown(name);
    setValue(name);
  }
  return (
    <input
      aria-label="Doc title"
      placeholder="Untitled"
      maxLength={128}
      value={value}
      onChange={(e) => setValue(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          e.currentTarget.blur();
        } else if (e.key === "Escape") {
          e.preventDefault();
          setValue(name);
          const input = e.currentTarget;
          requestAnimationFrame(() => input.blur());
        }
      }}
      onBlur={(e) => {
        const next = e.currentTarget.value.trim();
        if (next === "") {
          setValue(name);
          return;
        }
        if (next !== name) onCommit(next);
      }}
      className="w-full bg-transparent text-3xl font-semibold outline-none placeholder:text-(--text-tertiary)"
    />
  );
}
