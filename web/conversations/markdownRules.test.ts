import { describe, expect, it } from "vitest";
import { codeLanguage, linkLabel, linkRefusal, parseFrontMatter } from "./markdownRules";

describe("linkLabel", () => {
  const longPath = "/" + "segment/".repeat(10) + "end";
  it.each([
    ["short", "https://www.example.org/docs/", "example.org/docs"],
    ["root only", "https://example.org/", "example.org"],
    ["query adds a mark", "https://example.org/a?b=1", "example.org/a…"],
    ["fragment adds a mark", "https://example.org/a#top", "example.org/a…"],
    [
      "long path keeps both ends",
      `https://example.org${longPath}`,
      "example.org/segment/segment/s…egment/segment/end",
    ],
    [
      "long path with query",
      `https://example.org${longPath}?q=1`,
      "example.org/segment/segment/s…egment/segment/end…",
    ],
    ["long host", `https://${"h".repeat(36)}.org/some/path/that/is/long`, `${"h".repeat(36)}.org…`],
    ["very long host cut to 47", `https://${"h".repeat(60)}.org/`, `${"h".repeat(47)}…`],
    ["other scheme whole", "mailto:someone@example.org", "mailto:someone@example.org"],
    ["not an address", "not a url", "not a url"],
  ])("%s", (_, address, expected) => {
    const label = linkLabel(address);
    expect(label).toBe(expected);
  });

  it("fills at most the limit with host and path", () => {
    expect(linkLabel(`https://example.org${longPath}`)).toHaveLength(48);
  });
});

describe("linkRefusal", () => {
  it.each([
    ["https://x.org", null],
    ["http://x.org", null],
    ["javascript:alert(1)", "Blocked non-http(s) URL:"],
    ["mailto:a@b.org", "Blocked non-http(s) URL:"],
    ["", "Invalid URL:"],
    ["/relative", "Invalid URL:"],
  ])("%s", (address, expected) => {
    expect(linkRefusal(address)).toBe(expected);
  });
});

describe("parseFrontMatter", () => {
  it.each([
    [
      "quotes removed",
      "---\ntitle: \"Plan\"\nowner: 'ana'\n---\nBody",
      {
        fields: [
          ["title", "Plan"],
          ["owner", "ana"],
        ],
        body: "Body",
      },
    ],
    [
      "block marks empty, continuation joined",
      "---  \nnotes: |\n  first line\n  second\nkind: >-\n\nstate:\n---\n",
      {
        fields: [
          ["notes", "first line second"],
          ["kind", ""],
          ["state", ""],
        ],
        body: "",
      },
    ],
    ["a stray line means none", "---\ntitle: x\nnot a key line\n---\nBody", null],
    ["no fields means none", "---\n\n---\nBody", null],
    ["no closing line means none", "---\ntitle: x\nBody", null],
    ["not at the very start", "\n---\ntitle: x\n---", null],
    ["key rule", "---\n_a-1: v\n---\nb", { fields: [["_a-1", "v"]], body: "b" }],
  ])("%s", (_, text, expected) => {
    expect(parseFrontMatter(text)).toEqual(expected);
  });
});

describe("codeLanguage", () => {
  it.each([
    ["ts", "typescript"],
    ["TSX", "tsx"],
    ["sh", "bash"],
    ["zsh", "bash"],
    ["c++", "cpp"],
    ["cs", "csharp"],
    ["Dockerfile", "docker"],
    ["golang", "go"],
    ["svg", "markup"],
    ["cjs", "javascript"],
    ["kt", "kotlin"],
    ["md", "markdown"],
    ["py", "python"],
    ["rb", "ruby"],
    ["rs", "rust"],
    ["yml", "yaml"],
    ["toml", "toml"],
    ["brainfuck", null],
    ["mermaid", null],
  ])("%s", (name, expected) => {
    expect(codeLanguage(name)).toBe(expected);
  });
});
