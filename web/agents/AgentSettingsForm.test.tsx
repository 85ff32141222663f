import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SaveBar, SettingsBlock, AccessBlock, useAgentSettingsForm } from "./AgentSettingsForm";
import { managedApi } from "./managedApi";
import type { ManagedAgent, ManagedOverview } from "./managedRecords";
import { managedAgentRecord, overviewRecord } from "./testing/agentRecords";

const OVERVIEW = overviewRecord({
  llm_keys: [{ key_id: "team", key_hint: "Q7xA", base_url: "", set_ms: 0 }],
  models: {
    models: ["kimi-k3-1", "claude-sonnet-4-6", "claude-opus-4-6"],
    routing: { simple: "kimi-k3-1", complex: "claude-opus-4-6" },
  },
});

const QUILL = managedAgentRecord("nw-quill", {
  name: "Quill",
  max_run_cost_usd: 2,
  browser: false,
  model: "auto",
  llm_key_id: "team",
});

function Form({
  agent,
  overview,
  act,
}: {
  agent: ManagedAgent;
  overview: ManagedOverview;
  act: () => Promise<boolean>;
}) {
  const form = useAgentSettingsForm(agent, overview, agent.name, async (op) => {
    await op();
    return act();
  });
  return (
    <>
      <AccessBlock form={form} />
      <SettingsBlock form={form} />
      <SaveBar form={form} />
    </>
  );
}

function setUp(agent = QUILL) {
  const update = vi.spyOn(managedApi, "updateAgent").mockResolvedValue(undefined);
  const act = vi.fn(async () => true);
  render(<Form agent={agent} overview={OVERVIEW} act={act} />);
  return { update, act };
}

const budget = () => screen.getByLabelText("Budget per task (USD)");
const save = () => screen.getByRole("button", { name: "Save" });
const runsOn = () => screen.getByLabelText("Runs on") as HTMLSelectElement;

describe("the managed settings form", () => {
  it("shows no save bar until something changes, and a budget change sends the budget alone", async () => {
    const { update } = setUp();
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    fireEvent.change(budget(), { target: { value: "4" } });
    fireEvent.click(save());
    await vi.waitFor(() => expect(update).toHaveBeenCalledTimes(1));
    expect(update).toHaveBeenCalledWith("nw-quill", { max_run_cost_usd: 4 });
    await vi.waitFor(() => expect(screen.queryByRole("button", { name: "Save" })).toBeNull());
  });

  it("keeps Save disabled with a budget of 0", () => {
    setUp();
    fireEvent.change(budget(), { target: { value: "0" } });
    expect((save() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(budget(), { target: { value: "3" } });
    expect((save() as HTMLButtonElement).disabled).toBe(false);
  });

  it("moving from a key to the service's models on auto picks the preferred model, and back to auto on a key", () => {
    setUp();
    expect(screen.getByLabelText("Model")).toBeInstanceOf(HTMLInputElement);
    fireEvent.change(runsOn(), { target: { value: "" } });
    const preferred = screen.getByRole("button", { name: "Kimi K3.1" });
    expect(preferred.getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByText("Every task runs on Kimi K3.1.")).toBeTruthy();
    fireEvent.change(runsOn(), { target: { value: "team" } });
    const typed = screen.getByLabelText("Model") as HTMLInputElement;
    expect(typed.value).toBe("");
    expect(typed.placeholder).toBe("Default");
    // Back where it started: nothing to save.
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
  });

  it("refuses a model name that starts with a dash, and Save with it", () => {
    setUp();
    fireEvent.change(screen.getByLabelText("Model"), { target: { value: "-oops" } });
    expect(
      screen.getByText("A model name can't start with - or contain line breaks or tabs."),
    ).toBeTruthy();
    expect((save() as HTMLButtonElement).disabled).toBe(true);
  });

  it("a failed save leaves the form dirty", async () => {
    const update = vi.spyOn(managedApi, "updateAgent").mockResolvedValue(undefined);
    render(<Form agent={QUILL} overview={OVERVIEW} act={async () => false} />);
    fireEvent.click(screen.getByRole("switch", { name: "Other agents can wake it" }));
    fireEvent.click(save());
    await vi.waitFor(() =>
      expect(update).toHaveBeenCalledWith("nw-quill", {
        max_run_cost_usd: 2,
        allow_bot_triggers: true,
      }),
    );
    await vi.waitFor(() => expect(save().hasAttribute("disabled")).toBe(false));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
  });
});
