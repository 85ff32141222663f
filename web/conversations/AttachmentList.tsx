// A message's files: images first (one large, several as a grid of squares,
// each opening the viewer), then the other files as cards.

import { lazy, Suspense, useContext, useRef, useState } from "react";
import { attachmentKind, formatBytes, type FileRef } from "../core/attachmentRules";
import { openExternal } from "../core/externalLink";
import { getUploadUrl } from "../core/uploads";
import { Icon } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import type { MessageLayout } from "./MessageLayoutContext";
import { fileKindLabel, PREVIEW_CHARS } from "./messagePartsRules";
import { UploadRoomContext } from "./UploadRoomContext";
import { useUploadImageSrc } from "./useUploadImageSrc";

const ImageViewer = lazy(() => import("./ImageViewer").then((m) => ({ default: m.ImageViewer })));

function ImageTile({ file, single, wide }: { file: FileRef; single: boolean; wide: boolean }) {
  const image = useUploadImageSrc(file.upload_id);
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        aria-label={`Open ${file.name}`}
        title={file.name}
        data-image-tile=""
        onClick={() => setOpen(true)}
        className={cx(
          "relative overflow-hidden rounded-xl border border-line bg-surface-2 outline-none focus-visible:ring-2 focus-visible:ring-ink",
          single
            ? cx("min-h-[120px] min-w-[160px]", wide ? "max-w-[360px]" : "max-w-full")
            : "aspect-square w-full",
        )}
      >
        {image.failed ? (
          <span className="flex h-full min-h-[120px] items-center justify-center p-2 text-xs text-ink-2">
            {file.name} is unavailable
          </span>
        ) : image.src ? (
          <img
            src={image.src}
            alt={file.name}
            onError={image.onError}
            onLoad={image.onLoad}
            className={
              single ? "block max-h-[320px] max-w-full object-contain" : "size-full object-cover"
            }
          />
        ) : (
          <span aria-hidden="true" className="block h-[120px] w-[160px] animate-pulse" />
        )}
      </button>
      {open && (
        <Suspense fallback={null}>
          <ImageViewer uploadId={file.upload_id} name={file.name} onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  );
}

type Preview =
  | { state: "closed" }
  | { state: "loading" }
  | { state: "shown"; text: string; cut: boolean }
  | { state: "failed" };

export function FileCard({ file }: { file: FileRef }) {
  const { space, room } = useContext(UploadRoomContext);
  const [openFailed, setOpenFailed] = useState(false);
  const [preview, setPreview] = useState<Preview>({ state: "closed" });
  const sequence = useRef(0);
  const isText = attachmentKind(file.mime_type) === "text";

  const open = async () => {
    setOpenFailed(false);
    try {
      if (!space || !room) throw new Error("No room");
      await openExternal(await getUploadUrl(space, room, file.upload_id));
    } catch {
      setOpenFailed(true);
    }
  };

  const togglePreview = async () => {
    const run = ++sequence.current;
    if (preview.state !== "closed") {
      setPreview({ state: "closed" });
      return;
    }
    setPreview({ state: "loading" });
    try {
      if (!space || !room) throw new Error("No room");
      const url = await getUploadUrl(space, room, file.upload_id);
      if (run !== sequence.current) return;
      const res = await fetch(url);
      if (!res.ok) throw new Error(`Preview answered ${res.status}`);
      const text = await res.text();
      if (run !== sequence.current) return;
      setPreview({
        state: "shown",
        text: text.slice(0, PREVIEW_CHARS),
        cut: text.length > PREVIEW_CHARS,
      });
    } catch {
      if (run === sequence.current) setPreview({ state: "failed" });
    }
  };

  const button =
    "rounded-md px-2 py-1 text-xs font-medium text-accent outline-none hover:bg-(--bg-hover) focus-visible:ring-2 focus-visible:ring-ink";

  return (
    <div
      data-file-card=""
      className="w-[260px] max-w-full rounded-xl border border-line bg-surface p-2.5"
    >
      <div className="flex items-center gap-2.5">
        <span className="flex size-9 flex-none flex-col items-center justify-center rounded-lg bg-surface-2 text-ink-2">
          <Icon name="page" size={16} />
          <span className="text-[8px] font-semibold">
            {fileKindLabel(file.name, file.mime_type)}
          </span>
        </span>
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm font-medium text-ink">{file.name}</p>
          <p className="text-xs text-ink-2">
            {fileKindLabel(file.name, file.mime_type)} · {formatBytes(file.size)}
          </p>
        </div>
      </div>
      <div className="mt-2 flex gap-1">
        <button
          type="button"
          aria-label={`Open ${file.name}`}
          className={button}
          onClick={() => void open()}
        >
          Open
        </button>
        {isText && (
          <button type="button" className={button} onClick={() => void togglePreview()}>
            {preview.state === "closed" ? "Preview" : "Hide preview"}
          </button>
        )}
      </div>
      {openFailed && <p className="mt-1 text-xs text-bad">Couldn't open it, try again</p>}
      {preview.state === "loading" && <p className="mt-1 text-xs text-ink-2">Loading preview…</p>}
      {preview.state === "failed" && (
        <p className="mt-1 text-xs text-bad">Couldn't load a preview. Try Open instead.</p>
      )}
      {preview.state === "shown" && (
        <>
          <pre
            data-file-preview=""
            className="mt-2 max-h-64 overflow-auto rounded-lg bg-surface-2 p-2 font-mono text-[11px] whitespace-pre-wrap text-ink"
          >
            {preview.text}
          </pre>
          {preview.cut && (
            <p className="mt-1 text-xs text-ink-2">
              Showing the start. Open the file to see all of it.
            </p>
          )}
        </>
      )}
    </div>
  );
}

export interface AttachmentListProps {
  files: readonly FileRef[];
  variant?: MessageLayout;
  className?: string;
}

export function AttachmentList({ files, variant = "desktop", className }: AttachmentListProps) {
  if (files.length === 0) return null;
  const images = files.filter((f) => attachmentKind(f.mime_type) === "image");
  const others = files.filter((f) => attachmentKind(f.mime_type) !== "image");
  const wide = variant === "desktop";
  return (
    <div data-attachments="" className={cx("mt-1.5 flex flex-col gap-2", className)}>
      {images.length === 1 && <ImageTile file={images[0]!} single wide={wide} />}
      {images.length > 1 && (
        <div className={cx("grid max-w-[480px] gap-1.5", wide ? "grid-cols-3" : "grid-cols-2")}>
          {images.map((file) => (
            <ImageTile key={file.upload_id} file={file} single={false} wide={wide} />
          ))}
        </div>
      )}
      {others.length > 0 && (
        <div role="list" aria-label="Files" className="flex flex-col gap-1.5">
          {others.map((file) => (
            <div role="listitem" key={file.upload_id}>
              <FileCard file={file} />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
