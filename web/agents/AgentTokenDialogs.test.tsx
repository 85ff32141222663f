import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { AgentTokenDialogs } from "./AgentTokenDialogs";
import { useAgentTokenActions } from "./useAgentTokenActions";

function Harness() {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const actions = useAgentTokenActions({ setError, setBusy });
  return (
    <div>
      <p data-testid="error">{error ?? ""}</p>
      <button
        type="button"
        onClick={() => actions.requestDelete({ agent_id: "nw-bot", name: "Bot" })}
      >
        ask delete
      </button>
      <button type="button" onClick={() => void actions.handleRevoke("nw-bot")}>
        revoke
      </button>
      <AgentTokenDialogs actions={actions} busy={busy} />
    </div>
  );
}

const fetchSpy = vi.fn(async () => new Response("{}", { status: 200 }));

beforeEach(() => {
  localStorage.setItem(SESSION_TOKEN_KEY, "st_test");
  vi.stubGlobal("fetch", fetchSpy);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  fetchSpy.mockClear();
  localStorage.clear();
});

describe("AgentTokenDialogs", () => {
  it.each(["NW-BOT", "nw-bot ", " nw-bot", "", "nw-bo"])(
    "keeps delete disabled for %j",
    (typed) => {
      render(<Harness />);
      fireEvent.click(screen.getByText("ask delete"));
      expect(screen.getByText("Delete Bot?")).toBeTruthy();
      fireEvent.change(screen.getByPlaceholderText("Type agent ID to confirm"), {
        target: { value: typed },
      });
      const confirm = screen.getByRole("button", { name: "Delete permanently" });
      expect((confirm as HTMLButtonElement).disabled).toBe(true);
    },
  );

  it("enables delete for the exact id", () => {
    render(<Harness />);
    fireEvent.click(screen.getByText("ask delete"));
    fireEvent.change(screen.getByPlaceholderText("Type agent ID to confirm"), {
      target: { value: "nw-bot" },
    });
    const confirm = screen.getByRole("button", { name: "Delete permanently" });
    expect((confirm as HTMLButtonElement).disabled).toBe(false);
  });

  it("a declined revoke sends nothing", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    render(<Harness />);
    fireEvent.click(screen.getByText("revoke"));
    await Promise.resolve();
    expect(confirm).toHaveBeenCalledWith("Revoke nw-bot? Its token stops working immediately.");
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it("a revoke without a session says so and sends nothing", async () => {
    localStorage.clear();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<Harness />);
    fireEvent.click(screen.getByText("revoke"));
    expect(await screen.findByText("Session expired. Please log in again.")).toBeTruthy();
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
