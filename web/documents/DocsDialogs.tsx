// The Documents screen's dialogs: new and renamed collections, deleting a
// collection, a new document with its filing, and moving a document with
// its siblings' order and its pages.

import { useState } from "react";
import { ApiError } from "../core/apiError";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { ConfirmDialog, FormDialog } from "../ui/Dialog";
import { useToast } from "../ui/ToastProvider";
import { FIELD_LABEL_CLASS, INPUT_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import {
  createCollection,
  createDoc,
  deleteCollection,
  updateCollection,
  updateDocument,
  type DocCollection,
  type DocIndex,
  type DocIndexEntry,
} from "./documentsApi";
import { docPath } from "./DocPageParts";
import {
  deleteCollectionText,
  docPaths,
  initialMoveOrder,
  moveSiblings,
  newDocPlacement,
  nextCollectionPosition,
  pagesLeftText,
  pagesMoveText,
  planMove,
  reorderFailedText,
} from "./docsScreenRules";
import { docDescendants, parentCandidates } from "./docTree";

const TAG = "documents";
const messageOf = (error: unknown): string =>
  error instanceof Error && error.message ? error.message : "";

function Alert({ text }: { text: string | null }) {
  return text ? (
    <p role="alert" className="mt-3 text-sm text-bad">
      {text}
    </p>
  ) : null;
}

export function CollectionDialog({
  collection,
  collections,
  reload,
  onClose,
}: {
  collection: DocCollection | null;
  collections: readonly DocCollection[];
  reload: () => Promise<unknown>;
  onClose: () => void;
}) {
  const { space } = useAuthState();
  const [name, setName] = useState(collection?.name ?? "");
  const [description, setDescription] = useState(collection?.description ?? "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    if (!space || name.trim() === "") return;
    setBusy(true);
    setError(null);
    const fields = { name: name.trim(), description: description.trim() };
    try {
      if (collection) await updateCollection(space, collection.id, fields, { silent: true });
      else
        await createCollection(
          space,
          { ...fields, position: nextCollectionPosition(collections) },
          { silent: true },
        );
    } catch (failure) {
      logger.warn(TAG, "Saving the collection failed", failure);
      setBusy(false);
      setError(
        failure instanceof ApiError && failure.status === 403
          ? "Only whoever made the collection, or a space admin, can change it."
          : messageOf(failure) || "Saving failed. Try again.",
      );
      return;
    }
    await reload().catch((failure: unknown) => logger.warn(TAG, "Index refresh failed", failure));
    onClose();
  };

  return (
    <FormDialog
      title={collection ? "Rename collection" : "New collection"}
      submitLabel={collection ? "Save" : "Create"}
      busyLabel="Saving…"
      busy={busy}
      submitDisabled={name.trim() === ""}
      onCancel={onClose}
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <label className={FIELD_LABEL_CLASS} htmlFor="collection-name">
        Name
      </label>
      <input
        id="collection-name"
        className={INPUT_CLASS}
        maxLength={128}
        placeholder="Product, Engineering, …"
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <label className={`${FIELD_LABEL_CLASS} mt-3`} htmlFor="collection-description">
        Description (optional)
      </label>
      <input
        id="collection-description"
        className={INPUT_CLASS}
        placeholder="What lives here"
        value={description}
        onChange={(e) => setDescription(e.target.value)}
      />
      <Alert text={error} />
    </FormDialog>
  );
}

export function DeleteCollectionDialog({
  collection,
  count,
  reload,
  onClose,
}: {
  collection: DocCollection;
  count: number;
  reload: () => Promise<unknown>;
  onClose: () => void;
}) {
  const { space } = useAuthState();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const confirm = async () => {
    if (!space) return;
    setBusy(true);
    setError(null);
    try {
      await deleteCollection(space, collection.id, { silent: true });
    } catch (failure) {
      logger.warn(TAG, "Deleting the collection failed", failure);
      setBusy(false);
      const status = failure instanceof ApiError ? failure.status : 0;
      setError(
        status === 409
          ? "It still has docs in it. Move them out first."
          : status === 403
            ? "Only whoever made the collection, or a space admin, can delete it."
            : messageOf(failure) || "Deleting failed. Try again.",
      );
      return;
    }
    await reload().catch((failure: unknown) => logger.warn(TAG, "Index refresh failed", failure));
    onClose();
  };
  return (
    <ConfirmDialog
      title={`Delete “${collection.name}”?`}
      description={deleteCollectionText(count)}
      confirmLabel="Delete collection"
      busyLabel="Deleting…"
      busy={busy}
      danger
      confirmDisabled={count > 0}
      onCancel={onClose}
      onConfirm={() => void confirm()}
    >
      {error ? <Alert text={error} /> : undefined}
    </ConfirmDialog>
  );
}

function Select({
  id,
  label,
  value,
  onChange,
  options,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  options: { value: string; label: string }[];
}) {
  return (
    <>
      <label className={`${FIELD_LABEL_CLASS} mt-3`} htmlFor={id}>
        {label}
      </label>
      <select
        id={id}
        className={INPUT_CLASS}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      >
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </>
  );
}

const collectionOptions = (index: DocIndex) => [
  ...index.collections.map((c) => ({ value: c.id, label: c.name })),
  { value: "", label: "Unfiled" },
];

export function NewDocDialog({
  index,
  collection: given,
  parent: givenParent,
  reload,
  onClose,
}: {
  index: DocIndex;
  /** Undefined: none given (the first collection); null: Unfiled. */
  collection: string | null | undefined;
  parent: string | null;
  reload: () => Promise<unknown>;
  onClose: () => void;
}) {
  const { space } = useAuthState();
  const navigate = useAppNavigate();
  const initialCollection = given === undefined ? (index.collections[0]?.id ?? "") : (given ?? "");
  const parentDoc = givenParent ? index.documents.find((d) => d.id === givenParent) : undefined;
  const [title, setTitle] = useState("");
  const [collection, setCollection] = useState(initialCollection);
  const [parent, setParent] = useState(
    parentDoc && (parentDoc.collection_id ?? "") === initialCollection ? parentDoc.id : "",
  );
  const [isPublic, setPublic] = useState(true);
  const [busy, setBusy] = useState(false);
  const [filingFailed, setFilingFailed] = useState<{ id: string; text: string } | null>(null);

  const candidates = docPaths(
    index.documents.filter((d) => (d.collection_id ?? "") === collection),
    index.documents,
  );

  const submit = async () => {
    if (!space || title.trim() === "" || filingFailed) return;
    setBusy(true);
    let id: string;
    try {
      id = await createDoc(space, title.trim(), undefined, isPublic);
    } catch (failure) {
      logger.warn(TAG, "Creating the doc failed", failure);
      setBusy(false);
      return;
    }
    const placement = newDocPlacement(collection, parent, index.documents);
    if (placement) {
      try {
        await updateDocument(space, id, placement, { silent: true });
      } catch (failure) {
        logger.warn(TAG, "Filing the new doc failed", failure);
        await reload().catch(() => undefined);
        setBusy(false);
        setFilingFailed({
          id,
          text: `The doc was created, but it couldn't be filed (${messageOf(failure) || "filing it failed"}). It's under Unfiled; move it from its page.`,
        });
        return;
      }
    }
    await reload().catch((failure: unknown) => logger.warn(TAG, "Index refresh failed", failure));
    onClose();
    navigate(docPath(id));
  };

  return (
    <FormDialog
      title="New doc"
      submitLabel="Create"
      busyLabel="Creating…"
      busy={busy}
      submitDisabled={title.trim() === "" || filingFailed !== null}
      onCancel={onClose}
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <label className={FIELD_LABEL_CLASS} htmlFor="new-doc-title">
        Title
      </label>
      <input
        id="new-doc-title"
        className={INPUT_CLASS}
        maxLength={128}
        placeholder="Untitled"
        autoFocus
        value={title}
        onChange={(e) => setTitle(e.target.value)}
      />
      <Select
        id="new-doc-collection"
        label="Collection"
        value={collection}
        onChange={(value) => {
          setCollection(value);
          setParent("");
        }}
        options={collectionOptions(index)}
      />
      <Select
        id="new-doc-parent"
        label="Inside"
        value={parent}
        onChange={setParent}
        options={[
          { value: "", label: "Top of the collection" },
          ...candidates.map((c) => ({ value: c.doc.id, label: c.path })),
        ]}
      />
      <fieldset className="mt-3">
        <legend className={FIELD_LABEL_CLASS}>Who can read it</legend>
        <label className="flex items-center gap-2 text-sm">
          <input
            type="radio"
            name="new-doc-visibility"
            checked={isPublic}
            onChange={() => setPublic(true)}
          />
          Public <span className="text-(--text-tertiary)">Everyone in the space</span>
        </label>
        <label className="flex items-center gap-2 text-sm">
          <input
            type="radio"
            name="new-doc-visibility"
            checked={!isPublic}
            onChange={() => setPublic(false)}
          />
          Private <span className="text-(--text-tertiary)">Only its members</span>
        </label>
      </fieldset>
      {filingFailed && (
        <div role="alert" className="mt-3 flex flex-col items-start gap-2 text-sm text-bad">
          <p>{filingFailed.text}</p>
          <button
            type="button"
            className={TEXT_BUTTON_CLASS}
            onClick={() => {
              onClose();
              navigate(docPath(filingFailed.id));
            }}
          >
            Open it
          </button>
        </div>
      )}
    </FormDialog>
  );
}

export function MoveDocDialog({
  doc,
  index,
  reload,
  onClose,
}: {
  doc: DocIndexEntry;
  index: DocIndex;
  reload: () => Promise<unknown>;
  onClose: () => void;
}) {
  const { space } = useAuthState();
  const { showToast } = useToast();
  const startCollection = doc.collection_id ?? "";
  const startParent = doc.parent_id ?? "";
  const [collection, setCollection] = useState(startCollection);
  const [parent, setParent] = useState(startParent);
  const [order, setOrder] = useState(() =>
    initialMoveOrder(doc, startCollection, startParent, index.documents),
  );
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const candidates = docPaths(
    parentCandidates(doc.id, collection, index.documents),
    index.documents,
  );
  const siblings = moveSiblings(doc.id, collection, parent, index.documents);
  const pages = docDescendants(doc.id, index.documents).size;
  const oldCollection =
    index.collections.find((c) => c.id === doc.collection_id)?.name ?? "Unfiled";

  const submit = async () => {
    if (!space) return;
    setBusy(true);
    setError(null);
    const [first, ...rest] = planMove(doc, { collection, parent, order }, index.documents);
    try {
      await updateDocument(space, first!.id, first!.fields, { silent: true });
    } catch (failure) {
      logger.warn(TAG, "Moving the doc failed", failure);
      setBusy(false);
      setError(messageOf(failure) || "Moving failed. Try again.");
      return;
    }
    let siblingFailures = 0;
    let pageFailures = 0;
    // One write at a time, in order: the siblings after the document, then its pages.
    for (const write of rest) {
      try {
        await updateDocument(space, write.id, write.fields, { silent: true });
      } catch (failure) {
        if (write.kind === "sibling") {
          siblingFailures += 1;
          logger.warn(TAG, "Renumbering a sibling failed", failure);
        } else {
          pageFailures += 1;
          logger.warn(TAG, "Moving a page along failed", failure);
        }
      }
    }
    await reload().catch((failure: unknown) => logger.warn(TAG, "Index refresh failed", failure));
    onClose();
    if (siblingFailures > 0) showToast(reorderFailedText(siblingFailures), "info");
    if (pageFailures > 0) showToast(pagesLeftText(pageFailures, oldCollection), "info");
  };

  return (
    <FormDialog
      title={`Move “${doc.title || "Untitled"}”`}
      submitLabel="Move"
      busyLabel="Moving…"
      busy={busy}
      onCancel={onClose}
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <Select
        id="move-collection"
        label="Collection"
        value={collection}
        onChange={(value) => {
          setCollection(value);
          setParent("");
          setOrder(moveSiblings(doc.id, value, "", index.documents).length);
        }}
        options={collectionOptions(index)}
      />
      <Select
        id="move-parent"
        label="Inside"
        value={parent}
        onChange={(value) => {
          setParent(value);
          setOrder(moveSiblings(doc.id, collection, value, index.documents).length);
        }}
        options={[
          { value: "", label: "Top of the collection" },
          ...candidates.map((c) => ({ value: c.doc.id, label: c.path })),
        ]}
      />
      <Select
        id="move-order"
        label="Order"
        value={String(order)}
        onChange={(value) => setOrder(Number(value))}
        options={[
          { value: "0", label: "First" },
          ...siblings.map((s, i) => ({
            value: String(i + 1),
            label: `After ${s.title || "Untitled"}`,
          })),
        ]}
      />
      {pages > 0 && collection !== startCollection && (
        <p className="mt-3 text-sm text-(--text-secondary)">{pagesMoveText(pages)}</p>
      )}
      <Alert text={error} />
    </FormDialog>
  );
}
