import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AutoAgentNotice } from "./AutoAgentBanner";
import type { AutoAgentOverview } from "./autoAgentRules";

const overview = (status: string, extra: Partial<AutoAgentOverview> & { error?: string } = {}) => ({
  auto_agent: { status, error: extra.error },
  can_manage: extra.can_manage ?? true,
});

const flush = () => act(async () => {});
const text = () => screen.queryByRole("status")?.textContent ?? null;

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function show(
  load: () => Promise<AutoAgentOverview | null>,
  email: string | null = "ana@example.com",
  space = "sp1",
) {
  const loader = vi.fn(load);
  const view = render(<AutoAgentNotice space={space} email={email} loadOverview={loader} />);
  return { loader, ...view };
}

describe("AutoAgentNotice", () => {
  it("asks to confirm the e-mail and sends the link again", async () => {
    const fetchMock = vi.fn(async () => Response.json({ ok: true }));
    vi.stubGlobal("fetch", fetchMock);
    show(async () => overview("needs_email_verification"));
    await flush();
    expect(text()).toContain(
      "Confirm your email to get this workspace's agent. We sent a link to ana@example.com. Send it again",
    );
    fireEvent.click(screen.getByRole("button", { name: "Send it again" }));
    expect(screen.getByRole("button", { name: "Sending…" })).toHaveProperty("disabled", true);
    await flush();
    expect(text()).toContain("Sent again, check your inbox.");
    const [address, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(address).toMatch(/\/api\/auth\/resend-verification$/);
    expect(JSON.parse(String(init.body))).toEqual({ email: "ana@example.com" });
  });

  it("adds the failure sentence when resending fails", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("", { status: 429 })),
    );
    show(async () => overview("needs_email_verification"));
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Send it again" }));
    await flush();
    expect(text()).toContain("Send it again Couldn't send it, try again in a minute.");
  });

  it("cannot resend without a known e-mail", async () => {
    show(async () => overview("needs_email_verification"), null);
    await flush();
    expect(text()).not.toContain("We sent a link");
    expect(screen.getByRole("button", { name: "Send it again" })).toHaveProperty("disabled", true);
  });

  it("tells an owner the agent is being set up, without a dismiss, polling for five minutes", async () => {
    vi.useFakeTimers();
    const { loader } = show(async () => overview("pending"));
    await flush();
    expect(text()).toBe("Setting up this workspace's agent. It joins #general in a minute or so.");
    expect(screen.queryByRole("button", { name: "Dismiss" })).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(loader).toHaveBeenCalledTimes(2);
    await act(() => vi.advanceTimersByTimeAsync(290_000));
    const afterLimit = loader.mock.calls.length;
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(loader).toHaveBeenCalledTimes(afterLimit);
    await act(() => vi.advanceTimersByTimeAsync(600_000 - 360_000));
    expect(loader).toHaveBeenCalledTimes(afterLimit + 1);
  });

  it("lets a member dismiss the waiting text for a day; a later failure still shows", async () => {
    let answer = overview("pending", { can_manage: false });
    const { loader } = show(async () => answer);
    await flush();
    expect(text()).toBe(
      "This workspace's agent isn't set up yet. It's made the next time an owner or admin opens ovela, then joins #general.Dismiss",
    );
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(text()).toBeNull();
    expect(JSON.parse(localStorage.getItem("ovela_auto_agent_banner_dismissed") ?? "")).toEqual({
      sp1: { key: "waiting", at_ms: expect.any(Number) },
    });
    answer = overview("failed", { error: "No seats left" });
    await act(async () => void window.dispatchEvent(new Event("focus")));
    expect(loader).toHaveBeenCalledTimes(2);
    expect(text()).toContain("Couldn't set up this workspace's agent. No seats left. Try again");
  });

  it("notes a retry that still failed for a minute", async () => {
    vi.useFakeTimers();
    show(async () => overview("failed", { error: "Sandbox quota reached!" }));
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await flush();
    expect(text()).toContain(
      "Sandbox quota reached! Tried again just now; the next try can start in about a minute.",
    );
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(screen.getByRole("button", { name: "Try again" })).toBeDefined();
  });

  it("shows nothing for a settled agent, and drops an answer for a former space", async () => {
    let finish: (value: AutoAgentOverview) => void = () => {};
    const slow = vi.fn(() => new Promise<AutoAgentOverview | null>((done) => (finish = done)));
    const view = render(<AutoAgentNotice space="sp1" email="a@b.c" loadOverview={slow} />);
    view.rerender(
      <AutoAgentNotice space="sp2" email="a@b.c" loadOverview={async () => overview("ready")} />,
    );
    await flush();
    finish(overview("failed", { error: "late" }));
    await flush();
    expect(text()).toBeNull();
  });
});
