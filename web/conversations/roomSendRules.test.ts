import { describe, expect, it } from "vitest";
import { planRoomSend, type RoomSendInput } from "./roomSendRules";

const owner = { handle: "alice", id: "nw-alice" };
const base: RoomSendInput = {
  text: "",
  fileCount: 0,
  taskOwner: owner,
  autoMention: true,
  implicitTarget: null,
  implicit: true,
};

describe("planRoomSend: the task rule", () => {
  it.each<[string, Partial<RoomSendInput>, string]>([
    ["a text that names nobody", { text: "status?" }, "@alice status?"],
    ["the owner named by handle", { text: "@alice status?" }, "@alice status?"],
    ["the owner named by id", { text: "ask @nw-alice." }, "ask @nw-alice."],
    ["a longer handle is someone else", { text: "@alice2 status?" }, "@alice @alice2 status?"],
    ["the switch off", { text: "status?", autoMention: false }, "status?"],
    ["files with no text", { text: "  ", fileCount: 1 }, "@alice"],
    ["no task owner", { text: "status?", taskOwner: null }, "status?"],
    ["the text is trimmed", { text: "  hi  ", taskOwner: null }, "hi"],
  ])("%s", (_name, input, text) => {
    expect(planRoomSend({ ...base, ...input })?.text).toBe(text);
  });

  it("sends nothing for blanks alone", () => {
    expect(planRoomSend({ ...base, text: " \n\t " })).toBeNull();
  });
});

describe("planRoomSend: mentions", () => {
  it.each<[string, Partial<RoomSendInput>, string[]]>([
    [
      "names in the text win",
      { text: "@scout look", implicitTarget: "nw-atlas" },
      ["alice", "scout"],
    ],
    [
      "no names: the implicit target",
      { text: "look", taskOwner: null, implicitTarget: "nw-atlas" },
      ["nw-atlas"],
    ],
    [
      "the target switched off",
      { text: "look", taskOwner: null, implicitTarget: "nw-atlas", implicit: false },
      [],
    ],
    ["nobody at all", { text: "look", taskOwner: null }, []],
  ])("%s", (_name, input, mentions) => {
    expect(planRoomSend({ ...base, ...input })?.mentions).toEqual(mentions);
  });
});
