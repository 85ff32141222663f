import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CopyButton } from "./CopyButton";

function setClipboard(writeText: ((text: string) => Promise<void>) | undefined, secure: boolean) {
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: writeText ? { writeText } : undefined,
  });
  Object.defineProperty(window, "isSecureContext", { configurable: true, value: secure });
}

async function click(button: HTMLElement) {
  await act(async () => {
    fireEvent.click(button);
  });
}

describe("CopyButton", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    setClipboard(undefined, false);
  });

  it("writes through the clipboard and reads Copied for 1500 ms, without its own name meanwhile", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    setClipboard(writeText, true);
    render(<CopyButton text="ovela-token-id" ariaLabel="Copy the key id" />);
    await click(screen.getByRole("button", { name: "Copy the key id" }));
    expect(writeText).toHaveBeenCalledWith("ovela-token-id");
    const button = screen.getByRole("button", { name: "Copied" });
    act(() => vi.advanceTimersByTime(1499));
    expect(button.textContent).toBe("Copied");
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("button", { name: "Copy the key id" }).textContent).toBe("Copy");
  });

  it("falls back to the copy command outside a secure context", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    setClipboard(writeText, false);
    let copied = "";
    const exec = vi.fn((_command: string) => {
      // The text sits in a text area while the command runs.
      copied = document.querySelector("textarea")?.value ?? "";
      return true;
    });
    document.execCommand = exec as unknown as typeof document.execCommand;
    render(<CopyButton text="line one" />);
    await click(screen.getByRole("button"));
    expect(writeText).not.toHaveBeenCalled();
    expect(exec).toHaveBeenCalledWith("copy");
    expect(copied).toBe("line one");
    expect(document.querySelector("textarea")).toBeNull();
    expect(screen.getByRole("button").textContent).toBe("Copied");
  });

  it.each([
    ["the clipboard refuses", () => setClipboard(() => Promise.reject(new Error("denied")), true)],
    [
      "the copy command refuses",
      () => {
        setClipboard(undefined, false);
        document.execCommand = (() => false) as unknown as typeof document.execCommand;
      },
    ],
  ])("offers the text in a prompt when %s", async (_case, arrange) => {
    arrange();
    const prompt = vi.spyOn(window, "prompt").mockImplementation(() => null);
    render(<CopyButton text="secret-free text" />);
    await click(screen.getByRole("button"));
    expect(prompt).toHaveBeenCalledWith("Copy this:", "secret-free text");
    expect(screen.getByRole("button").textContent).toBe("Copy");
  });
});
