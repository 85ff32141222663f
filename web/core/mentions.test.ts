import { describe, expect, it } from "vitest";
import { displayMentions, extractMentions, mentionDirectoryOf } from "./mentions";

describe("extractMentions", () => {
  it.each([
    ["thanks @atlas.", ["atlas"]],
    ["ping @team.bot, please", ["team.bot"]],
    ["(@x)", ["x"]],
    ["@atlas then @scout and @atlas again", ["atlas", "scout"]],
    ["@nw-scout: ready?", ["nw-scout"]],
    ["@a.b.c...", ["a.b.c"]],
    ["@one..two", ["one"]],
    ["no names here", []],
    ["@ alone", []],
  ])("%j gives %j", (text, names) => {
    expect(extractMentions(text)).toEqual(names);
  });
});

describe("displayMentions", () => {
  const directory = mentionDirectoryOf([
    { agent_id: "nw.helper", username: "helper" },
    { agent_id: "nw-scout", username: "scout" },
  ]);

  it.each([
    ["ask @nw.helper.", "ask @helper."],
    ["ask @nw-scout or @nw", "ask @scout or @nw"],
    ["@nw.helperx stays", "@nw.helperx stays"],
  ])("%j shows as %j", (text, shown) => {
    expect(displayMentions(text, directory)).toBe(shown);
  });
});
