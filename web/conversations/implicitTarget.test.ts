import { describe, expect, it } from "vitest";
import type { Entry } from "../core/entry";
import {
  docVersionNumber,
  findImplicitTarget,
  roomImplicitTarget,
  withImplicitTarget,
} from "./implicitTarget";

const AGENTS: Record<string, string> = {
  "nw-atlas": "bot",
  "nw-scout": "bot",
  "nw-alice": "user",
  "nw-bruno": "user",
};
const lookup = (id: string) => (AGENTS[id] ? { agent_type: AGENTS[id] } : undefined);

let next = 1;
function said(sender: string, text: string, mentions: string[] = [], extra = {}): Entry {
  return {
    global_index: next++,
    sender,
    timestamp_ms: 0,
    payload: { type: "message", parts: text ? [{ kind: "text", text }] : [], mentions, ...extra },
  };
}
const joined = (who: string): Entry => ({
  global_index: next++,
  sender: "system",
  timestamp_ms: 0,
  payload: { type: "system", kind: "member_joined", agent_id: who },
});
const file = (sender: string): Entry => ({
  global_index: next++,
  sender,
  timestamp_ms: 0,
  payload: {
    type: "message",
    parts: [
      { kind: "file", file: { upload_id: "u", name: "a.png", mime_type: "image/png", size: 1 } },
    ],
  },
});

describe("findImplicitTarget", () => {
  it.each<[string, Entry[], string | null]>([
    ["my message naming one agent", [said("nw-alice", "@atlas go", ["nw-atlas"])], "nw-atlas"],
    ["my message naming a person", [said("nw-alice", "@bruno hi", ["nw-bruno"])], null],
    [
      "my message naming two agents",
      [said("nw-alice", "@atlas @scout", ["nw-atlas", "nw-scout"])],
      null,
    ],
    ["my message naming nobody", [said("nw-alice", "hello")], null],
    [
      "an agent wrote last",
      [said("nw-alice", "x", ["nw-scout"]), said("nw-atlas", "done")],
      "nw-atlas",
    ],
    ["a person wrote last", [said("nw-atlas", "done"), said("nw-bruno", "thanks")], null],
    ["an agent's file", [file("nw-scout")], "nw-scout"],
    ["system entries are passed over", [said("nw-atlas", "done"), joined("nw-bruno")], "nw-atlas"],
    [
      "document versions are passed over",
      [
        said("nw-atlas", "done"),
        said("nw-bruno", "v2", [], { metadata: { doc_version: { number: 2 } } }),
      ],
      "nw-atlas",
    ],
    [
      "blank entries are passed over",
      [said("nw-scout", "ok"), said("nw-bruno", "   ")],
      "nw-scout",
    ],
    ["nothing to judge by", [joined("nw-bruno")], null],
    ["an empty room", [], null],
  ])("%s", (_name, entries, target) => {
    expect(findImplicitTarget(entries, "nw-alice", lookup)).toBe(target);
  });

  it("never gives a target in a direct message", () => {
    const entries = [said("nw-atlas", "done")];
    expect(roomImplicitTarget("dm.nw-alice.nw-atlas", entries, "nw-alice", lookup)).toBeNull();
    expect(roomImplicitTarget("general", entries, "nw-alice", lookup)).toBe("nw-atlas");
  });
});

describe("withImplicitTarget", () => {
  it.each<[string[], string | null, string[]]>([
    [["nw-bruno"], "nw-atlas", ["nw-bruno"]],
    [[], "nw-atlas", ["nw-atlas"]],
    [[], null, []],
  ])("%j with %j gives %j", (mentions, target, out) => {
    expect(withImplicitTarget(mentions, target)).toEqual(out);
  });
});

describe("docVersionNumber", () => {
  it.each<[unknown, number | null]>([
    [{ doc_version: { number: 3 } }, 3],
    [{ doc_version: { number: "3" } }, null],
    [{ doc_version: null }, null],
    [null, null],
    [undefined, null],
  ])("metadata %j gives %j", (metadata, number) => {
    expect(
      docVersionNumber({
        payload: { type: "message", metadata: metadata as Record<string, unknown> },
      }),
    ).toBe(number);
  });
});
