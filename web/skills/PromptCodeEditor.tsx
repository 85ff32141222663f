// The Monaco editor of a skill's prompt. Loaded lazily with its own chunk
// (the editor core, the Markdown grammar and the worker file).

import Editor from "@monaco-editor/react";
import "./monacoSetup";

export interface PromptCodeEditorProps {
  /** The text the editor starts with; the host remounts it to replace the text. */
  initialText: string;
  dark: boolean;
  onChange: (text: string) => void;
}

const OPTIONS = {
  minimap: { enabled: false },
  fontSize: 13,
  lineHeight: 20,
  padding: { top: 16, bottom: 16 },
  wordWrap: "on",
  scrollBeyondLastLine: false,
  renderLineHighlight: "none",
  overviewRulerBorder: false,
  hideCursorInOverviewRuler: true,
  scrollbar: { verticalScrollbarSize: 8, horizontalScrollbarSize: 8 },
} as const;

/**
 * The editor owns its text while the member types: handing every keystroke
 * back as a controlled value would let a render that lags behind the typing
 * write an older text over the newer one and drop characters.
 */
export default function PromptCodeEditor({ initialText, dark, onChange }: PromptCodeEditorProps) {
  return (
    <Editor
      height="100%"
      language="markdown"
      theme={dark ? "vs-dark" : "light"}
      loading="Loading editor..."
      defaultValue={initialText}
      onChange={(text) => onChange(text ?? "")}
      options={OPTIONS}
    />
  );
}
