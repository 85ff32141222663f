// Photos are shrunk in the browser before they are uploaded, so that images
// of up to 40 MB become uploads of at most 10 MB and 2048 pixels a side.

import { FILE_LIMIT, isImageType } from "./attachmentRules";

const LONGEST_EDGE = 2048;
const JPEG_QUALITY = 0.85;
const EXTRA_PASSES = 4;
const SHRINK = 0.75;

export type Canvas = OffscreenCanvas | HTMLCanvasElement;
export type Context = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

/** An offscreen canvas where the page has one, else a detached canvas element. */
export function makeCanvas(width: number, height: number): Canvas {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function draw(
  bitmap: ImageBitmap,
  width: number,
  height: number,
): { canvas: Canvas; ctx: Context } {
  const canvas = makeCanvas(width, height);
  const ctx = canvas.getContext("2d") as Context | null;
  if (!ctx) throw new Error("no 2d context");
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(bitmap, 0, 0, width, height);
  return { canvas, ctx };
}

function hasAlpha(ctx: Context, width: number, height: number): boolean {
  const data = ctx.getImageData(0, 0, width, height).data;
  for (let i = 3; i < data.length; i += 4) if (data[i]! < 255) return true;
  return false;
}

/** The canvas encoded as `type`; the browser may answer another type when it cannot write that one. */
export function encodeCanvas(canvas: Canvas, type: string, quality?: number): Promise<Blob | null> {
  if ("convertToBlob" in canvas) return canvas.convertToBlob({ type, quality });
  return new Promise((done) => canvas.toBlob(done, type, quality));
}

function encode(canvas: Canvas, type: string): Promise<Blob | null> {
  return encodeCanvas(canvas, type, type === "image/jpeg" ? JPEG_QUALITY : undefined);
}

/** The fitted size: the longer edge at most 2048, each side a whole pixel, at least 1. */
export function fitSize(width: number, height: number, edge = LONGEST_EDGE) {
  const scale = Math.min(1, edge / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

/** The name with its extension replaced; a name without a base becomes "image". */
export function renamed(name: string, type: string): string {
  const ext = type === "image/jpeg" ? "jpg" : type.slice(type.indexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  const base = dot > 0 ? name.slice(0, dot) : dot === 0 ? "" : name;
  return `${base === "" ? "image" : base}.${ext}`;
}

export async function downscaleImage(file: File): Promise<File> {
  if (!isImageType(file.type) || file.type === "image/gif") return file;
  let bitmap: ImageBitmap | undefined;
  try {
    bitmap = await createImageBitmap(file, { imageOrientation: "from-image" });
    let { width, height } = fitSize(bitmap.width, bitmap.height);
    const resized = width !== bitmap.width || height !== bitmap.height;
    if (file.type === "image/png" && !resized && file.size <= FILE_LIMIT) return file;

    let drawn = draw(bitmap, width, height);
    const type =
      file.type === "image/png" ||
      (file.type !== "image/jpeg" && hasAlpha(drawn.ctx, width, height))
        ? "image/png"
        : "image/jpeg";
    let blob = await encode(drawn.canvas, type);
    for (let pass = 0; blob && blob.size > FILE_LIMIT && pass < EXTRA_PASSES; pass++) {
      const edge = Math.round(Math.max(width, height) * SHRINK);
      ({ width, height } = fitSize(width, height, edge));
      drawn = draw(bitmap, width, height);
      blob = await encode(drawn.canvas, type);
    }
    if (!blob || blob.type !== type) return file;
    const wasResized = resized || width !== bitmap.width || height !== bitmap.height;
    if (!wasResized && blob.size >= file.size && file.type !== "image/jpeg") return file;
    return new File([blob], renamed(file.name, type), { type, lastModified: file.lastModified });
  } catch {
    return file;
  } finally {
    bitmap?.close();
  }
}
