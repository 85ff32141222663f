// The editor core entry has no type file of its own; it offers the same API
// as the package's main entry.
declare module "monaco-editor/esm/vs/editor/edcore.main" {
  export * from "monaco-editor";
}
