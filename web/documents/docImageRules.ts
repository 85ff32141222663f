// What the editor accepts as a document image, and the names it gives them.

import { checkAttachment, isImageType, normaliseFileType } from "../core/attachmentRules";

export const DOC_IMAGE_TYPE_REFUSAL = "Only PNG, JPEG, GIF and WebP images can be added to a doc";

/** Why a file can't become a document image, or null. */
export function docImageRefusal(file: File): string | null {
  const typed = normaliseFileType(file);
  if (!isImageType(typed.type)) return DOC_IMAGE_TYPE_REFUSAL;
  return checkAttachment(typed);
}

/** The refusal line the editor shows: the file's name (else "Image"), ": " and the reason. */
export function refusalText(name: string, reason: string): string {
  return `${name || "Image"}: ${reason}`;
}

/** A file name without its extension (cut at the last dot unless it is the first character). */
export function docImageAlt(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot > 0 ? name.slice(0, dot) : name).trim();
}

/** The extension of a downloaded image's type, else "png". */
export function imageExtension(type: string): string {
  const sub = type.startsWith("image/") ? type.slice(6).split(/[;+]/)[0]!.trim() : "";
  if (sub === "jpeg") return "jpg";
  return /^[a-z0-9]+$/.test(sub) ? sub : "png";
}
