import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { buildSenderSample, shellQuote } from "./senderSample";

// Runs the sample under sh with curl replaced by a function that prints its
// arguments NUL-separated, so nothing is sent and every word can be read.
function wordsOf(sample: string, secret: string): string[] {
  const script = `curl() { printf '%s\\0' "$@"; }\n${sample}\n`;
  const out = execFileSync("sh", ["-c", script], {
    env: { PATH: process.env.PATH ?? "/usr/bin:/bin", OVELA_HOOK_SECRET: secret },
    encoding: "utf8",
  });
  return out.split("\0").slice(0, -1);
}

const BODY = JSON.stringify(
  { event_id: "ci-run-123", text: "CI failed on `main`: test `auth` failed." },
  null,
  2,
);

describe("shellQuote", () => {
  it.each([
    ["plain", "'plain'"],
    ["it's", `'it'\\''s'`],
    ["", "''"],
  ])("%j: %s", (text, quoted) => {
    expect(shellQuote(text)).toBe(quoted);
  });
});

describe("buildSenderSample", () => {
  it("is the four lines of the sample", () => {
    expect(buildSenderSample("https://app.example/hooks/hk-1")).toBe(
      [
        "curl -X POST 'https://app.example/hooks/hk-1' \\",
        '  -H "Authorization: Bearer $OVELA_HOOK_SECRET" \\',
        "  -H 'Content-Type: application/json' \\",
        `  -d '${BODY}'`,
      ].join("\n"),
    );
  });

  it.each([
    "https://app.example/hooks/it's",
    "https://app.example/hooks/$(touch /tmp/ovela-sample-ran)",
    "https://app.example/hooks/`touch /tmp/ovela-sample-ran`",
    "https://app.example/hooks/a b\tc",
    "https://app.example/hooks/a\nb",
    "https://app.example/hooks/$HOME;echo ran",
  ])("keeps %j one word and runs nothing in it", (address) => {
    const secret = "whsec_k3y";
    const sample = buildSenderSample(address);
    expect(sample).not.toContain(secret);
    expect(wordsOf(sample, secret)).toEqual([
      "-X",
      "POST",
      address,
      "-H",
      `Authorization: Bearer ${secret}`,
      "-H",
      "Content-Type: application/json",
      "-d",
      BODY,
    ]);
  });
});
