import { describe, expect, it } from "vitest";
import { entriesToStore, fingerprint, readSnapshotText, snapshotText } from "./cacheRules";

const at = (...indexes: number[]) => indexes.map((global_index) => ({ global_index }));
const seq = (from: number, to: number) =>
  at(...Array.from({ length: to - from + 1 }, (_, i) => from + i));

describe("entriesToStore", () => {
  it.each([
    { what: "700 entries keep the last 500", list: seq(1, 700), to: 700, kept: seq(201, 700) },
    { what: "entries above `to` are left out", list: seq(1, 8), to: 5, kept: seq(1, 5) },
    {
      what: "an index of exactly 10^12 is confirmed",
      list: at(1, 1e12),
      to: 1e12,
      kept: at(1, 1e12),
    },
    { what: "pending entries are left out", list: at(1, 2, 1e12 + 1), to: 2e12, kept: at(1, 2) },
    {
      what: "only pending entries leave nothing",
      list: at(1e12 + 1, 1e12 + 2),
      to: 2e12,
      kept: [],
    },
    {
      what: "the limit counts kept entries only",
      list: [...seq(1, 500), ...at(1e12 + 1)],
      to: 2e12,
      kept: seq(1, 500),
    },
  ])("$what", ({ list, to, kept }) => {
    expect(entriesToStore(list, to)).toEqual(kept);
  });
});

describe("fingerprint", () => {
  // Published 32-bit FNV-1a values (one byte per character for ASCII).
  it.each([
    ["", `0:${(2166136261).toString(36)}`],
    ["a", `1:${(0xe40c292c).toString(36)}`],
    ["foobar", `6:${(0xbf9cf968).toString(36)}`],
  ])("%j → %s", (text, expected) => {
    expect(fingerprint(text)).toBe(expected);
  });

  it("tells apart texts that differ in one code unit beyond Latin-1", () => {
    expect(fingerprint("ä€")).not.toBe(fingerprint("ä₭"));
  });
});

describe("snapshot texts", () => {
  it.each([
    {
      what: "its own version",
      text: snapshotText(1, 5, { a: 1 }),
      version: 1,
      read: { data: { a: 1 }, at: 5 },
    },
    { what: "another version", text: snapshotText(1, 5, { a: 1 }), version: 2, read: null },
    { what: "no JSON", text: "{", version: 1, read: null },
    { what: "no data", text: '{"v":1,"at":5}', version: 1, read: null },
    { what: "`at` not a number", text: '{"v":1,"at":"5","data":1}', version: 1, read: null },
    { what: "an array", text: "[1]", version: 1, read: null },
  ])("$what", ({ text, version, read }) => {
    expect(readSnapshotText(text!, version)).toEqual(read);
  });

  it.each([[undefined], [() => 1], [10n]])("data %s is not written", (data) => {
    expect(snapshotText(1, 5, data)).toBeNull();
  });
});
