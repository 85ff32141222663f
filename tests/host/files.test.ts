// The save dialog and the file writes that follow it, driven as a user
// would: the path typed into the dialog, then Return (or Escape).

import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import {
  answerDialog,
  answers,
  TestRun,
  typePathAndSave,
  xdotool,
  type Program,
  type Step,
} from "./harness";

const run = new TestRun();
afterEach(() => run.end());

const TITLE = "Save diagram";

// The bytes of a tiny PNG file, and a few more that no text encoding keeps.
const BYTES = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0xff, 0x80, 0x7f]);
const DATA = BYTES.toString("base64");

function startSaving(steps: Step[]): Program {
  const save: Step = { invoke: "plugin:dialog|save", args: { options: { title: TITLE } } };
  return run.launch("ovela-probe", [], { OVELA_PROBE_STEPS: JSON.stringify([save, ...steps]) });
}

describe("save dialog and file writes", () => {
  it("writes identical bytes to the picked file and refuses any other path", async () => {
    const picked = join(run.home.dir, "diagram.png");
    const other = join(run.home.dir, "other.png");
    const p = startSaving([
      { invoke: "plugin:fs|write_file", args: { path: picked, data: DATA } },
      { invoke: "plugin:fs|write_file", args: { path: other, data: DATA } },
      { invoke: "plugin:fs|open", args: { path: other, options: { write: true, create: true } } },
      { invoke: "plugin:fs|write_file", args: { path: picked, data: "not base64!" } },
      { invoke: "plugin:fs|open", args: { path: picked, options: { append: true } } },
      { invoke: "plugin:fs|write", args: { rid: 1, data: DATA } },
      { invoke: "plugin:resources|close", args: { rid: 1 } },
      { invoke: "plugin:fs|write", args: { rid: 1, data: DATA } },
    ]);
    await answerDialog(TITLE, () => typePathAndSave(picked));
    await p.probe("steps-done");
    const [saved, written, refused, refusedOpen, malformed, opened, appended, closed, afterClose] =
      answers(p);
    expect(saved!.ok).toBe(picked);
    expect(written).toMatchObject({ ok: null });
    for (const a of [refused, refusedOpen]) {
      expect(a!.kind).toBe("not-allowed");
      expect(a!.error).toContain("not allowed");
    }
    expect(existsSync(other)).toBe(false);
    expect(malformed!.kind).toBe("invalid");
    expect([opened!.ok, appended!.ok, closed!.ok]).toEqual([1, BYTES.length, null]);
    expect(afterClose!.kind).toBe("failed");
    expect(readFileSync(picked)).toEqual(Buffer.concat([BYTES, BYTES]));
  });

  it("answers a cancelled dialog with null and writes nothing", async () => {
    const path = join(run.home.dir, "diagram.png");
    const p = startSaving([{ invoke: "plugin:fs|write_file", args: { path, data: DATA } }]);
    await answerDialog(TITLE, () => {
      xdotool("key", "Escape");
    });
    await p.probe("steps-done");
    const [cancelled, write] = answers(p);
    expect(cancelled).toMatchObject({ ok: null });
    expect(write!.kind).toBe("not-allowed");
    expect(existsSync(path)).toBe(false);
  });
});
