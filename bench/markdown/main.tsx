// The markdown benchmark's page: the same message texts mounted as our
// message bodies or as plain react-markdown with remark-gfm and the same
// Prism highlighter, then rendered again with the same props.

import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { MessageBody } from "../../web/conversations/MessageBody";
import { loadHighlighter, type Highlighter } from "../../web/conversations/highlighter";
import { CODE_LANGUAGES, codeLanguage } from "../../web/conversations/markdownRules";

let highlighter: Highlighter | null = null;

const baselineComponents: Components = {
  code: ({ className, children }) => {
    const match = /language-(\S+)/.exec(className ?? "");
    const language = match ? codeLanguage(match[1]!) : null;
    const code = String(children ?? "");
    if (!language || !highlighter) return <code className={className}>{code}</code>;
    return (
      <highlighter.Light language={language} style={highlighter.style} wrapLongLines>
        {code.replace(/\n$/, "")}
      </highlighter.Light>
    );
  },
};

function Baseline({ text }: { text: string }) {
  return (
    <div className="message-body">
      <Markdown remarkPlugins={[remarkGfm]} components={baselineComponents}>
        {text}
      </Markdown>
    </div>
  );
}

function List({ texts, impl }: { texts: string[]; impl: "ours" | "baseline" }) {
  return (
    <div>
      {texts.map((text, i) =>
        impl === "ours" ? (
          <MessageBody key={i} text={text} variant="desktop" />
        ) : (
          <Baseline key={i} text={text} />
        ),
      )}
    </div>
  );
}

let root: Root | null = null;

const bench = {
  async preload(): Promise<void> {
    const loaded = await Promise.all(CODE_LANGUAGES.map((l) => loadHighlighter(l)));
    highlighter = loaded[0]!;
  },
  /** Mounts the texts, then renders them again with the same props; answers both times in ms. */
  run(texts: string[], impl: "ours" | "baseline"): { mount: number; rerender: number } {
    root?.unmount();
    root = createRoot(document.getElementById("root")!);
    const t0 = performance.now();
    flushSync(() => root!.render(<List texts={texts} impl={impl} />));
    const t1 = performance.now();
    flushSync(() => root!.render(<List texts={texts} impl={impl} />));
    const t2 = performance.now();
    root.unmount();
    root = null;
    return { mount: t1 - t0, rerender: t2 - t1 };
  },
};

declare global {
  interface Window {
    markdownBench: typeof bench;
  }
}
window.markdownBench = bench;
document.body.dataset.ready = "1";
