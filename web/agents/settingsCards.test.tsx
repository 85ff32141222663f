import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { BrandIcon, brandLabel, isBrand, type Brand } from "./BrandIcon";
import { Meter, StatTile } from "./Meter";
import { SettingsSection } from "./SettingsSection";

describe("SettingsSection", () => {
  it.each([
    [{}, true],
    [{ count: 0 }, true],
    [{ count: 3 }, false],
    [{ action: <button type="button">Add</button> }, false],
  ])("with %j marks its header bare: %s", (props, bare) => {
    const { container } = render(
      <SettingsSection title="API keys" icon={<svg />} {...props}>
        body
      </SettingsSection>,
    );
    const header = container.querySelector("[data-tab-title]")!.parentElement!;
    expect(header.hasAttribute("data-tab-bare")).toBe(bare);
    expect(header.querySelector("[data-tab-icon]")).not.toBeNull();
  });

  it("shows a count above zero and a divider unless it is the last section", () => {
    const { container, rerender } = render(<SettingsSection title="Keys" count={2} />);
    expect(screen.getByRole("heading").textContent).toBe("Keys2");
    expect(container.querySelector("section")!.className).toContain("border-b");
    rerender(<SettingsSection title="Keys" count={0} last />);
    expect(screen.getByRole("heading").textContent).toBe("Keys");
    expect(container.querySelector("section")!.className).not.toContain("border-b");
  });
});

describe("Meter", () => {
  it.each([
    [42.4, "42", "42.4%"],
    [130, "130", "100%"],
    [-5, "-5", "0%"],
  ])("at %s reads %s with a fill of %s", (pct, value, width) => {
    render(<Meter pct={pct} label="Monthly budget" />);
    const meter = screen.getByRole("meter", { name: "Monthly budget" });
    expect(meter.getAttribute("aria-valuenow")).toBe(value);
    expect([meter.getAttribute("aria-valuemin"), meter.getAttribute("aria-valuemax")]).toEqual([
      "0",
      "100",
    ]);
    expect((meter.firstElementChild as HTMLElement).style.width).toBe(width);
  });

  it.each([
    ["bad", "bg-bad"],
    ["warn", "bg-warn"],
    [null, "bg-accent"],
  ] as const)("colours the %s tone", (tone, colour) => {
    render(<Meter pct={50} label="m" tone={tone} thick />);
    const meter = screen.getByRole("meter");
    expect(meter.className).toContain("h-1.5");
    expect(meter.firstElementChild!.className).toContain(colour);
  });
});

describe("StatTile", () => {
  it("shows the figure, its action, the label and further content", () => {
    const { container } = render(
      <StatTile value="$12.40" label="Spent this month" action={<button type="button">Set</button>}>
        <p>of $250.00</p>
      </StatTile>,
    );
    expect(container.textContent).toBe("$12.40SetSpent this monthof $250.00");
  });
});

describe("BrandIcon", () => {
  it.each([
    ["github", "GitHub", "#181717"],
    ["sentry", "Sentry", "#362D59"],
    ["jira", "Jira", "#0052CC"],
    ["linear", "Linear", "#5E6AD2"],
    ["notion", "Notion", "#191919"],
    ["slack", "Slack", "#4A154B"],
    ["postgres", "PostgreSQL", "#4169E1"],
    ["mysql", "MySQL", "#4479A1"],
  ])("draws %s (%s) in %s", (brand, label, color) => {
    const look = { label, color };
    expect(isBrand(brand)).toBe(true);
    const { container } = render(<BrandIcon brand={brand as Brand} size={40} />);
    const badge = container.querySelector<HTMLElement>(`[data-brand="${brand}"]`)!;
    expect(badge.style.backgroundColor).toBe(hexToRgb(look.color));
    expect(badge.style.width).toBe("40px");
    expect(badge.style.borderRadius).toBe("7px");
    const glyph = badge.querySelector("svg")!;
    expect([glyph.getAttribute("width"), glyph.getAttribute("fill")]).toEqual(["22", "#fff"]);
    expect(glyph.querySelector("path")!.getAttribute("d")).not.toBe("");
    expect(brandLabel(brand as Brand)).toBe(look.label);
  });

  it("draws a neutral link badge without a brand", () => {
    const { container } = render(<BrandIcon />);
    const badge = container.querySelector<HTMLElement>('[data-brand=""]')!;
    expect(badge.style.width).toBe("28px");
    expect(badge.className).toContain("border");
    expect(isBrand("gitlab")).toBe(false);
    expect(isBrand("toString")).toBe(false);
  });
});

function hexToRgb(hex: string): string {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}
