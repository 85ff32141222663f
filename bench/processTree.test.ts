import { spawn } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { endProcessTree, isRunning, processTree, removeRunHome } from "./processTree.mjs";

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

describe("ending a benchmark run", () => {
  it("ends the whole tree, grandchildren writing into the home included, before the home goes", async () => {
    const home = mkdtempSync(join(tmpdir(), "ovela-bench-test-"));
    // A parent whose child keeps writing into the home, as the web process
    // does with its shader cache.
    const parent = spawn(
      "sh",
      [
        "-c",
        'sh -c \'i=0; while :; do i=$((i+1)); mkdir -p "$1/cache/$i"; : > "$1/cache/$i/f"; done\' writer "$0" & wait',
        home,
      ],
      { stdio: "ignore" },
    );
    await sleep(200);
    const tree = processTree(parent.pid!);
    expect(tree.length).toBeGreaterThanOrEqual(2);
    expect(await endProcessTree(parent.pid!)).toEqual([]);
    expect(tree.filter(isRunning)).toEqual([]);
    expect(removeRunHome(home)).toBe(true);
    expect(existsSync(home)).toBe(false);
  });
});
