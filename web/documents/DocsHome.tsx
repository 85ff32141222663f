// The documents home beside the tree: what docs are for, "New doc", and the
// recently updated documents.

import { Link } from "react-router";
import { Chip, type ChipTone } from "../ui/Chip";
import { Icon } from "../ui/Icon";
import { RelativeTime } from "../ui/RelativeTime";
import { BRAND_BUTTON_CLASS } from "../ui/styleClasses";
import { DOC_STATUS_LABELS } from "./docContentApi";
import type { DocCollection, DocIndexEntry, DocStatus } from "./documentsApi";
import { docPath } from "./DocPageParts";
import { recentDocs } from "./docsScreenRules";

export const RECENT_LIMIT = 10;

const TONES: Partial<Record<DocStatus, ChipTone>> = {
  in_review: "accent",
  approved: "good",
  archived: "neutral",
};

export function DocsHome({
  documents,
  collections,
  limit,
  nameOf,
  onNewDoc,
}: {
  documents: readonly DocIndexEntry[];
  collections: readonly DocCollection[] | null;
  /** Undefined: every document (the fallback list). */
  limit: number | undefined;
  nameOf: (id: string) => string | null;
  onNewDoc: (() => void) | null;
}) {
  const recent = recentDocs(documents, limit);
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6" data-docs-home="">
      <header className="flex items-start gap-4">
        <div className="flex-1">
          <h1 className="text-2xl font-semibold">Docs</h1>
          <p className="text-sm text-(--text-secondary)">
            Pages that stand on their own. Link them from any conversation or task; each page shows
            where it is mentioned.
          </p>
        </div>
        {onNewDoc && (
          <button type="button" className={BRAND_BUTTON_CLASS} onClick={onNewDoc}>
            New doc
          </button>
        )}
      </header>
      <section aria-label="Recently updated">
        <h2 className="mb-2 text-sm font-semibold">Recently updated</h2>
        {recent.length === 0 ? (
          <p className="text-sm text-(--text-secondary)">No docs yet.</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {recent.map((doc) => {
              const collection =
                collections?.find((c) => c.id === doc.collection_id)?.name ?? "Unfiled";
              const owner = doc.owner ? (nameOf(doc.owner) ?? doc.owner) : "Nobody";
              const tone = TONES[doc.status];
              return (
                <li key={doc.id}>
                  <Link
                    to={docPath(doc.id)}
                    className="flex items-center gap-3 rounded-lg px-2 py-2 hover:bg-surface-2"
                  >
                    <Icon name="doc" size={16} />
                    <span className="flex min-w-0 flex-1 flex-col">
                      <span className="truncate font-medium">{doc.title || "Untitled"}</span>
                      <span className="truncate text-xs text-(--text-secondary)">
                        {[collection, owner].join(" · ")}
                      </span>
                    </span>
                    {tone && <Chip tone={tone}>{DOC_STATUS_LABELS[doc.status]}</Chip>}
                    <RelativeTime
                      timestamp={doc.updated_at_ms}
                      className="text-xs text-(--text-tertiary)"
                    />
                  </Link>
                </li>
              );
            })}
          </ul>
        )}
      </section>
    </div>
  );
}
