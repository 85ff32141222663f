// An image uploaded to the document's room, at its width; openable in the
// image viewer. Without the document's room, or while its address is being
// fetched, the text placeholder shows.

import { useContext, useState } from "react";
import { ImageViewer } from "../conversations/ImageViewer";
import { UploadRoomContext } from "../conversations/UploadRoomContext";
import { useUploadImageSrc } from "../conversations/useUploadImageSrc";
import { docImagePlaceholder, type DocImageWidth } from "./docMarkdown";

export interface DocUploadImageProps {
  uploadId: string;
  alt: string;
  width: DocImageWidth;
  openable: boolean;
}

export function DocImageText({ alt }: { alt: string }) {
  return <span className="doc-image doc-image-text">{docImagePlaceholder(alt)}</span>;
}

function Placeholder({ alt, unavailable = false }: { alt: string; unavailable?: boolean }) {
  return (
    <span className="doc-image doc-image-upload">
      {docImagePlaceholder(alt)}
      {unavailable && " (unavailable)"}
    </span>
  );
}

function Loaded({ uploadId, alt, width, openable }: DocUploadImageProps) {
  const image = useUploadImageSrc(uploadId);
  const [open, setOpen] = useState(false);
  if (image.failed) return <Placeholder alt={alt} unavailable />;
  if (image.src === undefined) return <Placeholder alt={alt} />;
  const img = (
    <img
      className="doc-image-img"
      src={image.src}
      alt={alt}
      draggable={false}
      onError={image.onError}
      onLoad={image.onLoad}
      {...(width !== "full" ? { "data-width": width } : {})}
    />
  );
  if (!openable) return img;
  return (
    <>
      <button
        type="button"
        className="doc-image-open"
        aria-label={`Open ${alt || "image"}`}
        onClick={() => setOpen(true)}
      >
        {img}
      </button>
      {open && (
        <ImageViewer uploadId={uploadId} name={alt || "Image"} onClose={() => setOpen(false)} />
      )}
    </>
  );
}

export function DocUploadImage(props: DocUploadImageProps) {
  const { space, room } = useContext(UploadRoomContext);
  if (!space || !room) return <Placeholder alt={props.alt} />;
  return <Loaded {...props} />;
}
