// A document for members who may not edit it. Raw HTML is never rendered
// (no HTML plug-in; only the alignment tags are understood), images show
// only when uploaded to the document's room, and links open outside the app.

import { memo } from "react";
import Markdown, { defaultUrlTransform, type Components, type UrlTransform } from "react-markdown";
import remarkGfm from "remark-gfm";
import { MarkdownCode } from "../conversations/MarkdownCode";
import { ExternalLink } from "../core/externalLink";
import { classifyDocImageSrc } from "./docMarkdown";
import { DocImageText, DocUploadImage } from "./DocUploadImage";
import { remarkDocAlign } from "./remarkDocAlign";

const REMARK_PLUGINS = [remarkGfm, remarkDocAlign];

// Image sources are classified by the image part; every other address goes
// through the renderer's filter.
const urlTransform: UrlTransform = (url, key, node) =>
  key === "src" && node.tagName === "img" ? url : defaultUrlTransform(url);

const COMPONENTS: Components = {
  a: ({ href, children }) => <ExternalLink href={href ?? ""}>{children}</ExternalLink>,
  img: ({ src, alt }) => {
    const source = classifyDocImageSrc(src);
    if (source.kind === "upload")
      return (
        <DocUploadImage uploadId={source.uploadId} alt={alt ?? ""} width={source.width} openable />
      );
    if (source.kind === "text") return <DocImageText alt={alt ?? ""} />;
    return null;
  },
  code: ({ className, children }) => <MarkdownCode className={className}>{children}</MarkdownCode>,
  pre: ({ children }) => <>{children}</>,
  input: ({ type, checked, ...rest }) =>
    type === "checkbox" ? (
      <input type="checkbox" checked={checked === true} disabled readOnly />
    ) : (
      <input type={type} checked={checked} {...rest} />
    ),
};

export const DocReadOnlyView = memo(function DocReadOnlyView({ markdown }: { markdown: string }) {
  return (
    <div className="doc-prose" aria-label="Doc content">
      <Markdown remarkPlugins={REMARK_PLUGINS} components={COMPONENTS} urlTransform={urlTransform}>
        {markdown}
      </Markdown>
    </div>
  );
});
