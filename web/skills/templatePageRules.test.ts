import { describe, expect, it } from "vitest";
import type { MarketplaceTemplate } from "./marketplaceRules";
import {
  appendUnseen,
  draftProblem,
  draftsOf,
  emptySkillDraft,
  formatTemplateDate,
  installsLabel,
  isCutPreview,
  readBrowseQuery,
  tagPath,
  templateBody,
  templateSkillLine,
  withQueryKey,
  type SkillDraft,
} from "./templatePageRules";

const skill = (name: string, body: string, more: Partial<SkillDraft> = {}): SkillDraft => ({
  ...emptySkillDraft(),
  name,
  body,
  ...more,
});

describe("draftProblem", () => {
  it.each([
    ["a blank name", "  ", [skill("a", "x")], "Give the skill set a name."],
    ["no skills", "Set", [], "Add at least one skill."],
    ["skill 1 without name and prompt", "Set", [skill(" ", "")], "Skill 1 needs a name."],
    [
      "skill 2 without prompt before skill 3 without name",
      "Set",
      [skill("a", "x"), skill("b", "  \n"), skill("", "y")],
      "Skill 2 has no prompt.",
    ],
    [
      "names equal after trimming and lower-casing",
      "Set",
      [skill(" Review ", "x"), skill("review", "y")],
      "Two skills have the same name.",
    ],
    ["a sound draft", "Set", [skill("a", "x"), skill("b", "y")], null],
  ])("%s", (_, name, skills, problem) => {
    expect(draftProblem(name, skills)).toBe(problem);
  });
});

describe("installsLabel", () => {
  it.each([
    [1, "en-US", "1 install"],
    [0, "en-US", "0 installs"],
    [1234, "en-US", "1,234 installs"],
    [1234, "de-DE", "1.234 installs"],
  ])("%i in %s", (n, locale, label) => {
    expect(installsLabel(n, locale)).toBe(label);
  });
});

describe("formatTemplateDate", () => {
  it.each([
    ["2026-03-05T10:00:00Z", "Mar 5, 2026"],
    ["not a date", ""],
    ["", ""],
    [null, ""],
  ])("%j", (text, shown) => {
    expect(formatTemplateDate(text, "en-US")).toBe(shown);
  });
});

describe("isCutPreview", () => {
  it.each([
    ["shorter than asked", "a".repeat(9), 10, false],
    ["exactly as long as asked", "a".repeat(10), 10, true],
    // Characters, not UTF-16 units: nine emoji are nine characters.
    ["astral characters counted once", "😀".repeat(9), 10, false],
    ["astral characters up to the length", "😀".repeat(10), 10, true],
  ])("%s", (_, text, requested, cut) => {
    expect(isCutPreview(text, requested)).toBe(cut);
  });
});

describe("templateBody", () => {
  it("trims names, keeps prompts as typed, and leaves out what was not given", () => {
    const body = templateBody({
      name: "  Reviewer ",
      description: " Reviews. ",
      category: "",
      tags: "Review, code, review, a, b, c, d, e, f, g, h, i, j",
      skills: [
        skill(" one ", "  # Prompt\n\n", { triggers: " review this \n\n check \n" }),
        skill("two", "x", { description: "  ", required: false }),
      ],
    });
    expect(body).toEqual({
      name: "Reviewer",
      description: "Reviews.",
      category: null,
      tags: ["review", "code", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"],
      content: {
        skills: [
          { name: "one", body: "  # Prompt\n\n", trigger_patterns: ["review this", "check"] },
          { name: "two", body: "x", required: false },
        ],
      },
    });
  });

  it("reads a template back into drafts, with one empty draft for a template without skills", () => {
    const content = {
      skills: [
        { name: "a", body: "x", trigger_patterns: ["p", "q"], required: false, description: "d" },
      ],
    };
    expect(draftsOf({ content })).toEqual([
      { name: "a", description: "d", body: "x", triggers: "p\nq", required: false },
    ]);
    expect(draftsOf({ content: { skills: [] } })).toEqual([emptySkillDraft()]);
  });
});

describe("templateSkillLine", () => {
  it.each([
    [{ name: "a", body: "" }, ""],
    [{ name: "a", body: "", description: "Reads diffs" }, "Reads diffs"],
    [
      { name: "a", body: "", description: "D", required: false, trigger_patterns: ["x", "y"] },
      "D · Suggested, not part of the mandate · Triggers: x, y",
    ],
  ])("%j", (s, line) => {
    expect(templateSkillLine(s)).toBe(line);
  });
});

describe("browse query", () => {
  it.each([
    ["", true, { category: null, tag: null, view: "browse" }],
    ["?category=ops&tag=on-call&tab=mine", true, { category: "ops", tag: "on-call", view: "mine" }],
    ["?tab=mine", false, { category: null, tag: null, view: "browse" }],
  ])("%s (organisation: %s)", (search, hasOrg, query) => {
    expect(readBrowseQuery(search, hasOrg)).toEqual(query);
  });

  it.each([
    ["", "tag", "a&b=c", "?tag=a%26b%3Dc"],
    ["?tag=x&category=ops", "tag", null, "?category=ops"],
    ["?tab=mine", "tab", null, ""],
  ])("%s with %s = %s", (search, key, value, result) => {
    expect(withQueryKey(search, key, value)).toBe(result);
  });

  it("links a tag through the query, never as raw text", () => {
    expect(tagPath("c++ & more")).toBe("/dashboard/marketplace?tag=c%2B%2B+%26+more");
  });
});

describe("appendUnseen", () => {
  const t = (id: string) => ({ id }) as MarketplaceTemplate;
  it("appends only templates not shown yet, each once", () => {
    const shown = [t("a"), t("b")];
    expect(appendUnseen(shown, [t("b"), t("c"), t("c"), t("d")]).map((x) => x.id)).toEqual([
      "a",
      "b",
      "c",
      "d",
    ]);
  });
});
