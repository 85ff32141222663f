// The Work step calls of the local service: who may verify, skip and start,
// the conflicts, and the updates they stream.

import { beforeEach, describe, expect, it } from "vitest";
import { useLocalService } from "./vitestHarness";

const control = useLocalService();
const RELEASE = "work-release-0-2";

async function post(email: string, path: string, body: unknown = {}) {
  const who = await control.signIn(email);
  const res = await fetch(`${control.origins.engine}/v1/spaces/northwind/rooms/${path}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

async function stepsOf(room: string) {
  const who = await control.signIn("alice@northwind.test");
  const res = await fetch(`${control.origins.engine}/v1/spaces/northwind/rooms/${room}`, {
    headers: { Authorization: `Bearer ${who.token}` },
  });
  const answer = (await res.json()) as { meta?: { kind?: Record<string, unknown> } };
  const kind = answer.meta?.kind ?? (answer as { kind?: Record<string, unknown> }).kind ?? {};
  return kind as { steps: { id: string; status: unknown }[]; queued?: boolean; status?: string };
}

/** Opens Bruno's space stream and collects its text. */
async function bruno() {
  const who = await control.signIn("bruno@northwind.test");
  const res = await fetch(`${control.origins.engine}/v1/spaces/northwind/stream`, {
    headers: { Authorization: `Bearer ${who.token}` },
  });
  const reader = res.body!.getReader();
  const decoder = new TextDecoder();
  let text = "";
  await control.waitForStreams(1, { agentId: who.agentId });
  return {
    async until(needle: string): Promise<string> {
      while (!text.includes(needle)) {
        const { value, done } = await reader.read();
        if (done) throw new Error(`stream ended before ${needle}`);
        text += decoder.decode(value, { stream: true });
      }
      return text;
    },
    cancel: () => reader.cancel(),
  };
}

beforeEach(() => control.reset());

describe("verifying a step", () => {
  it("lets the Work's default verifier approve the step under review, and streams it", async () => {
    const stream = await bruno();
    const done = await post("bruno@northwind.test", `${RELEASE}/steps/s2/verify`, {
      action: "approve",
    });
    expect(done.status).toBe(200);
    const text = await stream.until("event: work_update");
    expect(text).toMatch(/event: steps_update\ndata: \{[^\n]*"step_id":"s2"[^\n]*"verified"/);
    await stream.cancel();
    expect((await stepsOf(RELEASE)).steps.find((s) => s.id === "s2")?.status).toBe("verified");
  });

  it("records a send back with its trimmed feedback", async () => {
    const res = await post("bruno@northwind.test", `${RELEASE}/steps/s2/verify`, {
      action: { reject: { feedback: "  Run it on Debian too.  " } },
    });
    expect(res.status).toBe(200);
    expect((await stepsOf(RELEASE)).steps.find((s) => s.id === "s2")?.status).toEqual({
      needs_revision: { feedback: "Run it on Debian too." },
    });
  });

  it.each([
    ["the owner, who is not the step's reviewer", "alice@northwind.test", "s2", "approve", 403],
    ["a step that is not under review", "alice@northwind.test", "s3", "approve", 409],
    ["a verified step", "bruno@northwind.test", "s1", "approve", 409],
    ["a send back without feedback", "bruno@northwind.test", "s2", { reject: {} }, 400],
    ["an unknown step", "bruno@northwind.test", "s9", "approve", 404],
  ])("refuses %s", async (_name, email, step, action, status) => {
    const res = await post(email, `${RELEASE}/steps/${step}/verify`, { action });
    expect(res.status).toBe(status);
    expect((await stepsOf(RELEASE)).steps.map((s) => s.status)).toEqual([
      "verified",
      "awaiting_verification",
      "pending",
    ]);
  });
});

describe("skipping a step", () => {
  it("is the owner's, and streams the step", async () => {
    const stream = await bruno();
    expect((await post("bruno@northwind.test", `${RELEASE}/steps/s3/skip`)).status).toBe(403);
    expect((await post("alice@northwind.test", `${RELEASE}/steps/s3/skip`)).status).toBe(200);
    expect(await stream.until("event: work_update")).toMatch(/"step_id":"s3"[^\n]*"skipped"/);
    await stream.cancel();
    expect((await post("alice@northwind.test", `${RELEASE}/steps/s3/skip`)).status).toBe(409);
  });
});

describe("starting a queued Work", () => {
  it("starts once for an organisation admin, then answers 409", async () => {
    expect((await stepsOf("work-docs-refresh")).queued).toBe(true);
    expect((await post("chen@northwind.test", "work-docs-refresh/start")).status).toBe(403);
    const stream = await bruno();
    expect((await post("bruno@northwind.test", "work-docs-refresh/start")).status).toBe(200);
    expect(await stream.until("event: work_update")).toMatch(
      /"room_id":"work-docs-refresh"[^\n]*"queued":false/,
    );
    await stream.cancel();
    expect((await stepsOf("work-docs-refresh")).queued).toBe(false);
    expect((await post("alice@northwind.test", "work-docs-refresh/start")).status).toBe(409);
  });
});

describe("generated rooms", () => {
  it("are made by /__control/rooms/generate, in Northwind unless another space is named", async () => {
    const res = await fetch(`${control.origins.engine}/__control/rooms/generate`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ count: 5 }),
    });
    const { ids } = (await res.json()) as { ids: string[] };
    expect(ids).toHaveLength(5);
    expect(ids.every((id) => id.startsWith("gen-northwind-"))).toBe(true);
  });
});
