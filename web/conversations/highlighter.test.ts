import { describe, expect, it, vi } from "vitest";

const grammar = vi.hoisted(() => ({ fail: true }));
vi.mock("react-syntax-highlighter/dist/esm/languages/prism/go", async (original) => {
  if (grammar.fail) throw new Error("offline");
  return original();
});

import { loadedHighlighter, loadHighlighter } from "./highlighter";

describe("loadHighlighter", () => {
  it("logs a failed grammar load and tries again next time", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(loadHighlighter("go")).rejects.toThrow();
    expect(warn.mock.calls[0]?.[0]).toBe("[CodeBlock] Failed to load highlighter for go:");
    expect(loadedHighlighter("go")).toBeNull();
    grammar.fail = false;
    vi.resetModules();
    const highlighter = await loadHighlighter("go");
    expect(loadedHighlighter("go")).toBe(highlighter);
  });
});
