// The Documents screen at "/dashboard/documents" and "/dashboard/documents/<id>":
// the collections column with the tree, and beside it the documents home
// or one document; it owns the collection, new-document and move dialogs.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useParams } from "react-router";
import { useDashboardAgents, useDashboardRooms } from "../core/DashboardProvider";
import { usePhoneWidth } from "../dashboard/useLayoutWidth";
import { useOrgRole } from "../dashboard/useOrgRole";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { MobileHeader } from "../ui/MobileHeader";
import { BRAND_BUTTON_CLASS, HEADER_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { useDocumentIndex } from "./documentIndexStore";
import type { DocCollection, DocIndexEntry } from "./documentsApi";
import {
  CollectionDialog,
  DeleteCollectionDialog,
  MoveDocDialog,
  NewDocDialog,
} from "./DocsDialogs";
import { DocsHome, RECENT_LIMIT } from "./DocsHome";
import { fallbackDocList, keysToReveal } from "./docsScreenRules";
import { DocsTree } from "./DocsTree";
import { buildDocTree, keepUnchangedNodes, type DocTreeGroup } from "./docTree";
import { DocView } from "./DocView";

type OpenDialog =
  | { kind: "new-collection" }
  | { kind: "rename-collection"; collection: DocCollection }
  | { kind: "delete-collection"; collection: DocCollection }
  | { kind: "new-doc"; collection: string | null | undefined; parent: string | null }
  | { kind: "move"; doc: DocIndexEntry };

export function DocsPage() {
  const { id } = useParams();
  const docId = id ?? null;
  const { index, error, reload } = useDocumentIndex();
  const { rooms } = useDashboardRooms();
  const { agents, currentAgentId } = useDashboardAgents();
  const orgRole = useOrgRole();
  const phone = usePhoneWidth();
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const [open, setOpen] = useState<Set<string>>(() => new Set());
  const [treeShown, setTreeShown] = useState(false);

  // Nodes that a fresh read left unchanged keep their objects, so their rows are not drawn again.
  const previousGroups = useRef<DocTreeGroup[] | null>(null);
  const groups = useMemo(() => {
    const next = index ? buildDocTree(index.collections, index.documents) : [];
    return keepUnchangedNodes(previousGroups.current, next);
  }, [index]);
  previousGroups.current = groups;
  const nameOf = useCallback(
    (agentId: string) => agents.find((a) => a.agent_id === agentId)?.name ?? null,
    [agents],
  );

  // Opening a document opens its group and every ancestor.
  const documents = index?.documents;
  useEffect(() => {
    if (!docId || !documents) return;
    const keys = keysToReveal(docId, documents);
    if (keys.length === 0) return;
    setOpen((held) => (keys.every((k) => held.has(k)) ? held : new Set([...held, ...keys])));
  }, [docId, documents]);

  const toggle = useCallback(
    (key: string) =>
      setOpen((held) => {
        const next = new Set(held);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        return next;
      }),
    [],
  );

  const canManage = useCallback(
    (collection: DocCollection) =>
      (currentAgentId !== null && collection.created_by === currentAgentId) ||
      orgRole === "owner" ||
      orgRole === "admin",
    [currentAgentId, orgRole],
  );
  const newDocIn = useCallback(
    (collection: DocCollection | null) =>
      setDialog({ kind: "new-doc", collection: collection?.id ?? null, parent: null }),
    [],
  );
  const renameCollection = useCallback(
    (collection: DocCollection) => setDialog({ kind: "rename-collection", collection }),
    [],
  );
  const deleteCollectionAsk = useCallback(
    (collection: DocCollection) => setDialog({ kind: "delete-collection", collection }),
    [],
  );

  if (error && !index) {
    if (docId)
      return (
        <DocsSection>
          <DocView />
        </DocsSection>
      );
    return (
      <DocsSection>
        <div className="h-full overflow-y-auto">
          <DocsHome
            documents={fallbackDocList(rooms)}
            collections={null}
            limit={undefined}
            nameOf={nameOf}
            onNewDoc={null}
          />
        </div>
      </DocsSection>
    );
  }
  if (!index)
    return (
      <DocsSection>
        <PageLoader />
      </DocsSection>
    );

  const column = (
    <aside
      aria-label="Collections"
      className={
        phone
          ? "flex flex-col gap-2 p-3"
          : "flex w-[260px] shrink-0 flex-col gap-2 overflow-y-auto border-r border-line p-3"
      }
    >
      <div className="flex items-center gap-1">
        <h2 className="flex-1 text-sm font-semibold">Collections</h2>
        {docId && (
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => setTreeShown(false)}>
            Hide collections
          </button>
        )}
        <button
          type="button"
          className={HEADER_BUTTON_CLASS}
          onClick={() => setDialog({ kind: "new-collection" })}
        >
          <Icon name="plus" size={14} />
          <span className="sr-only">New collection</span>
        </button>
      </div>
      <DocsTree
        groups={groups}
        open={open}
        toggle={toggle}
        current={docId}
        canManage={canManage}
        onNewDoc={newDocIn}
        onRename={renameCollection}
        onDelete={deleteCollectionAsk}
      />
      {index.collections.length === 0 && index.documents.length === 0 && (
        <button
          type="button"
          className={BRAND_BUTTON_CLASS}
          onClick={() => setDialog({ kind: "new-collection" })}
        >
          Create a collection
        </button>
      )}
    </aside>
  );

  let body;
  if (docId) {
    body = (
      <div className="flex h-full min-h-0">
        {treeShown && !phone && column}
        <div className="min-w-0 flex-1">
          <DocView
            onMove={(doc) => setDialog({ kind: "move", doc })}
            onNewPage={(doc) =>
              setDialog({ kind: "new-doc", collection: doc.collection_id ?? null, parent: doc.id })
            }
            onShowTree={phone || treeShown ? undefined : () => setTreeShown(true)}
          />
        </div>
      </div>
    );
  } else if (phone) {
    body = (
      <div className="flex h-full flex-col">
        <MobileHeader lead="drawer" title="Docs" sub="Collections and pages" />
        <div className="min-h-0 flex-1 overflow-y-auto">{column}</div>
      </div>
    );
  } else {
    body = (
      <div className="flex h-full min-h-0">
        {column}
        <div className="min-w-0 flex-1 overflow-y-auto">
          <DocsHome
            documents={index.documents}
            collections={index.collections}
            limit={RECENT_LIMIT}
            nameOf={nameOf}
            onNewDoc={() => setDialog({ kind: "new-doc", collection: undefined, parent: null })}
          />
        </div>
      </div>
    );
  }

  const close = () => setDialog(null);
  return (
    <DocsSection>
      {body}
      {dialog?.kind === "new-collection" && (
        <CollectionDialog
          collection={null}
          collections={index.collections}
          reload={reload}
          onClose={close}
        />
      )}
      {dialog?.kind === "rename-collection" && (
        <CollectionDialog
          collection={dialog.collection}
          collections={index.collections}
          reload={reload}
          onClose={close}
        />
      )}
      {dialog?.kind === "delete-collection" && (
        <DeleteCollectionDialog
          collection={dialog.collection}
          count={groups.find((g) => g.collection?.id === dialog.collection.id)?.count ?? 0}
          reload={reload}
          onClose={close}
        />
      )}
      {dialog?.kind === "new-doc" && (
        <NewDocDialog
          index={index}
          collection={dialog.collection}
          parent={dialog.parent}
          reload={reload}
          onClose={close}
        />
      )}
      {dialog?.kind === "move" && (
        <MoveDocDialog doc={dialog.doc} index={index} reload={reload} onClose={close} />
      )}
    </DocsSection>
  );
}

function DocsSection({ children }: { children: ReactNode }) {
  return (
    <section data-page="Docs" className="h-full min-h-0">
      {children}
    </section>
  );
}

export default DocsPage;
