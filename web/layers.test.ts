import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// The folders import one way: core imports no other web folder, and the UI
// kit imports only core. Tests may put layers together; the modules may not.
const WEB = dirname(fileURLToPath(import.meta.url));

function sources(folder: string): string[] {
  const out: string[] = [];
  for (const entry of readdirSync(join(WEB, folder), { withFileTypes: true, recursive: true })) {
    if (!entry.isFile() || !/\.tsx?$/.test(entry.name) || /\.test\.tsx?$/.test(entry.name))
      continue;
    out.push(join(entry.parentPath, entry.name));
  }
  return out;
}

const IMPORT =
  /(?:^|\n)\s*(?:import|export)\b[^;]*?\bfrom\s*"([^"]+)"|\bimport\(\s*"([^"]+)"\s*\)/g;

/** The web folders a module imports from (its own included). */
function foldersOf(file: string): Set<string> {
  const folders = new Set<string>();
  for (const match of readFileSync(file, "utf8").matchAll(IMPORT)) {
    const spec = match[1] ?? match[2]!;
    if (!spec.startsWith(".")) continue;
    const target = relative(WEB, resolve(dirname(file), spec));
    folders.add(target.split(/[\\/]/)[0]!);
  }
  return folders;
}

describe("the import layers of the front end", () => {
  it.each([
    ["core", ["core"]],
    ["ui", ["core", "ui"]],
  ])("web/%s imports only from %j", (folder, allowed) => {
    const offending = sources(folder).flatMap((file) =>
      [...foldersOf(file)]
        .filter((f) => !allowed.includes(f))
        .map((f) => `${relative(WEB, file)} -> ${f}`),
    );
    expect(offending).toEqual([]);
  });
});
