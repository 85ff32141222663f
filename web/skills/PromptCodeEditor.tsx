// The Monaco editor of a skill's prompt. Loaded lazily with its own chunk
// (the editor core, the Markdown grammar and the worker file).

import Editor from "@monaco-editor/react";
import "./monacoSetup";

export interface PromptCodeEditorProps {
  value: string;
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

export default function PromptCodeEditor({ value, dark, onChange }: PromptCodeEditorProps) {
  return (
    <Editor
      height="100%"
      language="markdown"
      theme={dark ? "vs-dark" : "light"}
      loading="Loading editor..."
      value={value}
      onChange={(text) => onChange(text ?? "")}
      options={OPTIONS}
    />
  );
}
