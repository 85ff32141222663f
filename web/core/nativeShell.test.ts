// The page module against the host's real page script (src/shell/page_bridge.js),
// with native code standing behind the script message handler as answer texts
// of the form the host sends.

import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  bytesToBase64,
  emit,
  hasNativeShell,
  invoke,
  listen,
  NativeShellError,
  unlisten,
} from "./nativeShell";

interface Sent {
  cmd: string;
  args: Record<string, unknown>;
}

const SECRET = "run-secret";
const sent: Sent[] = [];
let answer: (call: Sent) => unknown = () => ({ ok: null });
let nextListener = 1;

const deliver = (handler: number, event: unknown) =>
  (
    globalThis as unknown as { __ovelaShellEvents: { deliver(id: number, e: unknown): void } }
  ).__ovelaShellEvents.deliver(handler, event);

const settle = () => new Promise((done) => setTimeout(done, 0));

beforeAll(() => {
  (globalThis as Record<string, unknown>).webkit = {
    messageHandlers: {
      ovelaShell: {
        postMessage: async (text: string) => {
          // The host refuses any call without the secret it gave the script.
          const { secret, ...call } = JSON.parse(text) as Sent & { secret?: unknown };
          if (secret !== SECRET) return JSON.stringify({ error: "no secret", kind: "not-allowed" });
          sent.push(call);
          return JSON.stringify(answer(call));
        },
      },
    },
  };
  const script = readFileSync(
    resolve(import.meta.dirname, "../../src/shell/page_bridge.js"),
    "utf8",
  );
  // The script is a function of the run's secret; the host calls it.
  ((0, eval)(script) as (secret: string) => void)(SECRET);
});

beforeEach(() => {
  sent.length = 0;
  answer = (call) =>
    call.cmd === "plugin:event|listen" ? { ok: nextListener++ } : { ok: { echo: call.args } };
});

describe("in the desktop shell", () => {
  it("knows it is there", () => {
    expect(hasNativeShell()).toBe(true);
  });

  it("sends the command and its JSON arguments and answers the result", async () => {
    const result = await invoke("plugin:app|version", { a: [1, "é"], b: null });
    expect(sent).toEqual([{ cmd: "plugin:app|version", args: { a: [1, "é"], b: null } }]);
    expect(result).toEqual({ echo: { a: [1, "é"], b: null } });
    await invoke("plugin:deep-link|get_current");
    expect(sent[1]).toEqual({ cmd: "plugin:deep-link|get_current", args: {} });
  });

  it.each([
    ["not-allowed", 'command "plugin:log|log" is not allowed', "not-allowed"],
    ["unsupported", 'command "plugin:tray|new" is not supported on this platform', "unsupported"],
    ["invalid", "invalid event name", "invalid"],
    ["failed", "the dialog was closed", "failed"],
    ["something-new", "text", "failed"],
  ])("an error of kind %j rejects with that kind and message", async (kind, message, expected) => {
    answer = () => ({ error: message, kind });
    const error = await invoke("plugin:log|log").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NativeShellError);
    expect(error).toMatchObject({ kind: expected, message, command: "plugin:log|log" });
  });

  it("refuses arguments that cannot be sent without reaching native code", async () => {
    const looped: Record<string, unknown> = {};
    looped.self = looped;
    await expect(invoke("plugin:app|name", looped)).rejects.toMatchObject({ kind: "invalid" });
    expect(sent).toEqual([]);
  });

  it("hands native events to the listener until it unlistens", async () => {
    const got: unknown[] = [];
    const stop = await listen<string[]>("deep-link://new-url", (e) => got.push(e));
    const [call] = sent;
    expect(call).toMatchObject({
      cmd: "plugin:event|listen",
      args: { event: "deep-link://new-url" },
    });
    const handler = call!.args.handler as number;
    const id = nextListener - 1;

    deliver(handler, { event: "deep-link://new-url", id, payload: ["ovela://room/r1"] });
    deliver(handler, "not an event");
    await settle();
    expect(got).toEqual([{ event: "deep-link://new-url", id, payload: ["ovela://room/r1"] }]);

    await stop();
    expect(sent.at(-1)).toEqual({
      cmd: "plugin:event|unlisten",
      args: { event: "deep-link://new-url", eventId: id },
    });
    deliver(handler, { event: "deep-link://new-url", id, payload: ["late"] });
    await settle();
    expect(got).toHaveLength(1);
  });

  it("leaves no callback behind when listening is refused", async () => {
    answer = () => ({ error: "invalid event name", kind: "invalid" });
    const got: unknown[] = [];
    await expect(listen("bad name", (e) => got.push(e))).rejects.toMatchObject({ kind: "invalid" });
    const handler = sent[0]!.args.handler as number;
    deliver(handler, { event: "bad name", id: 1, payload: null });
    await settle();
    expect(got).toEqual([]);
  });

  it("unlistens and emits through the event commands", async () => {
    await unlisten("room/new", 42);
    await emit("room/new", { room: "r1" });
    await emit("room/new");
    expect(sent).toEqual([
      { cmd: "plugin:event|unlisten", args: { event: "room/new", eventId: 42 } },
      { cmd: "plugin:event|emit", args: { event: "room/new", payload: { room: "r1" } } },
      { cmd: "plugin:event|emit", args: { event: "room/new", payload: null } },
    ]);
  });

  it("keeps its globals from being replaced by the page", () => {
    const g = globalThis as Record<string, unknown>;
    const before = g.__ovelaShell;
    expect(() => {
      g.__ovelaShell = {};
    }).toThrow(TypeError);
    expect(g.__ovelaShell).toBe(before);
  });
});

describe("bytesToBase64", () => {
  it.each([
    [[], ""],
    [[0], "AA=="],
    [[1, 2], "AQI="],
    [[1, 2, 3], "AQID"],
    [[0xfb, 0xff, 0xbf], "+/+/"],
  ])("%j → %j", (bytes, text) => {
    expect(bytesToBase64(new Uint8Array(bytes))).toBe(text);
  });

  it("encodes a payload larger than one chunk whole", () => {
    const bytes = new Uint8Array(200_001).map((_, i) => (i * 7919) & 0xff);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});
