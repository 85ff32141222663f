import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/appFetch", () => ({ appFetch: vi.fn() }));

import { appFetch } from "../core/appFetch";
import { WaApiError, waErrorFrom, waRequest } from "./waRequest";

const fetchMock = vi.mocked(appFetch);

afterEach(() => fetchMock.mockReset());

describe("waErrorFrom", () => {
  it.each([
    [{ error: "bad_token", message: "The token is wrong" }, "The token is wrong", "bad_token"],
    [{ message: "Only the message" }, "Only the message", undefined],
    [{ error: "not_allowed" }, "not_allowed", undefined],
    [{ error: "not_allowed", message: "  " }, "not_allowed", undefined],
    [{ error: 7, message: 9 }, "Request failed (422)", undefined],
    [null, "Request failed (422)", undefined],
    ["<html>", "Request failed (422)", undefined],
  ])("%j gives %j", (body, message, code) => {
    const error = waErrorFrom(422, body);
    expect(error).toBeInstanceOf(WaApiError);
    expect(error.message).toBe(message);
    expect(error.code).toBe(code);
    expect(error.status).toBe(422);
  });
});

describe("waRequest", () => {
  it("adds the JSON content type to the given headers and returns the body", async () => {
    fetchMock.mockResolvedValue(Response.json({ accounts: [] }));
    await expect(
      waRequest("/api/wa/accounts", { method: "POST", headers: { "X-Trace": "1" } }),
    ).resolves.toEqual({ accounts: [] });
    const init = fetchMock.mock.calls[0]![1]!;
    const headers = new Headers(init.headers);
    expect(headers.get("Content-Type")).toBe("application/json");
    expect(headers.get("X-Trace")).toBe("1");
    expect(init.method).toBe("POST");
  });

  it("yields nothing for a 204", async () => {
    fetchMock.mockResolvedValue(new Response(null, { status: 204 }));
    await expect(waRequest("/api/wa/accounts/1", { method: "DELETE" })).resolves.toBeUndefined();
  });

  it("raises the server's refusal, and a bare status when the body is not JSON", async () => {
    fetchMock.mockResolvedValueOnce(
      Response.json({ error: "conflict", message: "Already connected" }, { status: 409 }),
    );
    await expect(waRequest("/api/wa/accounts")).rejects.toMatchObject({
      status: 409,
      code: "conflict",
      message: "Already connected",
    });
    fetchMock.mockResolvedValueOnce(new Response("gateway down", { status: 502 }));
    await expect(waRequest("/api/wa/accounts")).rejects.toMatchObject({
      status: 502,
      message: "Request failed (502)",
    });
  });
});
