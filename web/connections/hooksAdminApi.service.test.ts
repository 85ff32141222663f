import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { beforeEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { signInManaged } from "../agents/testing/managedSession";
import { engineRequest } from "../core/engineClient";
import { hooksAdminApi, HooksAdminError } from "./hooksAdminApi";
import { buildSenderSample } from "./senderSample";

const control = useLocalService();

beforeEach(() => signInManaged(control));

const run = promisify(execFile);

/** Runs the sample command with the real curl; answers what the route said. */
async function send(sample: string, secret: string): Promise<string> {
  const { stdout } = await run("sh", ["-c", `${sample} -s`], {
    env: { PATH: process.env.PATH ?? "/usr/bin:/bin", OVELA_HOOK_SECRET: secret },
  });
  return stdout;
}

async function roomTexts(space: string, room: string): Promise<string[]> {
  const res = await engineRequest(`/v1/spaces/${space}/rooms/${room}/messages?limit=200`);
  const body = (await res.json()) as { entries?: { payload: { parts?: { text?: string }[] } }[] };
  return (body.entries ?? []).flatMap((e) => (e.payload.parts ?? []).map((p) => p.text ?? ""));
}

describe("incoming webhook routes", () => {
  it("lists the seeded routes", async () => {
    const routes = await hooksAdminApi.list();
    expect(routes.map((r) => [r.name, r.format, r.has_secret, r.enabled])).toEqual([
      ["CI main", "ovela", true, true],
      ["Sentry alerts", "sentry", false, false],
    ]);
    const deliveries = await hooksAdminApi.deliveries(routes[0]!.id);
    expect(new Set(deliveries.map((d) => d.outcome))).toEqual(
      new Set(["posted", "duplicate", "rejected", "failed"]),
    );
  });

  it("a created route's sample posts once, then is a duplicate, and a wrong secret is rejected", async () => {
    const { route, secret } = await hooksAdminApi.create({
      name: "Nightly",
      format: "ovela",
      default_room: "engineering",
      allowed_rooms: ["engineering"],
      mentions: [],
      rate_per_hour: 60,
    });
    expect(secret).toBeTruthy();
    const sample = buildSenderSample(route.url);
    await send(sample, secret!);
    expect(await roomTexts("northwind", "engineering")).toContain(
      "CI failed on `main`: test `auth` failed.",
    );
    await send(sample, secret!);
    await send(sample, "not-the-secret");
    const outcomes = (await hooksAdminApi.deliveries(route.id)).map((d) => d.outcome);
    expect(outcomes).toEqual(["rejected", "duplicate", "posted"]);
  });

  it("refuses to turn on a route without a secret, with the backend's text", async () => {
    const sentry = (await hooksAdminApi.list()).find((r) => r.format === "sentry")!;
    const refused = await hooksAdminApi.update(sentry.id, { enabled: true }).catch((e) => e);
    expect(refused).toBeInstanceOf(HooksAdminError);
    expect(refused).toMatchObject({ status: 409 });
    expect((refused as Error).message).toBe(
      "Paste the signing secret before turning the webhook on",
    );
    const pasted = await hooksAdminApi.rotateSecret(sentry.id, "sentry-client-secret");
    expect(pasted.secret).toBeUndefined();
    expect(pasted.route.has_secret).toBe(true);
    expect((await hooksAdminApi.update(sentry.id, { enabled: true })).enabled).toBe(true);
  });

  it.each([
    [{ status: 404, body: { error: "No such webhook" } }, 404, "No such webhook"],
    [{ status: 500, body: { error: { code: "x" } } }, 500, "Request failed (500)"],
    [{ status: 502, text: "<html>bad gateway</html>" }, 502, "Request failed (502)"],
  ])("a failed answer %j raises HooksAdminError %i %j", async (answer, status, message) => {
    await control.script({
      origin: "app",
      method: "DELETE",
      path: "/api/hooks-admin/routes/*",
      ...answer,
    });
    const error = await hooksAdminApi.remove("hk a/b").catch((e) => e);
    expect(error).toBeInstanceOf(HooksAdminError);
    expect(error).toMatchObject({ status, message });
    const [sent] = await control.requests({ method: "DELETE" });
    expect(sent?.path).toBe("/api/hooks-admin/routes/hk%20a%2Fb");
  });

  it("a 204 answer yields nothing", async () => {
    const [first] = await hooksAdminApi.list();
    await expect(hooksAdminApi.remove(first!.id)).resolves.toBeUndefined();
    expect((await hooksAdminApi.list()).map((r) => r.name)).toEqual(["Sentry alerts"]);
  });
});
