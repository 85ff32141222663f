// The document Markdown conventions: alignment blocks around paragraphs and
// headings, upload image references with their widths, how an image source
// is shown, and which link addresses the editor accepts.

export type DocAlign = "center" | "right" | "justify";
export type DocAlignValue = "left" | DocAlign;

export const DOC_IMAGE_WIDTHS = ["s", "m", "l", "full"] as const;
export type DocImageWidth = (typeof DOC_IMAGE_WIDTHS)[number];

const UPLOAD_SCHEME = "ovela-upload://";

/** center, right and justify stay; anything else (left included) is none. */
export function normalizeDocAlign(value: unknown): DocAlign | null {
  return value === "center" || value === "right" || value === "justify" ? value : null;
}

/** The Markdown wrapped in an alignment block, or unchanged for none, left or blank text. */
export function wrapDocAlign(markdown: string, align: unknown): string {
  const value = normalizeDocAlign(align);
  if (value === null || markdown.trim() === "") return markdown;
  return [`<div align="${value}">`, "", markdown, "", "</div>"].join("\n");
}

/** An alignment block at the start of the input: the alignment, then the content. */
export const DOC_ALIGN_BLOCK =
  /^<div align="(left|center|right|justify)">[ \t]*\n[ \t]*\n([\s\S]*?)\n[ \t]*\n<\/div>[ \t]*(?:\n+|$)/;

/** The opening tag of an alignment block on its own. */
export const DOC_ALIGN_OPEN = /^<div align="(left|center|right|justify)">$/;

export function docUploadRef(uploadId: string, width: DocImageWidth = "full"): string {
  return width === "full"
    ? `${UPLOAD_SCHEME}${uploadId}`
    : `${UPLOAD_SCHEME}${uploadId}#w=${width}`;
}

const UPLOAD_REF = /^ovela-upload:\/\/(up_[0-9a-f]{32})(?:#w=(s|m|l|full))?$/;
const WEB_ADDRESS = /^https?:/i;
const ANY_SCHEME = /^[a-z0-9+.-]+:/i;

export type DocImageSrc =
  | { kind: "upload"; uploadId: string; width: DocImageWidth }
  | { kind: "text" }
  | { kind: "hidden" };

export function classifyDocImageSrc(src: unknown): DocImageSrc {
  if (typeof src !== "string") return { kind: "hidden" };
  const value = src.trim();
  const ref = UPLOAD_REF.exec(value);
  if (ref) return { kind: "upload", uploadId: ref[1]!, width: (ref[2] as DocImageWidth) ?? "full" };
  // A malformed reference is still ours: shown as text, never dropped.
  if (value.startsWith(UPLOAD_SCHEME)) return { kind: "text" };
  if (WEB_ADDRESS.test(value)) return { kind: "text" };
  if (ANY_SCHEME.test(value) || value === "") return { kind: "hidden" };
  return { kind: "text" };
}

export function docImagePlaceholder(alt: string | null | undefined): string {
  const text = (alt ?? "").trim();
  return text === "" ? "[image]" : `[image: ${text}]`;
}

const LINK_SCHEME = /^(https?|mailto):/i;
// A host name or address with a port: "example.com:8080", "localhost:3000/x".
const HOST_WITH_PORT = /^[a-z0-9](?:[a-z0-9.-]*[a-z0-9])?:\d+(?:[/?#]|$)/i;
// A path on this site: "/docs/x" (not "//host"), "./x", "../x".
const SITE_RELATIVE = /^(?:\/(?!\/)|\.\.?\/)/;

/** The address a link may carry, or null when it is refused. */
export function safeLinkHref(address: string): string | null {
  const value = address.trim();
  if (value === "") return null;
  if (LINK_SCHEME.test(value)) return value;
  if (HOST_WITH_PORT.test(value)) return `https://${value}`;
  if (SITE_RELATIVE.test(value)) return null;
  if (ANY_SCHEME.test(value)) return null;
  return `https://${value.replace(/^\/+/, "")}`;
}

const BLOCK_STARTS: readonly [RegExp, string][] = [
  [/^(#{1,6})(?=[ \t]|$)/, "\\$1"],
  [/^(\d{1,9})([.)])(?=[ \t]|$)/, "$1\\$2"],
  [/^([-*_])(?:[ \t]*\1){2,}[ \t]*$/, "\\$&"],
  [/^([-+*])(?=[ \t]|$)/, "\\$1"],
  [/^(`{3,}|~{3,})/, "\\$1"],
];

/**
 * A paragraph's written lines with every line that would start another block
 * (a heading, a list item, a rule, a fence, a heading underline) escaped, so
 * the text reads back as the same paragraph.
 */
export function escapeBlockStarts(markdown: string): string {
  return markdown
    .split("\n")
    .map((line, i) => {
      if (i > 0 && /^(=+|-+)[ \t]*$/.test(line)) return `\\${line}`;
      for (const [pattern, replacement] of BLOCK_STARTS)
        if (pattern.test(line)) return line.replace(pattern, replacement);
      return line;
    })
    .join("\n");
}
