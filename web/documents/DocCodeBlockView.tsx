// Code blocks in the editor: plain code, or for "mermaid" the diagram drawn
// above its code, the code folded away unless the caret is inside the block.

import { NodeViewContent, NodeViewWrapper, type ReactNodeViewProps } from "@tiptap/react";
import type { KeyboardEvent } from "react";
import { MermaidView } from "../conversations/MermaidView";
import { cx } from "../ui/styleClasses";

export function DocCodeBlockView({ node, editor, getPos, selectionInside }: ReactNodeViewProps) {
  const language = typeof node.attrs.language === "string" ? node.attrs.language : "";
  const codeClass = language ? `language-${language}` : undefined;
  if (language !== "mermaid") {
    return (
      <NodeViewWrapper as="div">
        <pre>
          <NodeViewContent<"code"> as="code" className={codeClass} />
        </pre>
      </NodeViewWrapper>
    );
  }
  const editable = editor.isEditable;
  const editing = editable && selectionInside === true;
  const openCode = () => {
    const pos = getPos();
    if (typeof pos !== "number") return;
    editor
      .chain()
      .focus()
      .setTextSelection(pos + 1 + node.content.size)
      .run();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    openCode();
  };
  const diagram = <MermaidView code={node.textContent} />;
  return (
    <NodeViewWrapper as="div" data-diagram-block="">
      {editable && !editing ? (
        <div
          role="button"
          tabIndex={0}
          aria-label="Edit diagram"
          contentEditable={false}
          className="doc-mermaid-view"
          onClick={openCode}
          onKeyDown={onKeyDown}
        >
          <span className="doc-mermaid-hint">Edit diagram</span>
          {diagram}
        </div>
      ) : (
        <div contentEditable={false} className={cx("doc-mermaid-view", editing && "is-editing")}>
          {diagram}
        </div>
      )}
      <pre className="doc-mermaid-source" hidden={!editing}>
        <NodeViewContent<"code"> as="code" className={codeClass} />
      </pre>
    </NodeViewWrapper>
  );
}
