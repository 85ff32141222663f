import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../core/apiError";
import { AuthProvider } from "../core/AuthProvider";
import { DashboardValuesProvider, type DashboardMandates } from "../core/DashboardProvider";
import { ToastProvider } from "../ui/ToastProvider";
import { signInAs } from "../dashboard/testing/adminHarness";

const api = vi.hoisted(() => ({
  getMandate: vi.fn(),
  detachSkillSet: vi.fn(),
  orderAgentSkillSets: vi.fn(),
  putMandatePolicy: vi.fn(),
  attachSkillSet: vi.fn(),
}));
vi.mock("./skillSetApi", async (original) => ({ ...(await original()), ...api }));
const { MandatePanel } = await import("./MandatePanel");

const ATLAS = { agent_id: "nw-atlas", name: "Atlas", agent_type: "bot" };
const SET = { set_id: "set-1", name: "Reviewer", revision: 4, position: 0, status: "draft" };
const MANDATE = {
  policy: { skills_policy: "mandate_first", enforce_mandate: false },
  sets: [{ set_id: "set-1", name: "Reviewer" }],
  skills: [],
  warnings: ["A skill of Reviewer was deleted (skill-x)."],
  generated_at_ms: Date.now(),
  hash: "",
};

function mount(mandates: Partial<DashboardMandates>, canManage: boolean, inline = false) {
  const refreshMandateSummary = vi.fn(async () => {});
  render(
    <MemoryRouter>
      <ToastProvider>
        <AuthProvider>
          <DashboardValuesProvider mandates={mandates} actions={{ refreshMandateSummary }}>
            <MandatePanel agent={ATLAS} canManage={canManage} onClose={() => {}} inline={inline} />
          </DashboardValuesProvider>
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
  return { refreshMandateSummary };
}

beforeEach(() => {
  signInAs("owner");
  api.getMandate.mockResolvedValue({ mandate: MANDATE, etag: "e1", notModified: false });
});

describe("MandatePanel", () => {
  it.each([
    [true, "No skill sets yet. Atlas follows no mandate; attach a set to give it one."],
    [false, "No skill sets yet. Atlas follows no mandate."],
  ])("tells a %s manager that the agent follows nothing", async (canManage, text) => {
    mount({ mandateSummaries: { "nw-atlas": [] } }, canManage, true);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("draws a set with its revision and status, the warnings and no hash", async () => {
    const { refreshMandateSummary } = mount(
      { mandateSummaries: { "nw-atlas": [SET] } },
      true,
      true,
    );
    expect(refreshMandateSummary).toHaveBeenCalledWith("nw-atlas");
    expect(await screen.findByText("Revision 4 · draft")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Reviewer" }).getAttribute("href")).toBe(
      "/dashboard/skill-sets/set-1",
    );
    expect(await screen.findByText("A skill of Reviewer was deleted (skill-x).")).toBeTruthy();
    expect(screen.getByText("No skills resolve into this mandate yet.")).toBeTruthy();
    expect(screen.getByText(/^Resolved just now ·/).textContent).toBe("Resolved just now · —");
  });

  it.each([
    [new ApiError(404, "Not found"), "This engine does not support mandates yet."],
    [new ApiError(500, "Engine down"), "Engine down"],
    [new Error(""), "Failed to load the mandate"],
  ])("shows a failed mandate as %s", async (error, text) => {
    api.getMandate.mockRejectedValue(error);
    mount({ mandateSummaries: { "nw-atlas": [SET] } }, true, true);
    expect(await screen.findByText(text)).toBeTruthy();
  });

  it("shows a failed detach in the band and keeps the set", async () => {
    api.detachSkillSet.mockRejectedValue(new Error(""));
    mount({ mandateSummaries: { "nw-atlas": [SET] } }, true, true);
    fireEvent.click(await screen.findByRole("button", { name: "Detach Reviewer" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Failed to detach");
    expect(
      within(screen.getByRole("region", { name: "Skill sets" })).getByText("Reviewer"),
    ).toBeTruthy();
  });

  it("shows a failed policy save in the error tone", async () => {
    api.putMandatePolicy.mockRejectedValue(new ApiError(403, ""));
    mount({ mandateSummaries: { "nw-atlas": [] } }, true, true);
    fireEvent.click(await screen.findByRole("radio", { name: /Mandate only/ }));
    fireEvent.click(screen.getByRole("button", { name: "Save policy" }));
    const policy = within(screen.getByRole("region", { name: "Policy" }));
    await waitFor(() =>
      expect(policy.getByRole("status").textContent).toBe("Failed to save policy"),
    );
    expect((screen.getByRole("radio", { name: /Mandate only/ }) as HTMLInputElement).checked).toBe(
      true,
    );
  });
});
