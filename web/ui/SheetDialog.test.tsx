import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { createPortal } from "react-dom";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { TabContext } from "../dashboard/TabContext";
import { SheetDialog } from "./SheetDialog";
import { pretendLayout } from "./testing/pretendLayout";

beforeEach(() => pretendLayout());

function inTab(host: HTMLElement, children: ReactNode) {
  return (
    <TabContext.Provider
      value={{ id: "t1", active: true, portalHost: host, pathname: "/dashboard" }}
    >
      {children}
    </TabContext.Provider>
  );
}

describe("SheetDialog", () => {
  it("closes on Escape and on its scrim", async () => {
    const onClose = vi.fn();
    render(
      <SheetDialog title="Agent settings" onClose={onClose}>
        body
      </SheetDialog>,
    );
    const sheet = screen.getByRole("dialog", { name: "Agent settings" });
    await userEvent.keyboard("{Escape}");
    fireEvent.click(sheet);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(sheet.parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("ignores Escape under a later overlay in the same tab portal", async () => {
    const host = document.createElement("div");
    host.setAttribute("data-tab-portal", "t1");
    document.body.appendChild(host);
    const onClose = vi.fn();
    const { rerender } = render(
      inTab(
        host,
        <SheetDialog title="Agent settings" onClose={onClose}>
          body
        </SheetDialog>,
      ),
    );
    expect(host.contains(screen.getByRole("dialog"))).toBe(true);
    rerender(
      inTab(
        host,
        <>
          <SheetDialog title="Agent settings" onClose={onClose}>
            body
          </SheetDialog>
          {createPortal(<div role="menu">a popover</div>, host)}
        </>,
      ),
    );
    await userEvent.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    host.remove();
  });

  it("keeps itself open while closing is disabled", async () => {
    const onClose = vi.fn();
    render(
      <SheetDialog title="Uploading" onClose={onClose} closeDisabled>
        body
      </SheetDialog>,
    );
    await userEvent.keyboard("{Escape}");
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onClose).not.toHaveBeenCalled();
    expect(
      screen
        .getAllByRole("button", { name: /Back|Close/ })
        .every((b) => (b as HTMLButtonElement).disabled),
    ).toBe(true);
  });
});
