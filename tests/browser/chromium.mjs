// Debian's Chromium for the browser tests and benchmarks: found on PATH (or
// named by OVELA_CHROMIUM), never a downloaded browser. Plain JavaScript so
// the benchmark scripts can use it as well as the TypeScript suites.

import { existsSync } from "node:fs";
import { delimiter, join } from "node:path";
import { chromium } from "playwright-core";

export function chromiumPath() {
  if (process.env.OVELA_CHROMIUM) return process.env.OVELA_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium is not on PATH (scripts/test installs Debian's chromium package)");
}

/** The flags every run passes; the sandbox is left on unless we run as root. */
export function chromiumArgs(extra = []) {
  const args = [
    ...extra,
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}

export function launchChromium(extra = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: chromiumArgs(extra),
  });
}
