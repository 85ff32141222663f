import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "./chromium.mjs";
import { compiledStyleSheet } from "./styleSheet";

// The style sheet in a real Chromium: which colour each token resolves to
// under the root marks the boot script sets (data-theme, data-product,
// data-native-zoom, data-titlebar, data-fullscreen), and what reduced motion
// switches off.

const UTILITIES = [
  "border",
  "border-dashed",
  "rounded-xl",
  "border-bad/30",
  "bg-accent",
  "text-ink",
  "animate-fade-up",
  "animate-pop-in",
  "animate-modal-in",
  "animate-scrim-in",
  "animate-sheet-in",
  "animate-row-in",
  "animate-typing-wave",
  "animate-highlight-fade",
];

let browser: Browser;
let css: string;
let shared: Page;

beforeAll(async () => {
  [browser, css] = await Promise.all([launchChromium(), compiledStyleSheet(UTILITIES)]);
  shared = await browser.newPage();
});

afterAll(async () => {
  await browser?.close();
});

interface PageSetup {
  root?: Record<string, string>;
  width?: number;
  reducedMotion?: boolean;
  body?: string;
}

async function open({
  root = {},
  width = 1280,
  reducedMotion = false,
  body = "",
}: PageSetup): Promise<Page> {
  // One page for every case: each setup replaces the whole document.
  const page = shared;
  await page.setViewportSize({ width, height: 800 });
  await page.emulateMedia({ reducedMotion: reducedMotion ? "reduce" : "no-preference" });
  const attrs = Object.entries(root)
    .map(([k, v]) => ` ${k}="${v}"`)
    .join("");
  await page.setContent(
    `<!doctype html><html${attrs}><head><style>${css}</style></head><body>${body}</body></html>`,
  );
  return page;
}

/** The colour a token resolves to on an element inside `within` (the body by default). */
function tokenColour(page: Page, token: string, within = "body"): Promise<string> {
  return page.evaluate(
    ([name, selector]) => {
      const probe = document.createElement("div");
      probe.style.backgroundColor = `var(${name})`;
      document.querySelector(selector!)!.appendChild(probe);
      const value = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return value;
    },
    [token, within],
  );
}

const DARK = { "data-theme": "dark" };
const LIGHT = { "data-theme": "light" };
const BUSINESS_DARK = { "data-theme": "dark", "data-product": "business" };
const BUSINESS_LIGHT = { "data-theme": "light", "data-product": "business" };

describe("tokens", () => {
  it.each<[string, Record<string, string>, string, string]>([
    ["dark background", DARK, "--bg", "rgb(20, 20, 24)"],
    ["dark is the default", {}, "--bg", "rgb(20, 20, 24)"],
    ["light background", LIGHT, "--bg", "rgb(247, 247, 248)"],
    ["light ink", LIGHT, "--ink", "rgb(10, 10, 11)"],
    ["light hover", LIGHT, "--hover", "rgba(10, 10, 11, 0.035)"],
    ["violet accent, dark", DARK, "--accent", "rgb(139, 92, 246)"],
    ["violet accent, light", LIGHT, "--accent", "rgb(124, 58, 237)"],
    [
      "a token without a light value keeps its dark one",
      LIGHT,
      "--on-accent",
      "rgb(255, 255, 255)",
    ],
    ["aliases follow the theme", LIGHT, "--bg-base", "rgb(247, 247, 248)"],
    ["the dialog ground is the page ground", LIGHT, "--dialog-ground", "rgb(247, 247, 248)"],
    ["secondary text", DARK, "--text-secondary", "rgb(161, 161, 170)"],
    ["loader ledge, light", LIGHT, "--loader-ledge", "rgb(42, 36, 64)"],
    [
      "loader ledge, no theme yet: the light pair is the root value",
      {},
      "--loader-ledge",
      "rgb(42, 36, 64)",
    ],
    ["loader ledge, dark", DARK, "--loader-ledge-edge", "rgb(154, 143, 199)"],
    ["Business accent, dark", BUSINESS_DARK, "--accent", "rgb(8, 128, 91)"],
    ["Business accent, light", BUSINESS_LIGHT, "--accent", "rgb(4, 120, 87)"],
    ["Business accent ink, light", BUSINESS_LIGHT, "--accent-ink", "rgb(6, 95, 70)"],
    ["Business good, dark", BUSINESS_DARK, "--good", "rgb(74, 222, 128)"],
    ["Business good, light", BUSINESS_LIGHT, "--good", "rgb(21, 128, 61)"],
    ["Business alias", BUSINESS_LIGHT, "--accent-primary", "rgb(4, 120, 87)"],
    ["Business keeps the logo, dark", BUSINESS_DARK, "--logo", "rgb(167, 139, 250)"],
    ["Business keeps the logo, light", BUSINESS_LIGHT, "--logo", "rgb(124, 58, 237)"],
  ])("%s", async (_case, root, token, colour) => {
    const page = await open({ root });
    expect(await tokenColour(page, token)).toBe(colour);
  });

  it("resolves aliases against a nested theme's own values", async () => {
    const page = await open({ root: DARK, body: `<section data-theme="light"></section>` });
    expect(await tokenColour(page, "--bg-base", "section")).toBe("rgb(247, 247, 248)");
    expect(await tokenColour(page, "--bg-base")).toBe("rgb(20, 20, 24)");
  });

  it("paints the named utilities with the tokens", async () => {
    const page = await open({
      root: BUSINESS_DARK,
      body: `<div class="bg-accent text-ink">x</div>`,
    });
    const look = await page.evaluate(() => {
      const s = getComputedStyle(document.querySelector("div")!);
      return [s.backgroundColor, s.color];
    });
    expect(look).toEqual(["rgb(8, 128, 91)", "rgb(244, 244, 245)"]);
  });

  it.each([
    [1280, "rgba(0, 0, 0, 0)"],
    [800, "rgba(255, 255, 255, 0.09)"],
  ])("soft borders at %d px are %s", async (width, colour) => {
    const page = await open({ root: DARK, width });
    expect(await tokenColour(page, "--border-soft")).toBe(colour);
  });
});

describe("root marks", () => {
  async function rootZoom(page: Page) {
    return page.evaluate(() => getComputedStyle(document.documentElement).zoom);
  }

  it("zooms the browser build to 0.9 on a wide window, and never in the desktop shell or on a narrow one", async () => {
    const browserBuild = await open({ root: DARK });
    expect(await rootZoom(browserBuild)).toBe("0.9");
    const desktop = await open({ root: { ...DARK, "data-native-zoom": "" } });
    expect(await rootZoom(desktop)).toBe("1");
    const narrow = await open({ root: DARK, width: 600 });
    expect(await rootZoom(narrow)).toBe("1");
  });

  it("sizes --vh so that 100 of them fill the window under the zoom", async () => {
    const page = await open({
      root: DARK,
      body: `<div style="height: calc(100 * var(--vh))"></div>`,
    });
    // Measured on screen, after the root's zoom.
    const [height, window] = await page.evaluate(() => [
      document.querySelector("div")!.getBoundingClientRect().height,
      innerHeight,
    ]);
    expect(Math.abs(height - window)).toBeLessThanOrEqual(1);
  });

  it.each<[string, string, Record<string, string>, number]>([
    ["an overlay title bar on a narrow window", "28px", { "data-titlebar": "overlay" }, 800],
    [
      "an overlay title bar in fullscreen",
      "0px",
      { "data-titlebar": "overlay", "data-fullscreen": "" },
      800,
    ],
    ["an overlay title bar on a wide window", "0px", { "data-titlebar": "overlay" }, 1280],
  ])("with %s the top safe inset is %s", async (_case, inset, marks, width) => {
    const page = await open({
      root: { ...DARK, ...marks },
      width,
      body: `<div style="padding-top: var(--safe-top)"></div>`,
    });
    expect(
      await page.evaluate(() => getComputedStyle(document.querySelector("div")!).paddingTop),
    ).toBe(inset);
  });
});

describe("motion", () => {
  const ANIMATED = `
    <div id="modal" class="animate-modal-in"></div>
    <div id="fade" class="animate-fade-up"></div>
    <div id="wave" class="animate-typing-wave"></div>
    <span id="shimmer" class="typing-shimmer">typing</span>
    <svg><g id="peek" class="mascot-peek"></g><g id="blink" class="mascot-blink"></g></svg>
    <span data-ripple-layer><span id="disc" data-ripple-disc></span></span>`;

  async function animations(page: Page) {
    return page.evaluate(() =>
      Object.fromEntries(
        ["modal", "fade", "wave", "shimmer", "peek", "blink", "disc"].map((id) => [
          id,
          getComputedStyle(document.getElementById(id)!).animationName,
        ]),
      ),
    );
  }

  it("runs the animations normally", async () => {
    const page = await open({ root: DARK, body: ANIMATED });
    expect(await animations(page)).toEqual({
      modal: "modal-in",
      fade: "fade-up",
      wave: "typing-wave",
      shimmer: "typing-shimmer",
      peek: "mascot-peek",
      blink: "mascot-blink",
      disc: "ripple-grow",
    });
  });

  it("holds every animation still under the reduced-motion preference", async () => {
    const page = await open({ root: DARK, body: ANIMATED, reducedMotion: true });
    const names = await animations(page);
    expect(Object.values(names).every((name) => name === "none")).toBe(true);
    const still = await page.evaluate(() => ({
      waveOpacity: getComputedStyle(document.getElementById("wave")!).opacity,
      shimmerFill: getComputedStyle(document.getElementById("shimmer")!).webkitTextFillColor,
      shimmerColour: getComputedStyle(document.getElementById("shimmer")!).color,
    }));
    expect(still.waveOpacity).toBe("0.8");
    expect(still.shimmerFill).toBe(still.shimmerColour);
  });
});

describe("global rules", () => {
  it("gives single-choice selects the chevron, and leaves opted-out and multiple ones native", async () => {
    const page = await open({
      root: LIGHT,
      body: `<select id="a"><option>x</option></select>
        <select id="b" class="select-native"><option>x</option></select>
        <select id="c" multiple><option>x</option></select>`,
    });
    const looks = await page.evaluate(() =>
      ["a", "b", "c"].map((id) => {
        const s = getComputedStyle(document.getElementById(id)!);
        return [s.backgroundImage.startsWith('url("data:image/svg+xml'), s.paddingRight];
      }),
    );
    expect(looks[0]).toEqual([true, "32px"]);
    expect(looks[1]![0]).toBe(false);
    expect(looks[2]![0]).toBe(false);
  });

  it("lays bordered cards flat on a dialog ground, but not dashed, toned or nested ones", async () => {
    const page = await open({
      root: LIGHT,
      body: `<div class="dialog-ground">
          <div id="card" class="rounded-xl border"><div id="nested" class="rounded-xl border"></div></div>
          <div id="dashed" class="rounded-xl border border-dashed"></div>
          <div id="toned" class="rounded-xl border border-bad/30"></div>
        </div>`,
    });
    const flat = await page.evaluate(() =>
      Object.fromEntries(
        ["card", "nested", "dashed", "toned"].map((id) => {
          const s = getComputedStyle(document.getElementById(id)!);
          return [
            id,
            s.borderTopColor === "rgba(0, 0, 0, 0)" && s.backgroundColor === "rgb(255, 255, 255)",
          ];
        }),
      ),
    );
    expect(flat).toEqual({ card: true, nested: false, dashed: false, toned: false });
  });

  it("collapses a diagram's source unless the diagram is being edited", async () => {
    const page = await open({
      root: LIGHT,
      body: `<div class="doc-prose">
          <div class="doc-mermaid-view" id="v1"></div><pre id="s1"><code>flowchart LR</code></pre>
          <div class="doc-mermaid-view is-editing" id="v2"></div><pre id="s2"><code>flowchart LR</code></pre>
        </div>`,
    });
    const heights = await page.evaluate(() =>
      ["s1", "s2"].map((id) => document.getElementById(id)!.getBoundingClientRect().height),
    );
    expect(heights[0]).toBe(0);
    expect(heights[1]).toBeGreaterThan(10);
  });
});
