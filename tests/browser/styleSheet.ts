import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { compile } from "@tailwindcss/node";

const ENTRY = fileURLToPath(new URL("../../web/ui/styles.css", import.meta.url));

/**
 * The page's style sheet compiled by the same Tailwind as the build, with
 * the given utility classes generated (the build finds them in the sources).
 */
export async function compiledStyleSheet(classes: string[]): Promise<string> {
  const compiler = await compile(readFileSync(ENTRY, "utf8"), {
    base: fileURLToPath(new URL("../../web/ui/", import.meta.url)),
    onDependency: () => {},
  });
  return compiler.build(classes);
}
