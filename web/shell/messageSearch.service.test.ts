import { describe, expect, it } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { searchMessages } from "./messageSearch";

const control = useLocalService();

describe("searchMessages", () => {
  it("posts the terms with limit 10 and reads the hits", async () => {
    await signedInEngine(control);
    const hits = await searchMessages("northwind", ["dark", "mode"]);
    const [sent] = await control.requests({ method: "POST", path: "/v1/spaces/northwind/search" });
    expect(sent!.body).toEqual({ terms: ["dark", "mode"], limit: 10 });
    expect(hits.length).toBeGreaterThan(0);
    expect(hits[0]).toMatchObject({
      room_id: expect.any(String),
      global_index: expect.any(Number),
      sender: expect.any(String),
      text: expect.stringMatching(/dark mode/i),
    });
  });

  it("gives no hits for a failing answer, after the error toast", async () => {
    const { onError } = await signedInEngine(control);
    await control.script({
      path: "/v1/spaces/northwind/search",
      status: 500,
      body: { error: { message: "Search is down" } },
    });
    expect(await searchMessages("northwind", ["dark"])).toEqual([]);
    expect(onError.mock.calls).toEqual([["Search is down"]]);
  });

  it("drops hits that do not read as one and takes a missing list as none", async () => {
    await signedInEngine(control);
    await control.script({
      path: "/v1/spaces/northwind/search",
      status: 200,
      body: { results: [{ room_id: "general", global_index: 3, text: "hi" }, { room_id: 4 }] },
    });
    expect(await searchMessages("northwind", ["hi"])).toEqual([
      {
        room_id: "general",
        global_index: 3,
        sender: "",
        text: "hi",
        sender_kind: undefined,
        sender_name: undefined,
      },
    ]);
    await control.script({ path: "/v1/spaces/northwind/search", status: 200, body: {} });
    expect(await searchMessages("northwind", ["hi"])).toEqual([]);
  });
});
