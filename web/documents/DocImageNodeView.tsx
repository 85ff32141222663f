// How an image node shows in the editor: a pending upload with its preview
// and state (Retry and Remove when it failed), an upload reference with the
// size bar while selected, a text placeholder, or nothing for a hidden one.

import { NodeViewWrapper, type ReactNodeViewProps } from "@tiptap/react";
import { useCallback, useSyncExternalStore, type MouseEvent } from "react";
import {
  classifyDocImageSrc,
  docImagePlaceholder,
  DOC_IMAGE_WIDTHS,
  docUploadRef,
  type DocImageWidth,
} from "./docMarkdown";
import type { DocUploadQueue, DocUploadView } from "./docUploadQueue";
import { DocImageText, DocUploadImage } from "./DocUploadImage";

const WIDTH_LABELS: Record<DocImageWidth, [label: string, title: string]> = {
  s: ["S", "Small"],
  m: ["M", "Medium"],
  l: ["L", "Large"],
  full: ["Full", "Full width"],
};

const keepSelection = (event: MouseEvent) => event.preventDefault();

export function ImageWidthPicker({
  width,
  onPick,
}: {
  width: DocImageWidth;
  onPick: (width: DocImageWidth) => void;
}) {
  return (
    <span role="toolbar" aria-label="Image size" className="doc-image-width-picker">
      {DOC_IMAGE_WIDTHS.map((w) => (
        <button
          key={w}
          type="button"
          title={WIDTH_LABELS[w][1]}
          aria-pressed={w === width}
          onMouseDown={keepSelection}
          onClick={() => onPick(w)}
        >
          {WIDTH_LABELS[w][0]}
        </button>
      ))}
    </span>
  );
}

function useQueueEntry(queue: DocUploadQueue | null, id: string): DocUploadView | undefined {
  const subscribe = useCallback(
    (listener: () => void) => (queue ? queue.subscribe(listener) : () => {}),
    [queue],
  );
  return useSyncExternalStore(subscribe, () => queue?.get(id));
}

function PendingImage({
  queue,
  id,
  alt,
  editable,
  onRemove,
}: {
  queue: DocUploadQueue | null;
  id: string;
  alt: string;
  editable: boolean;
  onRemove: () => void;
}) {
  const entry = useQueueEntry(queue, id);
  if (entry && entry.status !== "failed") {
    return (
      <span className="doc-image doc-image-uploading" aria-busy="true">
        {entry.preview ? (
          <img className="doc-image-img" src={entry.preview} alt={alt} draggable={false} />
        ) : (
          docImagePlaceholder(alt)
        )}
        <span className="doc-image-note" role="status">
          Uploading…
        </span>
      </span>
    );
  }
  return (
    <span className="doc-image doc-image-failed">
      {docImagePlaceholder(alt)}{" "}
      <span className="doc-image-note" role="alert">
        {entry?.error ? `Upload failed: ${entry.error}` : "Upload failed"}
      </span>
      {editable && entry && (
        <button type="button" className="ml-1 underline" onClick={() => queue?.retry(id)}>
          Retry
        </button>
      )}
      {editable && (
        <button type="button" className="ml-1 underline" onClick={onRemove}>
          Remove
        </button>
      )}
    </span>
  );
}

export function DocImageNodeView({
  node,
  editor,
  selected,
  deleteNode,
  updateAttributes,
}: ReactNodeViewProps) {
  const editable = editor.isEditable;
  const alt = String(node.attrs.alt ?? "");
  const pending = node.attrs.pending as string | null;
  const queue = editor.storage.image?.uploads ?? null;
  let body;
  if (pending) {
    body = (
      <PendingImage
        queue={queue}
        id={pending}
        alt={alt}
        editable={editable}
        onRemove={deleteNode}
      />
    );
  } else {
    const source = classifyDocImageSrc(node.attrs.src);
    if (source.kind === "upload") {
      body = (
        <span className="relative inline-block">
          <DocUploadImage
            uploadId={source.uploadId}
            alt={alt}
            width={source.width}
            openable={!editable}
          />
          {editable && selected && (
            <ImageWidthPicker
              width={source.width}
              onPick={(w) => updateAttributes({ src: docUploadRef(source.uploadId, w) })}
            />
          )}
        </span>
      );
    } else if (source.kind === "text") {
      body = <DocImageText alt={alt} />;
    } else {
      body = <span className="doc-image" aria-label="Hidden image" />;
    }
  }
  return (
    <NodeViewWrapper as="span" className="doc-image-node" data-drag-handle="">
      {body}
    </NodeViewWrapper>
  );
}
