import {
  act as flush,
  cleanup as cleanupAll,
  fireEvent,
  render,
  screen,
  waitFor,
} from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ToastProvider } from "../ui/ToastProvider";
import { GithubCard } from "./GithubCard";
import { managedApi } from "./managedApi";
import { clearManagedOverviewCache, loadManagedOverview } from "./managedOverviewStore";
import type { ManagedAgent, ManagedOverview } from "./managedRecords";
import { NewManagedAgentWizard } from "./NewManagedAgentWizard";
import { SpendCard } from "./SpendCard";

const INSTALLATION = { installation_id: 7, account_login: "northwind-labs" };

const quill: ManagedAgent = {
  agent_id: "mg-quill",
  name: "Quill",
  repos: ["northwind-labs/docs-site"],
  github_auth: "token",
  github_installation_id: null,
  github_token_login: "quill-nw",
  github_token_expires_ms: null,
  max_run_cost_usd: 5,
  allow_bot_triggers: false,
};

const overview = (change: Partial<ManagedOverview> = {}): ManagedOverview => ({
  can_manage: true,
  agents: [],
  runs: [],
  spend: { month_start_ms: 0, spent_usd: 0, budget_usd: null },
  installations: [INSTALLATION],
  github_configured: true,
  ...change,
});

const fakeAct = () =>
  vi.fn(async (operation: () => Promise<unknown>, _successText?: string) => {
    try {
      await operation();
      return true;
    } catch {
      return false;
    }
  });

const typeInto = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
const button = (name: string) => screen.getByRole("button", { name });
const submitText = () => document.querySelector("button[type='submit']")?.textContent;

function mountWizard(data: ManagedOverview, via?: "app" | "token") {
  render(<NewManagedAgentWizard data={data} act={fakeAct()} initialVia={via} onClose={() => {}} />);
  typeInto("Name", "Helper");
  fireEvent.click(button("Next: GitHub access"));
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  clearManagedOverviewCache();
});

describe("the wizard's access step", () => {
  it.each(["app", undefined] as const)(
    "without installations takes the token whatever the preset (%s)",
    (via) => {
      mountWizard(overview({ installations: [] }), via);
      expect(screen.getByRole("radio", { name: "ovela GitHub app" })).toHaveProperty(
        "disabled",
        true,
      );
      expect(screen.getByRole("radio", { name: "Access token" })).toHaveProperty("checked", true);
      expect(screen.getByText("Connect GitHub on the GitHub access tab first.")).toBeTruthy();
      expect(submitText()).toBe("Check the token first");
    },
  );

  it("forgets the check and the picks when the token changes", async () => {
    vi.spyOn(managedApi, "checkToken").mockResolvedValue({
      login: "alice-nw",
      expires_ms: null,
      repos: ["o/a", "o/b"],
    });
    mountWizard(overview(), "token");
    typeInto("Personal access token", "github_pat_abc");
    fireEvent.keyDown(screen.getByLabelText("Personal access token"), { key: "Enter" });
    fireEvent.click(await screen.findByRole("checkbox", { name: "o/a" }));
    expect(submitText()).toBe("Next: review");
    expect(screen.getByText("1 of up to 25")).toBeTruthy();

    typeInto("Personal access token", "github_pat_abcd");
    expect(screen.queryByText("@alice-nw")).toBeNull();
    expect(screen.queryByRole("checkbox")).toBeNull();
    expect(submitText()).toBe("Check the token first");
  });

  it("does not load the same installation's repositories again after going back", async () => {
    const repos = vi.spyOn(managedApi, "installationRepos").mockResolvedValue(["o/a"]);
    mountWizard(overview());
    fireEvent.click(await screen.findByRole("checkbox", { name: "o/a" }));
    fireEvent.click(button("Next: review"));
    expect(screen.getByText("Pushes only to its own branches")).toBeTruthy();
    fireEvent.click(button("Back"));
    expect(screen.getByRole("checkbox", { name: "o/a" })).toHaveProperty("checked", true);
    expect(repos).toHaveBeenCalledTimes(1);
  });

  it("loads them again when the last load failed", async () => {
    const repos = vi
      .spyOn(managedApi, "installationRepos")
      .mockRejectedValueOnce(new Error("GitHub is down"))
      .mockResolvedValue(["o/a"]);
    mountWizard(overview());
    await screen.findByText("GitHub is down");
    fireEvent.click(button("Back"));
    fireEvent.click(button("Next: GitHub access"));
    await screen.findByRole("checkbox", { name: "o/a" });
    expect(repos).toHaveBeenCalledTimes(2);
  });
});

describe("switching a token agent to the GitHub App", () => {
  const data = overview({ agents: [quill] });

  function mountSwitch() {
    vi.spyOn(managedApi, "updateAgent").mockResolvedValue();
    render(
      <ToastProvider>
        <GithubCard data={data} act={fakeAct()} />
      </ToastProvider>,
    );
    fireEvent.click(button("Switch to GitHub App"));
    fireEvent.click(screen.getAllByRole("button", { name: "Switch to GitHub App" }).at(-1)!);
  }

  it("ends the busy state at once when the reload failed", async () => {
    mountSwitch();
    expect(screen.getByRole("button", { name: "Switching…" })).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole("button", { name: "Switching…" })).toBeNull());
    expect(managedApi.updateAgent).toHaveBeenCalledWith("mg-quill", { github_installation_id: 7 });
  });

  it("waits at most two polling rounds for the overview to show the switch", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    // The reload answered, but still lists the agent on its token.
    vi.spyOn(managedApi, "overview").mockResolvedValue(data);
    await loadManagedOverview(true);
    mountSwitch();
    // The write and the reload settle; the wait begins.
    await flush(async () => {
      await vi.advanceTimersByTimeAsync(10);
    });
    await flush(async () => {
      await vi.advanceTimersByTimeAsync(28_990);
    });
    expect(screen.getByRole("button", { name: "Switching…" })).toHaveProperty("disabled", true);
    await flush(async () => {
      await vi.advanceTimersByTimeAsync(2_000);
    });
    expect(screen.queryByRole("button", { name: "Switching…" })).toBeNull();
  });
});

describe("the spend card", () => {
  const spend = (spent: number, budget: number | null, canManage = true) =>
    overview({
      can_manage: canManage,
      spend: { month_start_ms: 0, spent_usd: spent, budget_usd: budget },
    });

  it.each([
    [85, 100, "85", false],
    [100, 100, "100", true],
  ])("with %j of %j shows the meter at %s%%, used up: %j", (spent, budget, now, usedUp) => {
    render(<SpendCard data={spend(spent, budget)} act={fakeAct()} />);
    expect(
      screen.getByRole("meter", { name: "Monthly budget used" }).getAttribute("aria-valuenow"),
    ).toBe(now);
    expect(screen.queryByText(/The budget is used up/) !== null).toBe(usedUp);
  });

  it("removes the cap with No cap, and offers it only while a budget is set", async () => {
    const setBudget = vi.spyOn(managedApi, "setBudget").mockResolvedValue();
    const act = fakeAct();
    render(<SpendCard data={spend(10, 250)} act={act} />);
    fireEvent.click(button("Set budget"));
    expect(screen.getByLabelText("Monthly budget (USD)")).toHaveProperty("value", "250");
    fireEvent.click(button("No cap"));
    await waitFor(() => expect(screen.queryByLabelText("Monthly budget (USD)")).toBeNull());
    expect(setBudget).toHaveBeenCalledWith(null);
    expect(act.mock.calls[0]?.[1]).toBe("Monthly cap removed");
    cleanupAll();

    render(<SpendCard data={spend(10, null)} act={fakeAct()} />);
    expect(screen.getByText("spent this month, no monthly cap")).toBeTruthy();
    fireEvent.click(button("Set budget"));
    expect(screen.queryByRole("button", { name: "No cap" })).toBeNull();
    typeInto("Monthly budget (USD)", "0");
    expect(button("Save")).toHaveProperty("disabled", true);
  });

  it("is read-only for members", () => {
    render(<SpendCard data={spend(10, 250, false)} act={fakeAct()} />);
    expect(screen.queryByRole("button")).toBeNull();
  });
});
