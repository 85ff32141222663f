import { afterEach, describe, expect, it, vi } from "vitest";
import {
  checkPhotoFile,
  checkPhotoSize,
  clampPan,
  photoCropRect,
  photoPanLimit,
  renderAvatarPhoto,
} from "./photoPipeline";

const MB = 1024 * 1024;

describe("file and size checks", () => {
  it.each([
    [{ type: "image/png", size: 10 }, null],
    [{ type: "", size: 10 }, null],
    [{ type: "image/gif", size: 10 }, "Use a PNG, JPEG or WebP image."],
    [{ type: "text/plain", size: 10 }, "Use a PNG, JPEG or WebP image."],
    [{ type: "image/jpeg", size: 15 * MB }, null],
    [
      { type: "image/jpeg", size: 20 * 1000 * 1000 },
      "That file is too large to open. Use one under 15 MB.",
    ],
  ])("file %j: %j", (file, message) => {
    expect(checkPhotoFile(file)).toBe(message);
  });

  it.each([
    [0, 100, "That file is not an image this app can read."],
    [100, Number.NaN, "That file is not an image this app can read."],
    [40, 400, "That image is too small. Use one at least 64 × 64."],
    [60, 400, "That image is too small. Use one at least 64 × 64."],
    [64, 64, null],
    [8000, 5000, null],
    [8000, 5001, "That image is too large to open on this device. Use a smaller one."],
  ])("%i x %i: %j", (w, h, message) => {
    expect(checkPhotoSize(w, h)).toBe(message);
  });
});

describe("crop geometry", () => {
  it.each([
    ["centred square of a wide image", 2000, 1000, 1, { x: 0, y: 0 }, { x: 500, y: 0, side: 1000 }],
    ["zoom 2 halves the side", 2000, 1000, 2, { x: 0, y: 0 }, { x: 750, y: 250, side: 500 }],
    [
      "panning right shows more of the left",
      2000,
      1000,
      1,
      { x: 130, y: 0 },
      { x: 0, y: 0, side: 1000 },
    ],
    [
      "beyond the limit stops at the edge",
      2000,
      1000,
      1,
      { x: -9999, y: 9999 },
      { x: 1000, y: 0, side: 1000 },
    ],
    ["zoom below 1 counts as 1", 1000, 1000, 0.5, { x: 0, y: 0 }, { x: 0, y: 0, side: 1000 }],
  ])("%s", (_what, w, h, zoom, pan, rect) => {
    expect(photoCropRect(w, h, zoom, pan, 260)).toEqual(rect);
  });

  it.each([
    ["a square at zoom 1 cannot move", 800, 800, 1, { x: 0, y: 0 }],
    ["a wide image moves only sideways", 2000, 1000, 1, { x: 130, y: 0 }],
    ["zoom 2 on a square", 800, 800, 2, { x: 130, y: 130 }],
  ])("%s", (_what, w, h, zoom, limit) => {
    expect(photoPanLimit(w, h, zoom, 260)).toEqual(limit);
    expect(clampPan({ x: 1e6, y: -1e6 }, limit)).toEqual({ x: limit.x, y: -limit.y });
  });
});

describe("rendering the 512 x 512 photo", () => {
  interface Fake {
    /** Size of the encoded blob for a type and quality; null gives no blob. */
    size: (type: string, quality: number) => number | null;
    /** The type the browser really writes when asked for `type`. */
    writes?: (type: string) => string;
    noContext?: boolean;
  }
  let asked: string[];
  let ctx: Record<string, unknown> & { fills: string[]; draws: unknown[][] };

  function fakeCanvas(fake: Fake) {
    asked = [];
    ctx = {
      fills: [],
      draws: [],
      save() {},
      restore() {},
      fillRect(this: typeof ctx) {
        this.fills.push(String(this.globalCompositeOperation));
      },
      drawImage(this: typeof ctx, ...args: unknown[]) {
        this.draws.push(args);
      },
    };
    vi.stubGlobal(
      "OffscreenCanvas",
      class {
        constructor(
          readonly width: number,
          readonly height: number,
        ) {}
        getContext() {
          return fake.noContext ? null : ctx;
        }
        async convertToBlob({ type, quality }: { type: string; quality: number }) {
          asked.push(`${type} ${quality}`);
          const size = fake.size(type, quality);
          if (size === null) return null;
          return new Blob([new Uint8Array(size)], { type: fake.writes?.(type) ?? type });
        }
      },
    );
  }

  afterEach(() => vi.unstubAllGlobals());

  const crop = { x: 10, y: 20, side: 300 };
  const image = {} as CanvasImageSource;

  it("draws the crop square at 512 x 512 and takes the first WebP quality under 1 MiB", async () => {
    fakeCanvas({ size: (_t, q) => (q > 0.8 ? 2 * MB : MB) });
    const blob = await renderAvatarPhoto(image, crop);
    expect(blob.type).toBe("image/webp");
    expect(asked).toEqual(["image/webp 0.86", "image/webp 0.7"]);
    expect(ctx.draws).toEqual([[image, 10, 20, 300, 300, 0, 0, 512, 512]]);
    expect(ctx.imageSmoothingQuality).toBe("high");
    expect(ctx.fills).toEqual([]);
  });

  it("falls back to JPEG on white once when the browser writes no WebP", async () => {
    fakeCanvas({
      size: (_t, q) => (q > 0.6 ? 1.5 * MB : 0.5 * MB),
      writes: (t) => (t === "image/webp" ? "image/png" : t),
    });
    const blob = await renderAvatarPhoto(image, crop);
    expect(blob.type).toBe("image/jpeg");
    expect(asked).toEqual([
      "image/webp 0.86",
      "image/jpeg 0.86",
      "image/jpeg 0.7",
      "image/jpeg 0.5",
    ]);
    expect(ctx.fills).toEqual(["destination-over"]);
  });

  it.each<[string, Fake, number, string]>([
    [
      "every quality too large",
      { size: () => MB + 1 },
      413,
      "That photo is too large. Use one under 1 MB.",
    ],
    [
      "nothing encoded",
      { size: () => null },
      0,
      "This device could not prepare the photo. Try again, or use a smaller one.",
    ],
    [
      "no 2D context",
      { size: () => 1, noContext: true },
      0,
      "This browser can't prepare the photo.",
    ],
  ])("%s: AvatarError %s", async (_what, fake, status, message) => {
    fakeCanvas(fake);
    await expect(renderAvatarPhoto(image, crop)).rejects.toEqual(
      expect.objectContaining({ name: "AvatarError", status, message }),
    );
  });
});
