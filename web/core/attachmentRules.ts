// Which files may be attached and how large they may be, and the message
// functions over file parts. Pure rules; the upload flow is in uploads.ts.

export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"] as const;
export const OTHER_TYPES = [
  "application/pdf",
  "text/plain",
  "text/markdown",
  "text/csv",
  "application/json",
] as const;

export const MAX_ATTACHMENTS = 10;
export const MB = 1024 * 1024;
export const FILE_LIMIT = 10 * MB;
export const IMAGE_SOURCE_LIMIT = 40 * MB;

const TEXT_EXTENSIONS = (
  "txt log text tsv diff patch js mjs cjs ts tsx jsx py rb go rs java kt kts swift scala dart c h " +
  "cc cpp hpp cs php lua r ex exs erl hs sql graphql proto sh bash zsh fish ps1 yaml yml toml ini " +
  "cfg conf xml css scss vue svelte tf gradle"
).split(" ");

const EXTENSION_TYPES: ReadonlyMap<string, string> = new Map([
  ["md", "text/markdown"],
  ["markdown", "text/markdown"],
  ["csv", "text/csv"],
  ["json", "application/json"],
  ...TEXT_EXTENSIONS.map((ext) => [ext, "text/plain"] as [string, string]),
]);

export const ATTACHMENT_ACCEPT = [
  ...IMAGE_TYPES,
  ...OTHER_TYPES,
  ".pdf",
  ...[...EXTENSION_TYPES.keys()].map((ext) => `.${ext}`),
].join(",");

export interface FileRef {
  upload_id: string;
  name: string;
  mime_type: string;
  size: number;
}

export type AttachmentKind = "image" | "pdf" | "text";

export function isImageType(type: string): boolean {
  return (IMAGE_TYPES as readonly string[]).includes(type);
}

export function attachmentKind(mimeType: string): AttachmentKind {
  if (isImageType(mimeType)) return "image";
  return mimeType === "application/pdf" ? "pdf" : "text";
}

function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : null;
}

/** The type a file is accepted as, or null when it cannot be attached. */
export function acceptedType(file: { name: string; type: string }): string | null {
  const ext = extensionOf(file.name);
  const byExtension = ext === null ? undefined : EXTENSION_TYPES.get(ext);
  if (byExtension) return byExtension;
  if (isImageType(file.type)) return file.type;
  if (file.type === "application/pdf" || ext === "pdf") return "application/pdf";
  if (file.type.startsWith("text/") && file.type !== "text/html") return "text/plain";
  return null;
}

/** The file with its accepted type; a copy when the type changes. */
export function normaliseFileType(file: File): File {
  const type = acceptedType(file);
  if (type === null || type === file.type) return file;
  return new File([file], file.name, { type, lastModified: file.lastModified });
}

/** Why a file cannot be attached, or null. */
export function checkAttachment(file: File): string | null {
  const type = acceptedType(file);
  if (type === null) return "This file type can't be attached. Images, PDFs and text files work.";
  if (file.size === 0) return "The file is empty";
  const image = isImageType(type);
  if (!image && file.size > FILE_LIMIT) return "Files can be up to 10 MB";
  if (type === "image/gif" && file.size > FILE_LIMIT) return "GIFs can be up to 10 MB";
  if (file.size > IMAGE_SOURCE_LIMIT) return "Images can be up to 40 MB";
  return null;
}

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < MB) return `${Math.round(n / 1024)} KB`;
  return `${(n / MB).toFixed(1)} MB`;
}

export interface MessagePart {
  kind: string;
  file?: FileRef;
  text?: string;
  [field: string]: unknown;
}

export interface EntryWithParts {
  payload?: { parts?: readonly MessagePart[] } | null;
}

/** One file part per reference in order, then the text part when there is text. */
export function buildParts(text: string, files: readonly FileRef[]): MessagePart[] {
  const parts: MessagePart[] = files.map((file) => ({ kind: "file", file }));
  if (text !== "") parts.push({ kind: "text", text });
  return parts;
}

function partsOf(entry: EntryWithParts): readonly MessagePart[] {
  const parts = entry.payload?.parts;
  return Array.isArray(parts) ? parts : [];
}

export function fileParts(entry: EntryWithParts): FileRef[] {
  return partsOf(entry).flatMap((part) =>
    part.kind === "file" && part.file && typeof part.file === "object"
      ? [part.file as FileRef]
      : [],
  );
}

export function hasContent(entry: EntryWithParts): boolean {
  return partsOf(entry).some(
    (part) =>
      (part.kind === "file" && Boolean(part.file)) ||
      (typeof part.text === "string" && part.text.trim() !== ""),
  );
}

export function attachmentSummary(entry: EntryWithParts): string {
  const files = fileParts(entry);
  if (files.length === 0) return "";
  const images = files.every((file) => attachmentKind(file.mime_type) === "image");
  if (files.length === 1) return images ? "Image" : files[0]!.name;
  return images ? `${files.length} images` : `${files.length} files`;
}
