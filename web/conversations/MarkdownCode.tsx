// The code element of rendered Markdown: inline code, "mermaid" fences as
// diagrams, and every other fence as a highlighted block with a copy button.

import { useEffect, useRef, useState, type ReactNode } from "react";
import { logger } from "../core/logger";
import { copyToClipboard } from "../dashboard/copyToClipboard";
import { Icon } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { loadedHighlighter, loadHighlighter, type Highlighter } from "./highlighter";
import { codeLanguage, fenceLanguage, type CodeLanguage } from "./markdownRules";
import { useMessageLayout } from "./MessageLayoutContext";
import { MermaidView } from "./MermaidView";

export const COPIED_CODE_MS = 2000;

function textOf(children: ReactNode): string {
  if (typeof children === "string") return children;
  if (Array.isArray(children)) return children.map(textOf).join("");
  return children === null || children === undefined || typeof children === "boolean"
    ? ""
    : String(children);
}

function CopyCodeButton({ code }: { code: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    if (!(await copyToClipboard(code))) {
      logger.warn("CodeBlock", "Failed to copy:", "the clipboard refused");
      return;
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_CODE_MS);
  };
  return (
    <button
      type="button"
      onClick={() => void copy()}
      className="inline-flex h-6 items-center gap-1 rounded-md px-1.5 text-[11px] text-[#a1a1aa] outline-none hover:bg-white/10 hover:text-white focus-visible:ring-2 focus-visible:ring-white"
    >
      <Icon name={copied ? "check" : "copy"} size={12} />
      {copied ? "Copied" : "Copy code"}
    </button>
  );
}

function useHighlighter(language: CodeLanguage | null): Highlighter | null {
  const [loaded, setLoaded] = useState<Highlighter | null>(() =>
    language ? loadedHighlighter(language) : null,
  );
  useEffect(() => {
    if (!language) return;
    const now = loadedHighlighter(language);
    if (now) {
      setLoaded(now);
      return;
    }
    let current = true;
    loadHighlighter(language).then(
      (highlighter) => current && setLoaded(highlighter),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [language]);
  return language ? loaded : null;
}

const CODE_STYLE = {
  margin: 0,
  padding: "0.625rem 0.75rem",
  background: "transparent",
  fontSize: "12px",
  lineHeight: 1.6,
};

function CodeFence({ code, name }: { code: string; name: string | null }) {
  const language = name ? codeLanguage(name) : null;
  const highlighter = useHighlighter(language);
  return (
    <div
      data-code-block={language ?? "text"}
      className="my-2 overflow-hidden rounded-xl border border-line bg-(--code-bg) text-[#e4e4e7]"
    >
      <div className="flex items-center gap-2 border-b border-white/10 py-0.5 pr-1 pl-3">
        <span className="min-w-0 flex-1 truncate font-mono text-[11px] text-[#a1a1aa]">
          {name ?? ""}
        </span>
        <CopyCodeButton code={code} />
      </div>
      {highlighter && language ? (
        <highlighter.Light
          language={language}
          style={highlighter.style}
          customStyle={CODE_STYLE}
          codeTagProps={{ style: { fontFamily: "var(--font-mono)" } }}
          wrapLongLines
        >
          {code}
        </highlighter.Light>
      ) : (
        <pre className="px-3 py-2.5 font-mono text-[12px] leading-[1.6] break-words whitespace-pre-wrap">
          <code>{code}</code>
        </pre>
      )}
    </div>
  );
}

export interface MarkdownCodeProps {
  className?: string;
  children?: ReactNode;
}

/** Renders one `code` element of the Markdown tree. */
export function MarkdownCode({ className, children }: MarkdownCodeProps) {
  const layout = useMessageLayout();
  const raw = textOf(children);
  const name = fenceLanguage(className);
  if (name === null && !raw.includes("\n")) {
    return (
      <code
        className={cx(
          "rounded-md bg-surface-2 px-1 py-0.5 font-mono text-ink",
          layout === "phone" ? "text-[0.85em]" : "text-[0.9em]",
        )}
      >
        {raw}
      </code>
    );
  }
  const code = raw.replace(/\n$/, "");
  if (name?.toLowerCase() === "mermaid") {
    return <MermaidView code={code} />;
  }
  return <CodeFence code={code} name={name} />;
}
