import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog, Dialog, FormDialog } from "./Dialog";
import { pretendLayout } from "./testing/pretendLayout";

beforeEach(() => pretendLayout());

function TwoDialogs() {
  const [outer, setOuter] = useState(false);
  const [inner, setInner] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOuter(true)}>
        Open settings
      </button>
      {outer && (
        <Dialog title="Settings" onClose={() => setOuter(false)}>
          <input aria-label="Name" />
          <button type="button" onClick={() => setInner(true)}>
            Delete
          </button>
          {inner && (
            <Dialog title="Are you sure?" onClose={() => setInner(false)}>
              <button type="button">Yes</button>
            </Dialog>
          )}
        </Dialog>
      )}
    </>
  );
}

describe("Dialog and its focus trap", () => {
  it("closes only the topmost dialog on Escape, then the one below", async () => {
    const user = userEvent.setup();
    render(<TwoDialogs />);
    await user.click(screen.getByText("Open settings"));
    await user.click(screen.getByText("Delete"));
    expect(screen.getAllByRole("dialog")).toHaveLength(2);
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeTruthy();
    expect(screen.queryByRole("dialog", { name: "Are you sure?" })).toBeNull();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("moves focus into the dialog, wraps Tab at both ends and gives focus back on close", async () => {
    const user = userEvent.setup();
    render(<TwoDialogs />);
    const opener = screen.getByText("Open settings");
    await user.click(opener);
    const dialog = screen.getByRole("dialog", { name: "Settings" });
    expect(document.activeElement).toBe(dialog);
    const close = screen.getByRole("button", { name: "Close" });
    const last = screen.getByText("Delete");
    await user.tab();
    expect(document.activeElement).toBe(close);
    last.focus();
    await user.tab();
    expect(document.activeElement).toBe(close);
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(last);
    await user.keyboard("{Escape}");
    expect(document.activeElement).toBe(opener);
  });

  it("keeps Tab inside the topmost of two dialogs", async () => {
    const user = userEvent.setup();
    render(<TwoDialogs />);
    await user.click(screen.getByText("Open settings"));
    await user.click(screen.getByText("Delete"));
    const yes = screen.getByText("Yes");
    yes.focus();
    await user.tab();
    expect(
      screen.getByRole("dialog", { name: "Are you sure?" }).contains(document.activeElement),
    ).toBe(true);
  });

  it("is named by its title, else its label, else Dialog", () => {
    const { rerender } = render(<Dialog title="Invite people">body</Dialog>);
    expect(screen.getByRole("dialog", { name: "Invite people" })).toBeTruthy();
    rerender(<Dialog label="Photo">body</Dialog>);
    expect(screen.getByRole("dialog", { name: "Photo" })).toBeTruthy();
    rerender(<Dialog>body</Dialog>);
    expect(screen.getByRole("dialog", { name: "Dialog" })).toBeTruthy();
  });

  it("does not close on Escape while closing is disabled", async () => {
    const onClose = vi.fn();
    render(
      <Dialog title="Saving" onClose={onClose} closeDisabled>
        body
      </Dialog>,
    );
    await userEvent.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByRole("button", { name: "Close" }) as HTMLButtonElement).disabled).toBe(
      true,
    );
  });

  it("reports clicks on the scrim only for the surface variant", () => {
    const onBackdrop = vi.fn();
    const { rerender } = render(<Dialog onBackdropClick={onBackdrop}>body</Dialog>);
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onBackdrop).not.toHaveBeenCalled();
    rerender(
      <Dialog variant="surface" onBackdropClick={onBackdrop}>
        body
      </Dialog>,
    );
    fireEvent.click(screen.getByRole("dialog"));
    expect(onBackdrop).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onBackdrop).toHaveBeenCalledTimes(1);
  });
});

describe("FormDialog", () => {
  it("submits with Enter in a field", async () => {
    const onSubmit = vi.fn();
    render(
      <FormDialog
        title="New skill set"
        submitLabel="Create skill set"
        onCancel={() => {}}
        onSubmit={onSubmit}
      >
        <input aria-label="Name" />
      </FormDialog>,
    );
    await userEvent.type(screen.getByLabelText("Name"), "Tier 1{Enter}");
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });

  it("locks cancelling and submitting while busy", async () => {
    const onCancel = vi.fn();
    const onSubmit = vi.fn();
    render(
      <FormDialog
        title="New skill set"
        submitLabel="Create skill set"
        busyLabel="Creating..."
        busy
        onCancel={onCancel}
        onSubmit={onSubmit}
      >
        <input aria-label="Name" />
      </FormDialog>,
    );
    const submit = screen.getByRole("button", { name: "Creating..." }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Cancel" }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    await userEvent.keyboard("{Escape}");
    await userEvent.type(screen.getByLabelText("Name"), "x{Enter}");
    expect(onCancel).not.toHaveBeenCalled();
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

describe("ConfirmDialog", () => {
  it("confirms, cancels, and shows the busy label while busy", async () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    const { rerender } = render(
      <ConfirmDialog
        title="Delete space?"
        description="This cannot be undone."
        confirmLabel="Continue"
        danger
        onCancel={onCancel}
        onConfirm={onConfirm}
      />,
    );
    expect(screen.getByText("This cannot be undone.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Continue" }));
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).toHaveBeenCalledTimes(1);
    rerender(
      <ConfirmDialog
        title="Delete space?"
        confirmLabel="Continue"
        busyLabel="Deleting…"
        busy
        onCancel={onCancel}
        onConfirm={onConfirm}
      />,
    );
    expect((screen.getByRole("button", { name: "Deleting…" }) as HTMLButtonElement).disabled).toBe(
      true,
    );
  });
});
