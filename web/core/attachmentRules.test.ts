import { describe, expect, it } from "vitest";
import {
  ATTACHMENT_ACCEPT,
  attachmentSummary,
  buildParts,
  checkAttachment,
  formatBytes,
  hasContent,
  normaliseFileType,
  type FileRef,
} from "./attachmentRules";
import { renamed, fitSize } from "./imageDownscale";

const MB = 1024 * 1024;

/** A file of `size` bytes without allocating them. */
function sized(name: string, type: string, size: number): File {
  const file = new File(["x"], name, { type });
  Object.defineProperty(file, "size", { value: size });
  return file;
}

describe("accepted types and limits", () => {
  it.each([
    ["NOTES.MD", "application/octet-stream", 10, null, "text/markdown"],
    [
      "page.html",
      "text/html",
      10,
      "This file type can't be attached. Images, PDFs and text files work.",
      "text/html",
    ],
    [
      ".md",
      "text/html",
      10,
      "This file type can't be attached. Images, PDFs and text files work.",
      "text/html",
    ],
    [".env", "text/x-shellscript", 10, null, "text/plain"],
    ["main.rs", "", 10, null, "text/plain"],
    ["data.json", "text/plain", 10, null, "application/json"],
    ["report", "application/pdf", 10, null, "application/pdf"],
    ["scan.pdf", "application/octet-stream", 10, null, "application/pdf"],
    [
      "tool.exe",
      "application/x-msdownload",
      10,
      "This file type can't be attached. Images, PDFs and text files work.",
      "application/x-msdownload",
    ],
    ["empty.txt", "text/plain", 0, "The file is empty", "text/plain"],
    ["big.pdf", "application/pdf", 12 * MB, "Files can be up to 10 MB", "application/pdf"],
    ["big.gif", "image/gif", 12 * MB, "GIFs can be up to 10 MB", "image/gif"],
    ["huge.jpg", "image/jpeg", 45 * MB, "Images can be up to 40 MB", "image/jpeg"],
    ["photo.jpg", "image/jpeg", 30 * MB, null, "image/jpeg"],
    [
      "image.svg",
      "image/svg+xml",
      10,
      "This file type can't be attached. Images, PDFs and text files work.",
      "image/svg+xml",
    ],
  ])("%s (%s, %i bytes)", (name, type, size, error, normalised) => {
    const file = sized(name, type, size);
    expect(checkAttachment(file)).toBe(error);
    expect(normaliseFileType(file).type).toBe(normalised);
  });

  it("offers the accepted types and extensions to file inputs", () => {
    const accept = ATTACHMENT_ACCEPT.split(",");
    expect(accept).toEqual(
      expect.arrayContaining(["image/webp", "application/json", ".pdf", ".md", ".gradle"]),
    );
    expect(accept).not.toContain("text/html");
  });
});

describe("message functions", () => {
  const image: FileRef = { upload_id: "u1", name: "a.png", mime_type: "image/png", size: 3 };
  const pdf: FileRef = { upload_id: "u2", name: "b.pdf", mime_type: "application/pdf", size: 4 };
  const entry = (parts: unknown[]) => ({ payload: { parts } }) as Parameters<typeof hasContent>[0];

  it("builds file parts in order, then the text only when there is text", () => {
    expect(buildParts("", [image, pdf])).toEqual([
      { kind: "file", file: image },
      { kind: "file", file: pdf },
    ]);
    expect(buildParts("hi", [pdf]).at(-1)).toEqual({ kind: "text", text: "hi" });
  });

  it.each([
    [[], "", false],
    [[{ kind: "text", text: "  " }], "", false],
    [[{ kind: "file", file: image }], "Image", true],
    [[{ kind: "file", file: pdf }], "b.pdf", true],
    [
      [
        { kind: "file", file: image },
        { kind: "file", file: image },
      ],
      "2 images",
      true,
    ],
    [
      [
        { kind: "file", file: image },
        { kind: "file", file: pdf },
      ],
      "2 files",
      true,
    ],
  ])("summary and content of %j", (parts, summary, content) => {
    expect(attachmentSummary(entry(parts))).toBe(summary);
    expect(hasContent(entry(parts))).toBe(content);
  });

  it.each([
    [1023, "1023 B"],
    [1536, "2 KB"],
    [MB + MB / 2, "1.5 MB"],
  ])("formats %i bytes as %s", (n, text) => expect(formatBytes(n)).toBe(text));
});

describe("downscaling sizes and names", () => {
  it.each([
    [4000, 3000, 2048, 1536],
    [1000, 800, 1000, 800],
    [9000, 1, 2048, 1],
  ])("%i x %i fits as %i x %i", (w, h, fw, fh) =>
    expect(fitSize(w, h)).toEqual({ width: fw, height: fh }),
  );

  it.each([
    ["photo.jpeg", "image/jpeg", "photo.jpg"],
    ["shot.webp", "image/png", "shot.png"],
    [".webp", "image/jpeg", "image.jpg"],
    ["noext", "image/jpeg", "noext.jpg"],
  ])("%s as %s is named %s", (name, type, out) => expect(renamed(name, type)).toBe(out));
});
