import { beforeEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { signInManaged } from "../agents/testing/managedSession";
import { handoffApi } from "./handoffApi";
import { isTakenOver } from "./handoffState";
import { WaApiError } from "./waRequest";

const control = useLocalService();

const errorOf = (promise: Promise<unknown>) =>
  promise.then(
    () => null,
    (e: unknown) => e,
  );

describe("handoffApi against the app backend", () => {
  beforeEach(() => signInManaged(control, "dana@harbor.test"));

  it("reads Maria's take-over by Dana, hands it back and takes it over again", async () => {
    const seeded = await handoffApi.get("wa-maria-lopez");
    expect(seeded).toMatchObject({ active: true, by: "hb-dana", returns_at: null });
    expect(isTakenOver(seeded)).toBe(true);
    const released = await handoffApi.release("wa-maria-lopez");
    expect(released).toMatchObject({ active: false, by: null, returns_at: null });
    expect((await handoffApi.get("wa-maria-lopez")).active).toBe(false);
    const before = Date.now();
    const taken = await handoffApi.take("wa-maria-lopez");
    expect(taken).toMatchObject({ active: true, by: "hb-dana" });
    expect(taken.returns_at! - taken.since!).toBe(4 * 3600_000);
    expect(taken.since!).toBeGreaterThanOrEqual(before - 1000);
    const [post] = await control.requests({ method: "POST", origin: "app" });
    expect(post?.path).toBe("/api/wa/rooms/wa-maria-lopez/handoff");
  });

  it("reads the seeded customers' states", async () => {
    expect((await handoffApi.get("wa-lena-fischer")).opted_out).toBe(true);
    const priya = await handoffApi.get("wa-priya-shah");
    expect(priya).toMatchObject({ active: true, by: "hb-alice" });
    expect(isTakenOver(priya)).toBe(true);
    expect(await handoffApi.get("wa-kwame-mensah")).toMatchObject({ active: false });
  });

  it("answers 404 for a room without hand-off", async () => {
    const error = await errorOf(handoffApi.get("harbor-general"));
    expect(error).toBeInstanceOf(WaApiError);
    expect(error).toMatchObject({ status: 404 });
  });
});

describe("handoffApi for a member outside the room", () => {
  beforeEach(() => signInManaged(control, "alice@northwind.test"));

  it("answers 404 for another space's room", async () => {
    const error = await errorOf(handoffApi.get("wa-maria-lopez"));
    expect(error).toMatchObject({ status: 404 });
  });
});
