import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthProvider } from "../core/AuthProvider";
import { DashboardValuesProvider, type DashboardMandates } from "../core/DashboardProvider";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { signInAs } from "../dashboard/testing/adminHarness";
import { ToastProvider } from "../ui/ToastProvider";
import type { MarketplaceInstall } from "./marketplaceRules";

const installs = vi.hoisted(() => ({ list: [] as MarketplaceInstall[] }));
vi.mock("./useMarketplaceInstalls", () => ({
  useMarketplaceInstalls: () => ({ installs: installs.list, byRoom: new Map(), reload: vi.fn() }),
}));
const { default: SkillsLibrary } = await import("./SkillsLibrary");

const agent = (id: string, name: string, revoked = false): Agent => ({
  agent_id: id,
  name,
  username: null,
  agent_type: "bot",
  key_id: null,
  created_at: "",
  revoked_at: revoked ? "2026-01-01" : null,
  avatar: null,
});
const room = (id: string, name: string, kind: Record<string, unknown>): RoomListEntry => ({
  room_id: id,
  name,
  kind,
  muted: false,
  is_member: true,
  unread_count: 0,
  thread_unread_count: 0,
});
const SETS = [
  room("set-a", "Alpha", { type: "skill_set", status: "published", skills: [{ room_id: "k1" }] }),
  room("set-b", "Beta", { type: "skill_set", skills: [{ room_id: "k1" }, { room_id: "gone" }] }),
];
const SKILLS = [room("k1", "code-review", { type: "skill", status: "published" })];
const AGENTS = [agent("a1", "Atlas"), agent("a2", "Scout"), agent("a3", "Old", true)];
const SUMMARY = { set_id: "set-a", name: "Alpha", revision: 1, position: 0 };

function mount(mandates: Partial<DashboardMandates>, onDelete?: () => Promise<void>) {
  const loadMandateSummaries = vi.fn(async () => {});
  render(
    <MemoryRouter>
      <ToastProvider>
        <AuthProvider>
          <DashboardValuesProvider
            rooms={{ roomsByKind: { skill_set: SETS, skill: SKILLS } as never }}
            agents={{ agents: AGENTS }}
            actions={{ loadMandateSummaries }}
            mandates={mandates}
          >
            <SkillsLibrary onDelete={onDelete} />
          </DashboardValuesProvider>
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
  return { loadMandateSummaries };
}

beforeEach(() => {
  signInAs("owner");
  installs.list = [];
});

describe("SkillsLibrary", () => {
  it("holds the mandate card and follower lines until every member's list is in", async () => {
    const { loadMandateSummaries } = mount({ mandateSummaries: { a1: [SUMMARY] } });
    await waitFor(() => expect(loadMandateSummaries).toHaveBeenCalledWith(["a1", "a2"]));
    expect(screen.queryByText(/agents follow a mandate/)).toBeNull();
    expect(document.querySelector("[data-followers]")).toBeNull();
  });

  it("counts followers once complete, and names every set that lists a skill", () => {
    mount({ mandateSummaries: { a1: [SUMMARY], a2: [] } });
    expect(screen.getByText("1 of 2 agents follow a mandate")).toBeTruthy();
    expect(screen.getByText("1 has none yet: it uses whatever skills fit the task.")).toBeTruthy();
    expect(screen.getByText("Atlas follows it")).toBeTruthy();
    expect(screen.getByText("No agent follows it yet")).toBeTruthy();
    expect(screen.getByText("Alpha, Beta")).toBeTruthy();
    expect(screen.getByText("2 Missing skill")).toBeTruthy();
  });

  it("filters sets and skills together, an unusual status as a draft", () => {
    mount({ mandateSummaries: { a1: [], a2: [] } });
    fireEvent.click(screen.getByRole("radio", { name: "Draft 1" }));
    expect(screen.getByText("Beta")).toBeTruthy();
    expect(screen.queryByText("Alpha")).toBeNull();
    expect(screen.getByText("No draft skills.")).toBeTruthy();
  });

  it("lists only the updates whose rooms are still there", () => {
    const install = (id: number, set: string, skills: string[]) =>
      ({
        id,
        template_id: `tpl-${id}`,
        template_name: `Template ${id}`,
        update_available: true,
        skill_set_id: set,
        skill_room_ids: skills,
        latest_version: { version: "2.0" },
      }) as unknown as MarketplaceInstall;
    installs.list = [install(1, "set-a", []), install(2, "set-x", ["gone-too"])];
    mount({ mandateSummaries: {} });
    expect(screen.getByText("A marketplace template you installed has a new version")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Template 1 → 2.0" })).toBeTruthy();
    expect(screen.queryByText(/Template 2/)).toBeNull();
  });

  it("shows a failed deletion's message in the band", async () => {
    const onDelete = vi.fn(async () => {
      throw new Error("Failed to delete");
    });
    mount({ mandateSummaries: {} }, onDelete);
    fireEvent.click(screen.getByRole("button", { name: "Delete code-review" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Failed to delete");
  });
});
