import { describe, expect, it } from "vitest";
import {
  checkHookRouteForm,
  hookRouteChanges,
  hookRouteFormOf,
  newHookRouteForm,
  parseRate,
  type HookRouteFields,
  type HookRouteForm,
  type HookRouteValue,
} from "./hookRouteRules";

const RATE_PROBLEM = "Rate must be a whole number from 1 to 3600";

describe("parseRate", () => {
  it.each([
    ["", 60],
    ["0", null],
    ["1", 1],
    ["3600", 3600],
    ["3601", null],
    ["2.5", null],
    ["1e2", null],
    ["+5", null],
    [" 7 ", 7],
  ])("%j: %j", (text, rate) => {
    expect(parseRate(text)).toBe(rate);
  });
});

const form = (over: Partial<HookRouteForm> = {}): HookRouteForm => ({
  ...newHookRouteForm("r-general"),
  name: "CI main",
  ...over,
});

describe("checkHookRouteForm", () => {
  it.each([
    [{ name: "   " }, "Give the route a name"],
    [{ defaultRoom: "" }, "Pick a room"],
    [{ mentions: ["a", "b", "c", "d", "e", "f"] }, "Mention at most 5"],
    [{ rate: "0" }, RATE_PROBLEM],
    [{ rate: "2.5" }, RATE_PROBLEM],
  ])("refuses %j with %j", (over, problem) => {
    expect(checkHookRouteForm(form(over))).toEqual({ ok: false, problem });
  });

  it("an empty rate is 60 per hour and the name is trimmed", () => {
    const check = checkHookRouteForm(form({ name: "  CI main ", rate: " " }));
    expect(check).toEqual({
      ok: true,
      value: {
        name: "CI main",
        default_room: "r-general",
        allowed_rooms: ["r-general"],
        mentions: [],
        rate_per_hour: 60,
      },
    });
  });

  it("puts the default room first, drops it and duplicates from the extras", () => {
    const check = checkHookRouteForm(
      form({ extraRooms: ["r-ops", "r-general", "r-ops", "r-dev"], mentions: ["a", "a", "b"] }),
    );
    expect(check.ok && check.value.allowed_rooms).toEqual(["r-general", "r-ops", "r-dev"]);
    expect(check.ok && check.value.mentions).toEqual(["a", "b"]);
  });

  it.each(["github", "sentry", "stripe"] as const)("sends no extra rooms for %s", (format) => {
    const check = checkHookRouteForm(form({ extraRooms: ["r-ops"], format }));
    expect(check.ok && check.value.allowed_rooms).toEqual(["r-general"]);
  });
});

describe("hookRouteChanges", () => {
  const saved: HookRouteFields = {
    name: "CI main",
    format: "ovela",
    default_room: "r-general",
    allowed_rooms: ["r-general", "r-ops", "r-dev"],
    mentions: ["a1", "a2"],
    rate_per_hour: 60,
  };
  const edit = (over: Partial<HookRouteForm>) => {
    const check = checkHookRouteForm({ ...hookRouteFormOf(saved), ...over });
    if (!check.ok) throw new Error(check.problem);
    return hookRouteChanges(saved, check.value as HookRouteValue);
  };

  it.each<[string, Partial<HookRouteForm>, object]>([
    ["nothing edited", {}, {}],
    ["rename only", { name: "CI trunk" }, { name: "CI trunk" }],
    ["reordered mentions", { mentions: ["a2", "a1"] }, {}],
    ["reordered extra rooms", { extraRooms: ["r-dev", "r-ops"] }, {}],
    ["one mention removed", { mentions: ["a2"] }, { mentions: ["a2"] }],
    ["rate", { rate: "120" }, { rate_per_hour: 120 }],
    [
      // The same set of rooms, but the backend must hear the new default first.
      "default moved to an extra room",
      { defaultRoom: "r-ops", extraRooms: ["r-general", "r-dev"] },
      { default_room: "r-ops", allowed_rooms: ["r-ops", "r-general", "r-dev"] },
    ],
    [
      "default moved, old default not kept",
      { defaultRoom: "r-ops" },
      { default_room: "r-ops", allowed_rooms: ["r-ops", "r-dev"] },
    ],
    [
      "one extra room dropped",
      { extraRooms: ["r-dev"] },
      { allowed_rooms: ["r-general", "r-dev"] },
    ],
  ])("%s", (_, over, changes) => {
    expect(edit(over)).toEqual(changes);
  });

  it("extras picked, then the format switched to github: none sent", () => {
    const github: HookRouteFields = { ...saved, format: "github", allowed_rooms: ["r-general"] };
    const check = checkHookRouteForm({
      ...hookRouteFormOf(github),
      extraRooms: ["r-ops"],
    });
    expect(check.ok && hookRouteChanges(github, check.value)).toEqual({});
  });
});
