import { describe, expect, it } from "vitest";
import { canAddKey, filterKeyLabel, isAcceptableKeyLabel } from "./apiKeyRules";
import type { LlmKey } from "./managedRecords";
import { addRepo, canAddRepo, canSaveRepos, isRepoName, toggleRepo } from "./repoPickerRules";
import { routableRooms } from "./routableRooms";
import { spendTone } from "./spendRules";
import {
  isStepValid,
  pickCounter,
  reviewLines,
  submitLabel,
  togglePick,
  wizardStart,
  type WizardState,
} from "./wizardRules";

const CHECK = { login: "alice-nw", expires_ms: null, repos: ["a/b"] };
const state = (change: Partial<WizardState>): WizardState => ({
  step: 1,
  name: "Scout",
  budget: "10",
  access: "app",
  installationId: 7,
  token: "github_pat_abc",
  check: null,
  picks: [],
  ...change,
});

describe("wizardStart", () => {
  const one = [{ installation_id: 7, account_login: "northwind" }];
  it.each([
    [one, undefined, "app", 7],
    [one, "token", "token", 7],
    [[], "app", "token", 0],
    [[], undefined, "token", 0],
  ] as const)("%j with %j: %j on %j", (installations, via, access, id) => {
    const start = wizardStart(installations, via);
    expect([start.access, start.installationId, start.budget, start.step]).toEqual([
      access,
      id,
      "10",
      1,
    ]);
  });
});

describe("wizard steps", () => {
  it.each([
    [state({ name: "  " }), false, "Next: GitHub access"],
    [state({ budget: "0" }), false, "Next: GitHub access"],
    [state({ budget: "" }), false, "Next: GitHub access"],
    [state({ name: " Scout " }), true, "Next: GitHub access"],
    [state({ step: 2, access: "token" }), false, "Check the token first"],
    [state({ step: 2, access: "token", check: CHECK }), false, "Pick at least one repo"],
    [state({ step: 2, access: "token", check: CHECK, picks: ["a/b"] }), true, "Next: review"],
    [
      state({ step: 2, access: "token", check: CHECK, picks: ["a/b"], token: "x" }),
      false,
      "Next: review",
    ],
    [state({ step: 2, picks: [] }), false, "Next: review"],
    [state({ step: 2, picks: ["a/b"] }), true, "Next: review"],
    [state({ step: 2, picks: ["a/b"], installationId: 0 }), false, "Next: review"],
    [state({ step: 3, picks: ["a/b"] }), true, "Create agent"],
    [state({ step: 3, picks: ["a/b"], name: "" }), false, "Create agent"],
  ])("%#: valid %j, button %j", (s, valid, label) => {
    expect([isStepValid(s), submitLabel(s, false)]).toEqual([valid, label]);
  });

  it("reads the busy label while creating", () => {
    expect(submitLabel(state({ step: 3 }), true)).toBe("Creating…");
  });
});

describe("reviewLines", () => {
  it.each([
    [state({ picks: ["a/b", "a/c"] }), "northwind", "ovela app · northwind"],
    [state({ picks: ["a/b", "a/c"] }), null, "ovela app"],
    [state({ picks: ["a/b", "a/c"], access: "token", check: CHECK }), null, "Token · @alice-nw"],
  ])("%#: %j", (s, account, github) => {
    expect(reviewLines({ ...s, name: " Scout ", budget: "7.5" }, account)).toEqual([
      { label: "Name", value: "Scout" },
      { label: "GitHub", value: github },
      { label: "Repos", value: "a/b, a/c" },
      { label: "Budget", value: "$7.50 per task" },
    ]);
  });
});

describe("wizard picks", () => {
  const full = Array.from({ length: 25 }, (_, i) => `o/r${i}`);
  it.each([
    [[], "o/a", 25, ["o/a"]],
    [["o/b"], "o/a", null, ["o/b", "o/a"]],
    [["o/b", "o/a"], "o/b", null, ["o/a"]],
    // Exact names: another case is another repository.
    [["o/a"], "O/A", null, ["o/a", "O/A"]],
    [full, "o/x", 25, full],
  ])("%#", (picks, repo, max, result) => {
    expect(togglePick(picks, repo, max)).toEqual(result);
  });

  it.each([
    [25, 25, "25 of up to 25"],
    [3, null, "3 picked"],
  ])("%j of %j: %j", (n, max, text) => {
    expect(pickCounter(n, max)).toBe(text);
  });
});

describe("repository picker", () => {
  it.each([
    ["owner/repo", true],
    [" Owner/Repo.js ", true],
    ["a/b/c", false],
    [".owner/repo", false],
    ["owner/.repo", false],
    ["owner", false],
    ["owner/", false],
  ])("%j is a repository name: %j", (text, ok) => {
    expect(isRepoName(text)).toBe(ok);
  });

  const start = ["Owner/Repo", "o/b"];
  it.each([
    ["unchanged", start, false],
    [
      "removed and added again in other capitals",
      toggleRepo(toggleRepo(start, "Owner/Repo", 25), "owner/repo", 25),
      false,
    ],
    ["one removed", ["o/b"], true],
    ["none", [], false],
  ])("Save repos when %s: %j", (_, picks, ok) => {
    expect(canSaveRepos(picks, start, false)).toBe(ok);
  });

  const full = Array.from({ length: 25 }, (_, i) => `o/r${i}`);
  it.each([
    [["o/a"], "O/A", ["o/a"]],
    [["o/a"], " o/c ", ["o/a", "o/c"]],
    [full, "o/x", full],
    [["o/a"], "a/b/c", ["o/a"]],
  ])("%#: adding %j", (picks, text, result) => {
    expect(addRepo(picks, text, 25)).toEqual(result);
  });

  it("refuses a 26th repository by tick box and by the add row", () => {
    expect(toggleRepo(full, "o/x", 25)).toEqual(full);
    expect(canAddRepo(full, "o/x", 25)).toBe(false);
    expect(canAddRepo(full, "o/x", null)).toBe(true);
  });
});

describe("API key labels", () => {
  const keys: LlmKey[] = [
    { key_id: "team", key_hint: "abcd", base_url: "https://api.anthropic.com", set_ms: 1 },
    { key_id: "prod", key_hint: "efgh", base_url: "https://api.anthropic.com", set_ms: 2 },
  ];
  it.each([
    ["new-one", true, null, true],
    ["team", true, null, false],
    ["team", true, "team", true],
    ["team", true, "prod", false],
    ["", true, null, false],
    ["Team", true, null, false],
    ["anything", false, null, true],
  ])("%j (named %j, replacing %j): %j", (label, named, replacing, ok) => {
    expect(isAcceptableKeyLabel(label, keys, named, replacing)).toBe(ok);
  });

  it.each([
    ["Team A", "teama"],
    ["prod_1-x!", "prod_1-x"],
    ["x".repeat(70), "x".repeat(64)],
  ])("typed %j keeps %j", (typed, kept) => {
    expect(filterKeyLabel(typed)).toBe(kept);
  });

  const ten = Array.from({ length: 10 }, (_, i) => ({ ...keys[0]!, key_id: `k${i}` }));
  it.each([
    [ten.slice(0, 9), true, true],
    [ten, true, false],
    [[], false, true],
    [[keys[0]!], false, false],
  ])("%#: a key may be added: %j", (list, named, ok) => {
    expect(canAddKey(list, named as boolean)).toBe(ok);
  });
});

describe("spendTone", () => {
  it.each([
    [79, null],
    [80, "warn"],
    [85, "warn"],
    [99, "warn"],
    [100, "bad"],
  ])("%j%%: %j", (percent, tone) => {
    expect(spendTone(percent)).toBe(tone);
  });
});

describe("routableRooms", () => {
  it("leaves out skill and skill set rooms", () => {
    const rooms = [
      { room_id: "a", kind: null },
      { room_id: "b", kind: { type: "skill" } },
      { room_id: "c", kind: { type: "skill_set" } },
      { room_id: "d", kind: { type: "steps" } },
    ];
    expect(routableRooms(rooms).map((r) => r.room_id)).toEqual(["a", "d"]);
  });
});
