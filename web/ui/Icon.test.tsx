import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Icon } from "./Icon";
import { ICONS } from "./icons";

describe("Icon", () => {
  it("is an image only when it has a name", () => {
    render(
      <>
        <Icon name="bell" data-testid="plain" />
        <Icon name="bell" title="Notifications" />
        <Icon name="bell" aria-label="Muted" />
      </>,
    );
    expect(screen.getByTestId("plain").getAttribute("aria-hidden")).toBe("true");
    expect(screen.getByRole("img", { name: "Notifications" })).toBeTruthy();
    expect(screen.getByRole("img", { name: "Muted" })).toBeTruthy();
    expect(
      screen.getAllByRole("img").every((svg) => svg.getAttribute("focusable") === "false"),
    ).toBe(true);
  });

  it("has the full glyph set, with the three dot-only glyphs drawn as dots", () => {
    expect(Object.keys(ICONS)).toHaveLength(98);
    for (const [name, count] of [
      ["more", 3],
      ["moreVertical", 3],
      ["grip", 6],
    ] as const) {
      const { container, unmount } = render(<Icon name={name} />);
      expect(container.querySelectorAll("circle")).toHaveLength(count);
      expect(container.querySelector("path")).toBeNull();
      unmount();
    }
  });
});
