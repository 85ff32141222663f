import { describe, expect, it } from "vitest";
import {
  insertMention,
  mentionAtCaret,
  nameWords,
  rankMentions,
  type MentionCandidate,
} from "./mentionRules";

describe("mentionAtCaret", () => {
  it.each([
    ["@", 1, { start: 0, query: "" }],
    ["hi @at", 6, { start: 3, query: "at" }],
    ["a@b", 3, null],
    ["(@b", 3, { start: 1, query: "b" }],
    ["“@bru", 5, { start: 1, query: "bru" }],
    ["x @ab-c_d", 9, { start: 2, query: "ab-c_d" }],
    ["hi @at las", 10, null],
    ["hi @atlas", 5, { start: 3, query: "a" }],
    ["no mention", 10, null],
  ])("%j at %i", (text, caret, expected) => {
    expect(mentionAtCaret(text, caret)).toEqual(expected);
  });
});

describe("rankMentions", () => {
  const person = (handle: string, name: string): MentionCandidate<string> => ({
    handle,
    words: [...nameWords(name), handle],
    group: 0,
    label: name.toLowerCase(),
    value: handle,
  });
  const set = (handle: string, name: string): MentionCandidate<string> => ({
    handle,
    words: nameWords(name),
    group: 1,
    label: name.toLowerCase(),
    value: handle,
  });
  const here: MentionCandidate<string> = {
    handle: "here",
    words: ["everyone"],
    group: 2,
    label: "here",
    value: "here",
  };
  const all = [
    here,
    set("reviewers", "Code reviewers"),
    person("ana", "Ana Herbst"),
    person("bruno", "Bruno Diaz"),
  ];

  it.each([
    ["", ["ana", "bruno", "reviewers", "here"]],
    ["her", ["here", "ana"]],
    ["bruno", ["bruno"]],
    ["rev", ["reviewers"]],
    ["ev", ["here", "reviewers"]],
    ["zzz", []],
  ])("%j", (query, expected) => {
    expect(rankMentions(all, query).map((c) => c.value)).toEqual(expected);
  });

  it("keeps the first 20", () => {
    const many = Array.from({ length: 30 }, (_, i) =>
      person(`p${String(i).padStart(2, "0")}`, `P ${i}`),
    );
    expect(rankMentions(many, "")).toHaveLength(20);
  });
});

describe("insertMention", () => {
  it.each([
    ["hi @at", 6, "atlas", "hi @atlas ", 10],
    ["hi @at x", 6, "atlas", "hi @atlas x", 10],
    ["@b", 2, "bruno", "@bruno ", 7],
    ["(@b)", 3, "bruno", "(@bruno )", 8],
  ])("%j at %i with %s", (text, caret, handle, expected, expectedCaret) => {
    const mention = mentionAtCaret(text, caret)!;
    expect(insertMention(text, mention, caret, handle)).toEqual({
      text: expected,
      caret: expectedCaret,
    });
  });
});
