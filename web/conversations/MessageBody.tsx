// The one renderer of message text: GitHub-flavoured Markdown with code,
// diagrams, a front matter box, bold handles with their cards, links that
// open outside the app and, on request, a WhatsApp "wa" block. Raw HTML is
// never rendered (no HTML plugin, and the renderer's own address filter).

import { memo, type ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { useMentionDirectory } from "../core/DashboardProvider";
import { displayMentions, type MentionDirectory } from "../core/mentions";
import { cx } from "../ui/styleClasses";
import { HandleCard } from "./HandleCard";
import { MarkdownCode } from "./MarkdownCode";
import { parseFrontMatter, type FrontMatter } from "./markdownRules";
import { MessageLayoutContext, useMessageLayout, type MessageLayout } from "./MessageLayoutContext";
import { MessageLink } from "./MessageLink";
import { remarkMentions } from "./remarkMentions";
import { parseWaBlock, type WaParse } from "./waBlock";
import { WaBlockView } from "./WaBlockView";

const MEMO_LIMIT = 1000;

function remember<T>(cache: Map<string, T>, key: string, make: () => T): T {
  const hit = cache.get(key);
  if (hit !== undefined || cache.has(key)) return hit as T;
  const value = make();
  cache.set(key, value);
  if (cache.size > MEMO_LIMIT) cache.delete(cache.keys().next().value as string);
  return value;
}

const waParses = new Map<string, WaParse | null>();
const trees = new Map<string, ReactNode>();
const rewrites = new WeakMap<MentionDirectory, Map<string, string>>();
const frontMatters = new Map<string, FrontMatter | null>();

const waOf = (text: string) => remember(waParses, text, () => parseWaBlock(text));
const frontMatterOf = (text: string) => remember(frontMatters, text, () => parseFrontMatter(text));

function rewriteOf(text: string, directory: MentionDirectory): string {
  let cache = rewrites.get(directory);
  if (!cache) rewrites.set(directory, (cache = new Map()));
  return remember(cache, text, () => displayMentions(text, directory));
}

function onlyText(children: ReactNode): string | null {
  if (typeof children === "string") return children;
  if (Array.isArray(children) && children.length === 1 && typeof children[0] === "string")
    return children[0];
  return null;
}

const COMPONENTS: Components = {
  a: ({ href, children }) => <MessageLink href={href}>{children}</MessageLink>,
  img: ({ alt, src }) => (
    <span data-image-text="" className="text-ink-2">
      [image: {alt || (typeof src === "string" ? src : "")}]
    </span>
  ),
  code: ({ className, children }) => <MarkdownCode className={className}>{children}</MarkdownCode>,
  pre: ({ children }) => <>{children}</>,
  strong: ({ children }) => {
    const text = onlyText(children);
    if (text !== null && text.startsWith("@"))
      return <HandleCard handle={text.slice(1)}>{text}</HandleCard>;
    return <strong className="font-semibold">{children}</strong>;
  },
  table: ({ children }) => (
    <div data-table-scroll="" className="my-2 max-w-full overflow-x-auto">
      <table className="border-collapse text-sm">{children}</table>
    </div>
  ),
  th: ({ children, style }) => (
    <th style={style} className="border border-line bg-surface-2 px-2 py-1 text-left font-semibold">
      {children}
    </th>
  ),
  td: ({ children, style }) => (
    <td style={style} className="border border-line px-2 py-1 align-top">
      {children}
    </td>
  ),
  hr: () => <hr className="my-3 border-line" />,
};

const REMARK_PLUGINS = [remarkGfm, remarkMentions];

// The rendered tree of a text, parsed once: the same text in many rows (or
// the same row mounted again) reuses it.
const treeOf = (markdown: string): ReactNode =>
  remember(trees, markdown, () =>
    Markdown({ children: markdown, remarkPlugins: REMARK_PLUGINS, components: COMPONENTS }),
  );

function FrontMatterBox({ fields }: { fields: FrontMatter["fields"] }) {
  return (
    <dl
      data-front-matter=""
      className="mb-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-0.5 rounded-lg border border-line bg-surface-2 px-3 py-2 text-xs"
    >
      {fields.map(([key, value], i) => (
        <div key={i} className="contents">
          <dt className="font-mono text-ink-2">{key}</dt>
          <dd className="min-w-0 break-words text-ink">{value === "" ? "—" : value}</dd>
        </div>
      ))}
    </dl>
  );
}

export interface MessageBodyProps {
  text: string;
  variant?: MessageLayout;
  /** Parse and draw a "wa" block (WhatsApp rooms). */
  waChips?: boolean;
  className?: string;
}

export const MessageBody = memo(function MessageBody({
  text,
  variant,
  waChips = false,
  className,
}: MessageBodyProps) {
  const layout = useMessageLayout(variant);
  const directory = useMentionDirectory();
  const wa = waChips ? waOf(text) : null;
  const source = wa?.ok ? wa.body : text;
  const front = frontMatterOf(source);
  const markdown = rewriteOf(front ? front.body : source, directory);
  const rendered = treeOf(markdown);
  return (
    <MessageLayoutContext.Provider value={layout}>
      <div
        data-message-body={layout}
        className={cx(
          "message-body min-w-0 break-words",
          "[&_blockquote]:border-l-2 [&_blockquote]:border-line [&_blockquote]:pl-3 [&_blockquote]:text-ink-2",
          "[&_ol]:list-decimal [&_ol]:pl-5 [&_ul]:list-disc [&_ul]:pl-5 [&_li>input]:mr-1.5",
          "[&_h1]:text-lg [&_h1]:font-semibold [&_h2]:text-base [&_h2]:font-semibold [&_h3]:font-semibold",
          "[&>*+*]:mt-2 [&_li+li]:mt-0.5",
          layout === "phone" ? "text-[15px]" : "text-sm",
          className,
        )}
      >
        {front && <FrontMatterBox fields={front.fields} />}
        {rendered}
        {wa?.ok && <WaBlockView block={wa.block} />}
      </div>
    </MessageLayoutContext.Provider>
  );
});
