import { describe, expect, it } from "vitest";
import {
  notificationBody,
  shouldNotify,
  titleWithCount,
  type NotifyFacts,
} from "./notificationRules";

const base: NotifyFacts = {
  sender: "nw-bruno",
  myAgentId: "nw-alice",
  mentions: ["nw-alice"],
  system: false,
  watching: false,
  muted: false,
  blocked: false,
  roomsLoaded: true,
  replayed: false,
};

describe("shouldNotify", () => {
  it.each<[string, Partial<NotifyFacts>, boolean]>([
    ["a mention of me", {}, true],
    ["a mention of here", { mentions: ["here"] }, true],
    ["no mention", { mentions: ["nw-carla"] }, false],
    ["no mentions at all", { mentions: undefined }, false],
    ["a system entry", { system: true }, false],
    ["no agent id of mine", { myAgentId: null }, false],
    ["my own entry", { sender: "nw-alice" }, false],
    ["a room I am watching", { watching: true }, false],
    ["a muted room", { muted: true }, false],
    ["a blocked sender", { blocked: true }, false],
    ["before the room list loaded", { roomsLoaded: false }, false],
    ["a replayed entry", { replayed: true }, false],
  ])("%s", (_name, facts, expected) => {
    expect(shouldNotify({ ...base, ...facts })).toBe(expected);
  });
});

describe("notification texts", () => {
  it.each<[string | undefined, number, string]>([
    ["ops", 0, "Bruno in ops"],
    [undefined, 0, "Bruno"],
    ["ops", 2, "Bruno in ops (+2 more)"],
    [undefined, 1, "Bruno (+1 more)"],
  ])("in %s with %i more", (room, more, expected) => {
    expect(notificationBody("Bruno", room, more)).toBe(expected);
  });
});

describe("the title count", () => {
  it.each<[string, number, string]>([
    ["Ovela", 3, "(3) Ovela"],
    ["Ovela", 120, "(99+) Ovela"],
    ["(99+) Ovela", 0, "Ovela"],
    ["(4)   Ovela", 5, "(5) Ovela"],
    ["Ovela (2)", 0, "Ovela (2)"],
  ])("%s with %i", (title, count, expected) => {
    expect(titleWithCount(title, count)).toBe(expected);
  });
});
