// Screens inside the frame navigate through the tab-aware navigate function,
// so that a page in a background tab moves only its own tab. Only the tab
// machinery itself talks to the router's navigate directly.

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const WEB = join(import.meta.dirname, "..");
const FOLDERS = ["dashboard", "home"];
const TAB_MACHINERY = new Set([
  "dashboard/useAppNavigate.ts",
  "dashboard/useTabsBinding.ts",
  "dashboard/TabStrip.tsx",
]);

function sources(folder: string): string[] {
  return readdirSync(join(WEB, folder), { recursive: true, encoding: "utf8" })
    .filter((file) => /\.tsx?$/.test(file) && !/\.test\.tsx?$/.test(file))
    .map((file) => `${folder}/${file}`);
}

const ROUTER_NAVIGATE = /import\s*\{[^}]*\buseNavigate\b[^}]*\}\s*from\s*"react-router"/;

describe("navigation of the frame's screens", () => {
  it("goes through useAppNavigate everywhere but in the tab machinery", () => {
    const offenders = FOLDERS.flatMap(sources).filter(
      (file) =>
        !TAB_MACHINERY.has(file) && ROUTER_NAVIGATE.test(readFileSync(join(WEB, file), "utf8")),
    );
    expect(offenders).toEqual([]);
  });

  it("recognises the router's navigate among other imports", () => {
    expect(ROUTER_NAVIGATE.test('import { Link, useNavigate } from "react-router";')).toBe(true);
    expect(ROUTER_NAVIGATE.test('import { useAppNavigate } from "./useAppNavigate";')).toBe(false);
  });
});
