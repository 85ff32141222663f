// One document at "/dashboard/documents/<id>": the bar with the breadcrumb,
// Save and the panels, the document column (title, meta line, mentions,
// banners, the editor or the read-only view, the pages below) and the side
// panel with the discussion or the history.

import { Suspense, useCallback, useRef, useState, type CSSProperties } from "react";
import { useParams } from "react-router";
import { useAuthState } from "../core/AuthProvider";
import { useDashboardActions, useDashboardAgents } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { deleteRoom } from "../core/roomCalls";
import { canGoBack, useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { usePhoneWidth } from "../dashboard/useLayoutWidth";
import { MENU_PANEL_CLASS, useDismissOnOutside } from "../dashboard/useDismissOnOutside";
import { useEditorConventions } from "../skills/useEditorConventions";
import { ConfirmDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { MobileHeader } from "../ui/MobileHeader";
import { cx, BRAND_BUTTON_CLASS, HEADER_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { useScrollMemory } from "../ui/useScrollMemory";
import { JoinPrompt } from "../conversations/JoinPrompt";
import { useJoinRoom } from "../conversations/useJoinRoom";
import { WorkStepsPanel } from "../home/WorkStepsPanel";
import { DocDiscussionPanel } from "./DocDiscussionPanel";
import { DocHistoryPanel } from "./DocHistoryPanel";
import {
  DocBacklinks,
  DocBreadcrumb,
  DocMetaLine,
  DocPagesBelow,
  DocStatusControl,
  DocTitleField,
} from "./DocPageParts";
import { changedSinceApproval, docStatusLine } from "./docPageRules";
import { DocReadOnlyView } from "./DocReadOnlyView";
import { DOC_ZOOM_BASE } from "./docZoom";
import { DocZoomControl } from "./DocZoomControl";
import { reloadDocumentIndex, useDocumentIndex } from "./documentIndexStore";
import type { DocIndexEntry } from "./documentsApi";
import { docChildren } from "./docTree";
import { LazyDocEditor } from "./LazyDocEditor";
import { useDocPage } from "./useDocPage";
import { useDocZoom } from "./useDocZoom";
import { useMinWidth } from "./useMinWidth";

export const PANEL_WIDE_PX = 1280;

type Panel = "discussion" | "history" | null;

export interface DocViewProps {
  onMove?: (entry: DocIndexEntry) => void;
  onNewPage?: (entry: DocIndexEntry) => void;
  onShowTree?: () => void;
}

function initialPanel(): Panel {
  try {
    return window.matchMedia(`(min-width: ${PANEL_WIDE_PX}px)`).matches ? "discussion" : null;
  } catch {
    return null;
  }
}

export function DocView({ onMove, onNewPage, onShowTree }: DocViewProps) {
  const { id = "" } = useParams();
  return (
    <DocViewFor key={id} docId={id} onMove={onMove} onNewPage={onNewPage} onShowTree={onShowTree} />
  );
}

function DocViewFor({ docId, onMove, onNewPage, onShowTree }: DocViewProps & { docId: string }) {
  const { space } = useAuthState();
  const { agents } = useDashboardAgents();
  const actions = useDashboardActions();
  const navigate = useAppNavigate();
  const phone = usePhoneWidth();
  const widePanels = useMinWidth(PANEL_WIDE_PX);
  const [panel, setPanel] = useState<Panel>(initialPanel);
  const page = useDocPage(docId, { discussionOpen: panel === "discussion" });
  const { index } = useDocumentIndex();
  const column = useRef<HTMLDivElement | null>(null);
  const { zoom, step, reset } = useDocZoom(column);
  const scrollMemory = useScrollMemory(docId);
  const pagesRef = useRef<HTMLElement | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement | null>(null);
  useDismissOnOutside(menuRef, menuOpen, () => setMenuOpen(false));
  const [deleting, setDeleting] = useState<"ask" | "busy" | null>(null);
  const join = useJoinRoom(docId, "doc");
  const [stepsRoom, setStepsRoom] = useState<string | null>(null);

  const { doc, rights, info, viewed } = page;
  const me = page.me;
  const nameOf = useCallback(
    (agentId: string) => agents.find((a) => a.agent_id === agentId)?.name ?? agentId,
    [agents],
  );
  const lookup = useCallback(
    (agentId: string) => {
      const agent = agents.find((a) => a.agent_id === agentId);
      return agent ? { name: agent.name, agent_type: agent.agent_type } : null;
    },
    [agents],
  );

  useTabTitle(doc ? doc.room.name || "Untitled" : null, "doc");
  const dirtyRef = useRef(page.dirty);
  dirtyRef.current = page.dirty;
  const { save } = page;
  useEditorConventions({
    dirty: page.dirty,
    onSave: () => {
      if (dirtyRef.current) void save();
    },
  });

  const entry = index?.documents.find((d) => d.id === docId) ?? null;
  const pages = index ? docChildren(docId, index.documents) : [];

  if (!doc) {
    if (page.loadError)
      return (
        <div className="flex flex-col items-center gap-3 p-8 text-center">
          <p>This doc didn't load: {page.loadError}</p>
          <button type="button" className={BRAND_BUTTON_CLASS} onClick={page.reload}>
            Try again
          </button>
        </div>
      );
    return <p className="p-8 text-center text-(--text-secondary)">Loading…</p>;
  }

  const kind = doc.room.kind;
  const title = doc.room.name;
  const changed = changedSinceApproval(kind);
  const statusLine = docStatusLine({
    saving: page.saving,
    viewingNumber: viewed?.version.number ?? null,
    dirty: page.dirty,
    hasVersion: doc.version !== undefined,
    changedSinceApproval: changed,
  });
  const showSave = rights.canEdit && !viewed && (page.dirty || page.saving);
  const zoomProduct = DOC_ZOOM_BASE * zoom;
  const columnStyle = {
    zoom: zoomProduct,
    "--doc-zoom": String(zoomProduct),
  } as CSSProperties;

  const back = () => {
    if (canGoBack()) navigate(-1);
    else navigate("/dashboard/documents", { replace: true });
  };

  const confirmDelete = async () => {
    if (!space) return;
    setDeleting("busy");
    try {
      await deleteRoom(space, docId);
    } catch (error) {
      logger.warn("doc", "Delete failed", error);
      setDeleting("ask");
      return;
    }
    page.settle();
    setDeleting(null);
    navigate("/dashboard/documents", { replace: true });
    reloadDocumentIndex(space).catch((error: unknown) =>
      logger.warn("doc", "Index refresh failed", error),
    );
    actions
      .refreshRooms()
      .catch((error: unknown) =>
        logger.warn("doc", "Room list refresh failed after delete", error),
      );
  };

  const choosePanel = (next: Panel) => {
    setStepsRoom(null);
    setPanel((open) => (open === next ? null : next));
  };
  const showPanel = (next: Panel) => {
    setStepsRoom(null);
    setPanel(next);
  };

  const panelButtons = (
    <>
      <button
        type="button"
        className={HEADER_BUTTON_CLASS}
        aria-pressed={panel === "discussion"}
        onClick={() => choosePanel("discussion")}
      >
        <Icon name="thread" size={16} />
        <span className="sr-only">Discussion</span>
      </button>
      {!phone && (
        <button
          type="button"
          className={HEADER_BUTTON_CLASS}
          aria-pressed={panel === "history"}
          onClick={() => choosePanel("history")}
        >
          <Icon name="history" size={16} />
          <span className="sr-only">History</span>
        </button>
      )}
    </>
  );

  const moreMenu = (
    <div ref={menuRef} className="relative">
      <button
        type="button"
        className={HEADER_BUTTON_CLASS}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onClick={() => setMenuOpen((o) => !o)}
      >
        <Icon name="more" size={16} />
        <span className="sr-only">More</span>
      </button>
      {menuOpen && (
        <div
          role="menu"
          aria-label="Doc actions"
          className={cx(MENU_PANEL_CLASS, "absolute right-0 z-30 mt-1 flex w-56 flex-col p-1")}
        >
          {!phone && <DocZoomControl zoom={zoom} step={step} reset={reset} />}
          {onNewPage && entry && (
            <MenuItem
              label="New page inside"
              onClick={() => {
                setMenuOpen(false);
                onNewPage(entry);
              }}
            />
          )}
          {onMove && entry && rights.canManage && (
            <MenuItem
              label="Move…"
              onClick={() => {
                setMenuOpen(false);
                onMove(entry);
              }}
            />
          )}
          {phone && (
            <MenuItem
              label="History"
              onClick={() => {
                setMenuOpen(false);
                showPanel("history");
              }}
            />
          )}
          {rights.canDelete && (
            <>
              <div role="separator" className="my-1 border-t border-line" />
              <MenuItem
                label="Delete doc"
                danger
                onClick={() => {
                  setMenuOpen(false);
                  setDeleting("ask");
                }}
              />
            </>
          )}
        </div>
      )}
    </div>
  );

  const editable = rights.canEdit && !viewed;
  const showEditor = rights.canEdit || viewed !== null;

  return (
    <div className="flex h-full min-h-0 flex-col lg:flex-row" data-doc-page={docId}>
      <div className="flex min-h-0 min-w-0 flex-1 flex-col">
        {phone ? (
          <MobileHeader
            onBack={back}
            title={title || "Untitled"}
            actions={
              <>
                {panelButtons}
                {moreMenu}
              </>
            }
          />
        ) : (
          <div className="flex h-12 shrink-0 items-center gap-2 border-b border-line px-3">
            {onShowTree && (
              <button type="button" className={TEXT_BUTTON_CLASS} onClick={onShowTree}>
                Show collections
              </button>
            )}
            <button type="button" className={HEADER_BUTTON_CLASS} onClick={back}>
              <Icon name="chevronLeft" size={16} />
              <span className="sr-only">Back</span>
            </button>
            <div className="min-w-0 flex-1">
              {entry && index ? (
                <DocBreadcrumb
                  doc={entry}
                  documents={index.documents}
                  collections={index.collections}
                  phone={false}
                />
              ) : (
                <span className="truncate text-sm font-medium">{title || "Untitled"}</span>
              )}
            </div>
            {showSave && (
              <button
                type="button"
                className={BRAND_BUTTON_CLASS}
                title="Save (⌘S)"
                disabled={page.saving}
                onClick={() => void page.save()}
              >
                {page.saving ? "Saving…" : "Save"}
              </button>
            )}
            {panelButtons}
            {moreMenu}
          </div>
        )}
        <div ref={scrollMemory} className="min-h-0 flex-1 overflow-y-auto">
          <div
            ref={column}
            data-doc-column=""
            style={columnStyle}
            className="mx-auto w-full px-6 py-8 [--doc-col:720px] lg:[--doc-col:880px]"
          >
            <div
              style={{ maxWidth: `calc(var(--doc-col) / ${zoomProduct})` }}
              className="mx-auto flex flex-col gap-3"
            >
              {rights.canManage ? (
                <DocTitleField name={title} onCommit={(name) => void page.rename(name)} />
              ) : (
                <h1 className="text-3xl font-semibold">{title || "Untitled"}</h1>
              )}
              <DocMetaLine
                description={kind.description}
                ownerName={kind.owner ? (kind.owner === me ? "You" : nameOf(kind.owner)) : null}
                ownerId={kind.owner}
                reviewerNames={kind.reviewers.map(nameOf)}
                updatedAt={kind.updated_at_ms ?? doc.version?.saved_at_ms}
                status={
                  <DocStatusControl
                    status={kind.status}
                    canChange={rights.canManage}
                    busy={page.statusBusy}
                    onChange={(s) => void page.setStatus(s)}
                  />
                }
                statusLine={statusLine}
                changedSinceApproval={changed}
                isPublic={info.isPublic}
                pages={pages.length}
                onPages={
                  viewed ? null : () => pagesRef.current?.scrollIntoView({ behavior: "smooth" })
                }
              />
              <DocBacklinks links={page.backlinks} nameOf={nameOf} />
              {page.conflict ? (
                <div
                  role="alert"
                  className="flex flex-wrap items-center gap-2 rounded-lg bg-warn/10 p-3 text-sm"
                >
                  <span className="flex-1">
                    Someone saved a newer version while you were editing. Your edits aren't saved
                    yet.
                  </span>
                  <button type="button" className={TEXT_BUTTON_CLASS} onClick={page.reload}>
                    Load theirs
                  </button>
                  <button
                    type="button"
                    className={BRAND_BUTTON_CLASS}
                    disabled={page.saving}
                    onClick={() => void page.saveMineAnyway()}
                  >
                    Save mine anyway
                  </button>
                </div>
              ) : (
                page.notice && (
                  <div
                    role="status"
                    className="flex flex-wrap items-center gap-2 rounded-lg bg-info/10 p-3 text-sm"
                  >
                    <span className="flex-1">
                      {page.notice.author} saved v{page.notice.number}. Your unsaved edits are based
                      on an older version.
                    </span>
                    <button type="button" className={TEXT_BUTTON_CLASS} onClick={page.reload}>
                      Load theirs
                    </button>
                  </div>
                )
              )}
              {viewed && (
                <div
                  role="status"
                  className="flex flex-wrap items-center gap-2 rounded-lg bg-surface-2 p-3 text-sm"
                >
                  <span className="flex-1">
                    Viewing v{viewed.version.number} by{" "}
                    {viewed.version.author === me ? "You" : nameOf(viewed.version.author)},
                    read-only.
                  </span>
                  <button
                    type="button"
                    className={TEXT_BUTTON_CLASS}
                    onClick={() => void page.viewVersion(null)}
                  >
                    Back to latest
                  </button>
                  {rights.canEdit && (
                    <button
                      type="button"
                      className={BRAND_BUTTON_CLASS}
                      disabled={page.saving}
                      onClick={() => void page.restore()}
                    >
                      {page.dirty ? "Restore (drops your unsaved edits)" : "Restore as new version"}
                    </button>
                  )}
                </div>
              )}
              {page.restoreMessage && (
                <p role="alert" className="text-sm text-bad">
                  {page.restoreMessage}
                </p>
              )}
              {page.viewError && (
                <p role="alert" className="text-sm text-bad">
                  {page.viewError}
                </p>
              )}
              {page.saveMessage && (
                <p role="alert" className="text-sm text-bad">
                  {page.saveMessage}
                </p>
              )}
              {info.failed ? (
                <div
                  role="status"
                  className="flex flex-wrap items-center gap-2 rounded-lg bg-surface-2 p-3 text-sm"
                >
                  <span className="flex-1">
                    Editing is off: your access to this doc couldn't be checked.
                  </span>
                  <button type="button" className={TEXT_BUTTON_CLASS} onClick={page.retryRoomRead}>
                    Try again
                  </button>
                </div>
              ) : info.loaded && !info.member && !viewed ? (
                <JoinPrompt
                  kind="doc"
                  what="comment on it and follow its changes"
                  status={info.status}
                  joining={join.joining}
                  error={join.error}
                  onJoin={join.join}
                />
              ) : (
                info.loaded &&
                !rights.canEdit && (
                  <p className="text-sm text-(--text-secondary)">
                    You can read and comment on this doc, but not edit it.
                  </p>
                )
              )}
              {showEditor ? (
                <Suspense fallback={<p className="text-(--text-secondary)">Loading editor…</p>}>
                  <LazyDocEditor
                    key={page.editorKey}
                    markdown={viewed ? viewed.content : doc.content}
                    editable={editable}
                    uploadRoom={{ space: space ?? null, room: docId }}
                    onReady={viewed ? undefined : page.onEditorReady}
                    onChange={viewed ? undefined : page.onEditorChange}
                  />
                </Suspense>
              ) : info.loaded ? (
                <DocReadOnlyView markdown={doc.content} />
              ) : (
                <p className="text-(--text-secondary)">Loading…</p>
              )}
              {!viewed && (
                <DocPagesBelow
                  pages={pages}
                  anchor={(el) => {
                    pagesRef.current = el;
                  }}
                />
              )}
            </div>
          </div>
        </div>
      </div>
      {panel && (
        <aside
          aria-label={stepsRoom ? "Work steps" : panel === "history" ? "History" : "Discussion"}
          className={cx(
            "flex min-h-0 flex-col bg-surface",
            widePanels ? "w-[380px] shrink-0 border-l border-line" : "fixed inset-0 z-40",
          )}
        >
          <div className="flex h-12 shrink-0 items-center gap-1 border-b border-line px-2">
            <button
              type="button"
              className={TEXT_BUTTON_CLASS}
              aria-pressed={panel === "discussion" && !stepsRoom}
              onClick={() => showPanel("discussion")}
            >
              Discussion
            </button>
            <button
              type="button"
              className={TEXT_BUTTON_CLASS}
              aria-pressed={panel === "history" && !stepsRoom}
              onClick={() => showPanel("history")}
            >
              History
            </button>
            <span className="flex-1" />
            <button type="button" className={HEADER_BUTTON_CLASS} onClick={() => setPanel(null)}>
              <Icon name="close" size={16} />
              <span className="sr-only">Close panel</span>
            </button>
          </div>
          {stepsRoom ? (
            <div className="min-h-0 flex-1 overflow-y-auto">
              <WorkStepsPanel
                roomId={stepsRoom}
                onClose={() => setStepsRoom(null)}
                getAgentName={(agentId) => (agentId === me ? "You" : nameOf(agentId))}
                currentAgentId={me}
                mobileHeader={!widePanels}
              />
            </div>
          ) : panel === "history" ? (
            <div className="min-h-0 flex-1 overflow-y-auto">
              <DocHistoryPanel
                room={docId}
                currentIndex={kind.current_version ?? doc.version?.index}
                approvedIndex={kind.approved_version}
                viewedIndex={viewed?.version.index ?? null}
                reloadKey={page.historyReload}
                me={me}
                nameOf={nameOf}
                typeOf={(agentId) => agents.find((a) => a.agent_id === agentId)?.agent_type}
                onView={(versionIndex) => void page.viewVersion(versionIndex)}
              />
            </div>
          ) : info.loaded && !info.failed && !info.member ? (
            <div className="p-3">
              <JoinPrompt
                kind="doc"
                what="see the discussion and comment"
                status={info.status}
                joining={join.joining}
                error={join.error}
                onJoin={join.join}
              />
            </div>
          ) : (
            <DocDiscussionPanel
              key={`${docId}-${info.member ? "in" : "out"}`}
              room={docId}
              me={me}
              lookup={lookup}
              onOpenSteps={setStepsRoom}
            />
          )}
        </aside>
      )}
      {deleting && (
        <ConfirmDialog
          title={`Delete "${title}"?`}
          description="Every version and the whole discussion go with it. This can't be undone."
          confirmLabel="Delete doc"
          busyLabel="Deleting…"
          busy={deleting === "busy"}
          cancelDisabled={deleting === "busy"}
          danger
          onCancel={() => setDeleting(null)}
          onConfirm={() => void confirmDelete()}
        />
      )}
    </div>
  );
}

function MenuItem({
  label,
  onClick,
  danger = false,
}: {
  label: string;
  onClick: () => void;
  danger?: boolean;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onClick}
      className={cx(
        "rounded-lg px-3 py-1.5 text-left text-sm hover:bg-surface-2",
        danger && "text-bad",
      )}
    >
      {label}
    </button>
  );
}
