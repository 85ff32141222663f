// PNG export of a rendered diagram: the SVG sized from its view box, laid on
// its background, drawn at scale 2 on a canvas. Loaded on first export.

import { SYSTEM_FONT, type DiagramTheme } from "./mermaidRenderer";

export const PNG_SCALE = 2;

const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const FUNCTION = /^(?:rgba?|hsla?)\([^()]*\)$/i;
const NAME = /^[a-z]+$/i;

/** The background colour of the image; "#ffffff" for anything that is not a colour form. */
export function pngBackground(theme: DiagramTheme, colour?: string): string {
  const value = (colour ?? (theme === "dark" ? "#0a0a0b" : "#ffffff")).trim();
  return HEX.test(value) || FUNCTION.test(value) || NAME.test(value) ? value : "#ffffff";
}

/** Width and height of the drawing: from the view box, else from its size attributes. */
export function svgSize(svg: SVGSVGElement): { width: number; height: number } {
  const box = (svg.getAttribute("viewBox") ?? "")
    .trim()
    .split(/[\s,]+/)
    .map(Number);
  if (box.length === 4 && box.every(Number.isFinite)) {
    const width = Math.ceil(box[2]!);
    const height = Math.ceil(box[3]!);
    if (width > 0 && height > 0) return { width, height };
  }
  const width = Math.ceil(Number.parseFloat(svg.getAttribute("width") ?? ""));
  const height = Math.ceil(Number.parseFloat(svg.getAttribute("height") ?? ""));
  if (width > 0 && height > 0) return { width, height };
  throw new Error("The diagram has no size");
}

/** The SVG text made ready for drawing as an image: sized, with a background and the system font. */
export function prepareSvg(
  svgText: string,
  background: string,
): { text: string; width: number; height: number } {
  const doc = new DOMParser().parseFromString(svgText, "image/svg+xml");
  const svg = doc.documentElement as unknown as SVGSVGElement;
  if (svg.nodeName.toLowerCase() !== "svg") throw new Error("The diagram has no size");
  const { width, height } = svgSize(svg);
  svg.setAttribute("width", String(width));
  svg.setAttribute("height", String(height));
  svg.style.fontFamily = SYSTEM_FONT;
  svg.style.removeProperty("max-width");
  const box = (svg.getAttribute("viewBox") ?? `0 0 ${width} ${height}`).split(/[\s,]+/).map(Number);
  const rect = doc.createElementNS("http://www.w3.org/2000/svg", "rect");
  rect.setAttribute("x", String(box[0] ?? 0));
  rect.setAttribute("y", String(box[1] ?? 0));
  rect.setAttribute("width", "100%");
  rect.setAttribute("height", "100%");
  rect.setAttribute("fill", background);
  svg.insertBefore(rect, svg.firstChild);
  for (const style of svg.querySelectorAll("style")) {
    style.textContent = (style.textContent ?? "").replace(
      /font-family:\s*inherit/g,
      `font-family:${SYSTEM_FONT}`,
    );
  }
  return { text: new XMLSerializer().serializeToString(svg), width, height };
}

/** The PNG bytes of the diagram's SVG text. */
export async function svgToPng(svgText: string, theme: DiagramTheme): Promise<Blob> {
  const background = pngBackground(theme);
  const { text, width, height } = prepareSvg(svgText, background);
  const source = URL.createObjectURL(new Blob([text], { type: "image/svg+xml" }));
  try {
    const image = new Image();
    image.decoding = "async";
    await new Promise<void>((resolve, reject) => {
      image.onload = () => resolve();
      image.onerror = () => reject(new Error("The diagram image did not load"));
      image.src = source;
    });
    const canvas = document.createElement("canvas");
    canvas.width = width * PNG_SCALE;
    canvas.height = height * PNG_SCALE;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("No canvas");
    context.fillStyle = background;
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.scale(PNG_SCALE, PNG_SCALE);
    context.drawImage(image, 0, 0, width, height);
    return await new Promise<Blob>((resolve, reject) =>
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("No PNG"))), "image/png"),
    );
  } finally {
    URL.revokeObjectURL(source);
  }
}

/** "diagram-" and the UTC date and time as fourteen digits, ".png". */
export function diagramFileName(now: Date = new Date()): string {
  const digits = now.toISOString().replace(/\D/g, "").slice(0, 14);
  return `diagram-${digits}.png`;
}
