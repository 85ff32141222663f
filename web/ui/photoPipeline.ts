// Preparing a picked image as a photo: the checks before and after decoding,
// the square crop under the editor's zoom and pan, and the 512 x 512 image
// that is uploaded (WebP where the browser writes it, else JPEG on white),
// at the first quality that keeps it under 1 MiB.

import { encodeCanvas, makeCanvas, type Context } from "../core/imageDownscale";
import {
  AvatarError,
  PHOTO_TOO_LARGE,
  PHOTO_UPLOAD_LIMIT,
  PHOTO_WRONG_TYPE,
} from "./agentPhotoApi";
import { PHOTO_MIME_TYPES } from "./avatarRecords";

export const PHOTO_TYPES = PHOTO_MIME_TYPES.join(",");
export const PHOTO_SOURCE_LIMIT = 15 * 1024 * 1024;
export const PHOTO_MIN_SIDE = 64;
export const PHOTO_MAX_PIXELS = 4e7;
export const PHOTO_OUTPUT_SIDE = 512;
export const PHOTO_QUALITIES = [0.86, 0.7, 0.5] as const;
export const UNREADABLE_IMAGE = "That file is not an image this app can read.";

/** A message when the picked file cannot be a photo; null when it may be (a file without a type passes). */
export function checkPhotoFile(file: { type: string; size: number }): string | null {
  if (file.type !== "" && !(PHOTO_MIME_TYPES as readonly string[]).includes(file.type)) {
    return PHOTO_WRONG_TYPE;
  }
  if (file.size > PHOTO_SOURCE_LIMIT) return "That file is too large to open. Use one under 15 MB.";
  return null;
}

/** A message when the decoded image is unusable; null otherwise. */
export function checkPhotoSize(width: number, height: number): string | null {
  if (!(width > 0) || !(height > 0)) return UNREADABLE_IMAGE;
  if (Math.min(width, height) < PHOTO_MIN_SIDE) {
    return `That image is too small. Use one at least ${PHOTO_MIN_SIDE} × ${PHOTO_MIN_SIDE}.`;
  }
  if (width * height > PHOTO_MAX_PIXELS) {
    return "That image is too large to open on this device. Use a smaller one.";
  }
  return null;
}

export interface Pan {
  x: number;
  y: number;
}

export interface CropRect {
  x: number;
  y: number;
  side: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function cropSide(width: number, height: number, zoom: number): number {
  return Math.min(width, height) / Math.max(1, zoom);
}

/** The source square shown in a square view of `viewSide` pixels at this zoom and pan. */
export function photoCropRect(
  width: number,
  height: number,
  zoom: number,
  pan: Pan,
  viewSide: number,
): CropRect {
  const side = cropSide(width, height, zoom);
  const c = side / viewSide;
  const cx = width / 2 - pan.x * c;
  const cy = height / 2 - pan.y * c;
  return {
    x: clamp(cx - side / 2, 0, width - side),
    y: clamp(cy - side / 2, 0, height - side),
    side,
  };
}

/** The largest pan (view pixels) in each direction at this zoom. */
export function photoPanLimit(width: number, height: number, zoom: number, viewSide: number): Pan {
  const side = cropSide(width, height, zoom);
  const perView = side / viewSide;
  return { x: (width - side) / 2 / perView, y: (height - side) / 2 / perView };
}

export function clampPan(pan: Pan, limit: Pan): Pan {
  return { x: clamp(pan.x, -limit.x, limit.x), y: clamp(pan.y, -limit.y, limit.y) };
}

function flattenOnWhite(ctx: Context): void {
  ctx.save();
  ctx.globalCompositeOperation = "destination-over";
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, PHOTO_OUTPUT_SIDE, PHOTO_OUTPUT_SIDE);
  ctx.restore();
}

/** The crop square as a 512 x 512 image of at most 1 MiB. */
export async function renderAvatarPhoto(image: CanvasImageSource, crop: CropRect): Promise<Blob> {
  const canvas = makeCanvas(PHOTO_OUTPUT_SIDE, PHOTO_OUTPUT_SIDE);
  const ctx = canvas.getContext("2d") as Context | null;
  if (!ctx) throw new AvatarError(0, "This browser can't prepare the photo.");
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(
    image,
    crop.x,
    crop.y,
    crop.side,
    crop.side,
    0,
    0,
    PHOTO_OUTPUT_SIDE,
    PHOTO_OUTPUT_SIDE,
  );
  let type = "image/webp";
  let produced = false;
  for (const quality of PHOTO_QUALITIES) {
    let blob = await encodeCanvas(canvas, type, quality);
    if (type === "image/webp" && blob?.type !== "image/webp") {
      flattenOnWhite(ctx);
      type = "image/jpeg";
      blob = await encodeCanvas(canvas, type, quality);
    }
    if (!blob) continue;
    produced = true;
    if (blob.size <= PHOTO_UPLOAD_LIMIT) return blob;
  }
  if (produced) throw new AvatarError(413, PHOTO_TOO_LARGE);
  throw new AvatarError(
    0,
    "This device could not prepare the photo. Try again, or use a smaller one.",
  );
}
