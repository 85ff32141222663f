import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, describe, expect, it } from "vitest";

// The boot page's inline script, run as the page runs it: before anything
// paints, with whatever storage and preferences the browser has.
const html = readFileSync(join(import.meta.dirname, "../index.html"), "utf8");
const inline = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]!);

function boot(options: {
  prefersLight?: boolean;
  shell?: boolean;
  storage?: Record<string, string>;
}) {
  const root = document.documentElement;
  for (const name of ["data-theme", "data-product", "data-native-zoom"]) root.removeAttribute(name);
  localStorage.clear();
  for (const [k, v] of Object.entries(options.storage ?? {})) localStorage.setItem(k, v);
  window.matchMedia = ((query: string) => ({
    matches: query === "(prefers-color-scheme: light)" ? options.prefersLight === true : false,
  })) as unknown as typeof window.matchMedia;
  const win = window as unknown as { __ovelaShell?: object };
  if (options.shell) win.__ovelaShell = {};
  else delete win.__ovelaShell;
  new Function(inline[0]!)();
  return {
    theme: root.getAttribute("data-theme"),
    product: root.getAttribute("data-product"),
    nativeZoom: root.hasAttribute("data-native-zoom"),
  };
}

beforeEach(() => localStorage.clear());

describe("boot page", () => {
  it("has exactly one inline script, so the host's one inline hash covers it", () => {
    expect(inline).toHaveLength(1);
  });

  it.each([
    [{ ovela_theme: "light" }, false, "light"],
    [{ ovela_theme: "dark" }, true, "dark"],
    [{ ovela_theme: "blue" }, true, "light"],
    [{ ovela_theme: "blue" }, false, "dark"],
    [{}, true, "light"],
    [{}, false, "dark"],
  ])("stored %j with a light preference %s paints %s", (storage, prefersLight, theme) => {
    expect(boot({ storage, prefersLight }).theme).toBe(theme);
  });

  it.each([
    ['{"id":1,"product":"business"}', "business"],
    ['{"id":1,"product":"teams"}', null],
    ["{not json", null],
    ['"business"', null],
    ["null", null],
  ])("stored organisation %s gives the accent %s", (org, product) => {
    expect(boot({ storage: { ovela_org: org } }).product).toBe(product);
  });

  it("marks native zoom only inside the desktop shell", () => {
    expect(boot({ shell: true }).nativeZoom).toBe(true);
    expect(boot({ shell: false }).nativeZoom).toBe(false);
  });

  it("leaves the theme to the theme provider when storage throws, and still sets the rest", () => {
    const getItem = Storage.prototype.getItem;
    Storage.prototype.getItem = () => {
      throw new Error("denied");
    };
    try {
      expect(boot({ shell: true })).toEqual({ theme: null, product: null, nativeZoom: true });
    } finally {
      Storage.prototype.getItem = getItem;
    }
  });
});
