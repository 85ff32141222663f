import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { describe, expect, it } from "vitest";
import { InstalledCopies } from "./InstalledCopies";
import { InstallPanel } from "./InstallPanel";
import type { MarketplaceInstall, MarketplaceTemplate, TemplateVersion } from "./marketplaceRules";

const v = (id: string, version: string): TemplateVersion => ({
  id,
  version,
  created_at: "2026-01-02T00:00:00Z",
});

const install = (fields: Partial<MarketplaceInstall>): MarketplaceInstall => ({
  id: 1,
  template_id: "tpl",
  template_name: "Reviewer",
  update_available: false,
  can_update: true,
  installer_gone: false,
  skill_room_ids: ["skill-a"],
  created_at: "2026-01-01T00:00:00Z",
  updated_at: "",
  ...fields,
});

const inRouter = (node: React.ReactNode) => render(<MemoryRouter>{node}</MemoryRouter>);

describe("InstalledCopies", () => {
  it.each([
    [
      "a newer version the member may install",
      { version: v("1", "1.0.0"), latest_version: v("2", "1.1.0"), update_available: true },
      "Update to 1.1.0",
    ],
    [
      "a newer version and the installer gone",
      {
        version: v("1", "1.0.0"),
        latest_version: v("2", "1.1.0"),
        update_available: true,
        can_update: false,
        installer_gone: true,
      },
      "1.1.0 is out. Whoever installed this no longer has an account, so it can’t be updated; install a copy below instead.",
    ],
    [
      "a newer version and a teammate's install",
      {
        version: v("1", "1.0.0"),
        latest_version: v("2", "1.1.0"),
        update_available: true,
        can_update: false,
      },
      "1.1.0 is out. A teammate installed this, so only they can update it.",
    ],
    [
      "the latest version installed",
      { version: v("2", "1.1.0"), latest_version: v("2", "1.1.0") },
      "Up to date.",
    ],
  ])("%s", (_, fields, text) => {
    inRouter(<InstalledCopies installs={[install(fields)]} onUpdated={() => {}} />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryAllByRole("button").length).toBe(text.startsWith("Update to") ? 1 : 0);
  });

  it("names an install made before versions and links its first skill without a set", () => {
    inRouter(<InstalledCopies installs={[install({})]} onUpdated={() => {}} />);
    expect(screen.getByText("Installed before versions")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Open the skill" }).getAttribute("href")).toBe(
      "/dashboard/skills/skill-a",
    );
    expect(screen.queryByText("Up to date.")).toBeNull();
  });
});

describe("InstallPanel", () => {
  const template = (status: MarketplaceTemplate["status"]): MarketplaceTemplate => ({
    id: "tpl",
    name: "Reviewer",
    description: "",
    category: null,
    tags: [],
    status,
    install_count: 0,
    updated_at: "",
    mine: true,
    content: { skills: [{ name: "a", body: "x" }] },
  });

  it.each([
    ["draft", "Publish this template to install it."],
    ["archived", "Archived templates can no longer be installed."],
  ] as const)("offers no install for a %s template", (status, text) => {
    inRouter(
      <InstallPanel
        template={template(status)}
        versions={[]}
        installed={false}
        onInstalled={() => {}}
      />,
    );
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("picks the newest version and follows the list when it changes", () => {
    const panel = (versions: TemplateVersion[]) => (
      <MemoryRouter>
        <InstallPanel
          template={template("published")}
          versions={versions}
          installed
          onInstalled={() => {}}
        />
      </MemoryRouter>
    );
    const { rerender } = render(panel([v("2", "1.1.0"), v("1", "1.0.0")]));
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    expect([select.value, select.options[0]!.text]).toEqual(["2", "1.1.0 (latest)"]);
    expect(screen.getByRole("button").textContent).toBe("Install a copy");
    rerender(panel([v("3", "2.0.0"), v("2", "1.1.0"), v("1", "1.0.0")]));
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("3");
  });
});
