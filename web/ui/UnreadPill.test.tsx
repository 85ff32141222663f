import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { UnreadPill } from "./UnreadPill";

describe("UnreadPill", () => {
  it.each([
    [1, "1"],
    [9, "9"],
    [10, "10+"],
    [250, "10+"],
  ])("shows %d as %s and is named by the real count", (count, shown) => {
    render(<UnreadPill count={count} />);
    expect(screen.getByRole("img", { name: `${count} unread` }).textContent).toBe(shown);
  });

  it.each([0, -3, undefined, null, Number.NaN])("shows nothing for %s", (count) => {
    const { container } = render(<UnreadPill count={count} />);
    expect(container.innerHTML).toBe("");
  });
});
