// The code highlighter, loaded on first use: Prism's light build with the
// one-dark style, and each language's grammar once. A failed load is
// forgotten, so the next block tries again.

import type { ComponentType, CSSProperties } from "react";
import type { SyntaxHighlighterProps } from "react-syntax-highlighter";
import { logger } from "../core/logger";
import type { CodeLanguage } from "./markdownRules";

type Grammar = { default: unknown };

const GRAMMARS: Record<CodeLanguage, () => Promise<Grammar>> = {
  bash: () => import("react-syntax-highlighter/dist/esm/languages/prism/bash"),
  c: () => import("react-syntax-highlighter/dist/esm/languages/prism/c"),
  cpp: () => import("react-syntax-highlighter/dist/esm/languages/prism/cpp"),
  csharp: () => import("react-syntax-highlighter/dist/esm/languages/prism/csharp"),
  css: () => import("react-syntax-highlighter/dist/esm/languages/prism/css"),
  diff: () => import("react-syntax-highlighter/dist/esm/languages/prism/diff"),
  docker: () => import("react-syntax-highlighter/dist/esm/languages/prism/docker"),
  go: () => import("react-syntax-highlighter/dist/esm/languages/prism/go"),
  graphql: () => import("react-syntax-highlighter/dist/esm/languages/prism/graphql"),
  java: () => import("react-syntax-highlighter/dist/esm/languages/prism/java"),
  javascript: () => import("react-syntax-highlighter/dist/esm/languages/prism/javascript"),
  json: () => import("react-syntax-highlighter/dist/esm/languages/prism/json"),
  jsx: () => import("react-syntax-highlighter/dist/esm/languages/prism/jsx"),
  kotlin: () => import("react-syntax-highlighter/dist/esm/languages/prism/kotlin"),
  markdown: () => import("react-syntax-highlighter/dist/esm/languages/prism/markdown"),
  markup: () => import("react-syntax-highlighter/dist/esm/languages/prism/markup"),
  php: () => import("react-syntax-highlighter/dist/esm/languages/prism/php"),
  python: () => import("react-syntax-highlighter/dist/esm/languages/prism/python"),
  ruby: () => import("react-syntax-highlighter/dist/esm/languages/prism/ruby"),
  rust: () => import("react-syntax-highlighter/dist/esm/languages/prism/rust"),
  scss: () => import("react-syntax-highlighter/dist/esm/languages/prism/scss"),
  sql: () => import("react-syntax-highlighter/dist/esm/languages/prism/sql"),
  swift: () => import("react-syntax-highlighter/dist/esm/languages/prism/swift"),
  toml: () => import("react-syntax-highlighter/dist/esm/languages/prism/toml"),
  tsx: () => import("react-syntax-highlighter/dist/esm/languages/prism/tsx"),
  typescript: () => import("react-syntax-highlighter/dist/esm/languages/prism/typescript"),
  yaml: () => import("react-syntax-highlighter/dist/esm/languages/prism/yaml"),
};

type LightHighlighter = ComponentType<SyntaxHighlighterProps> & {
  registerLanguage: (name: string, grammar: unknown) => void;
};

export interface Highlighter {
  Light: LightHighlighter;
  style: Record<string, CSSProperties>;
}

let core: Promise<Highlighter> | null = null;
let loadedCore: Highlighter | null = null;
const grammars = new Map<CodeLanguage, Promise<Highlighter>>();
const ready = new Set<CodeLanguage>();

function loadCore(): Promise<Highlighter> {
  core ??= Promise.all([
    import("react-syntax-highlighter/dist/esm/prism-light"),
    import("react-syntax-highlighter/dist/esm/styles/prism/one-dark"),
  ]).then(
    ([light, style]) => {
      loadedCore = {
        Light: light.default as unknown as LightHighlighter,
        style: style.default as Record<string, CSSProperties>,
      };
      return loadedCore;
    },
    (error: unknown) => {
      core = null;
      throw error;
    },
  );
  return core;
}

/** The highlighter with the language's grammar, loading what is missing. */
export function loadHighlighter(language: CodeLanguage): Promise<Highlighter> {
  let pending = grammars.get(language);
  if (!pending) {
    pending = Promise.all([loadCore(), GRAMMARS[language]()]).then(
      ([highlighter, grammar]) => {
        highlighter.Light.registerLanguage(language, grammar.default);
        ready.add(language);
        return highlighter;
      },
      (error: unknown) => {
        grammars.delete(language);
        logger.warn("CodeBlock", `Failed to load highlighter for ${language}:`, error);
        throw error;
      },
    );
    grammars.set(language, pending);
  }
  return pending;
}

/** The highlighter when the language's grammar is already loaded, else null. */
export function loadedHighlighter(language: CodeLanguage): Highlighter | null {
  return ready.has(language) ? loadedCore : null;
}
