import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { useFileDrop } from "./useFileDrop";

function Zone({
  onFiles,
  enabled = true,
}: {
  onFiles: (files: File[]) => void;
  enabled?: boolean;
}) {
  const [el, setEl] = useState<HTMLElement | null>(null);
  const dragging = useFileDrop(el, onFiles, enabled);
  return (
    <div ref={setEl} data-testid="zone" data-dragging={dragging ? "yes" : "no"}>
      <p data-testid="child-a">a</p>
      <p data-testid="child-b">b</p>
    </div>
  );
}

function transfer(types: string[], files: File[] = []) {
  return { types, files, dropEffect: "none" };
}

const files = () => transfer(["Files"], [new File(["x"], "a.png", { type: "image/png" })]);

describe("useFileDrop", () => {
  it("stays on while the pointer moves between children and ends when it leaves", () => {
    render(<Zone onFiles={() => {}} />);
    const zone = screen.getByTestId("zone");
    fireEvent.dragEnter(zone, { dataTransfer: files() });
    fireEvent.dragEnter(screen.getByTestId("child-a"), { dataTransfer: files() });
    fireEvent.dragLeave(zone, { dataTransfer: files() });
    fireEvent.dragEnter(screen.getByTestId("child-b"), { dataTransfer: files() });
    fireEvent.dragLeave(screen.getByTestId("child-a"), { dataTransfer: files() });
    expect(zone.dataset.dragging).toBe("yes");
    fireEvent.dragLeave(screen.getByTestId("child-b"), { dataTransfer: files() });
    expect(zone.dataset.dragging).toBe("no");
  });

  it("offers a copy on drag-over and hands dropped files to the latest callback", () => {
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = render(<Zone onFiles={first} />);
    rerender(<Zone onFiles={latest} />);
    const zone = screen.getByTestId("zone");
    const over = files();
    fireEvent.dragEnter(zone, { dataTransfer: over });
    expect(fireEvent.dragOver(zone, { dataTransfer: over })).toBe(false);
    expect(over.dropEffect).toBe("copy");
    const drop = files();
    expect(fireEvent.drop(zone, { dataTransfer: drop })).toBe(false);
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledWith(drop.files);
    expect(zone.dataset.dragging).toBe("no");
  });

  it("leaves drags of text alone", () => {
    const onFiles = vi.fn();
    render(<Zone onFiles={onFiles} />);
    const zone = screen.getByTestId("zone");
    const text = transfer(["text/plain"]);
    fireEvent.dragEnter(zone, { dataTransfer: text });
    expect(zone.dataset.dragging).toBe("no");
    expect(fireEvent.dragOver(zone, { dataTransfer: text })).toBe(true);
    expect(fireEvent.drop(zone, { dataTransfer: text })).toBe(true);
    expect(onFiles).not.toHaveBeenCalled();
  });

  it("resets on a drag end anywhere and does nothing while disabled", () => {
    const onFiles = vi.fn();
    const { rerender } = render(<Zone onFiles={onFiles} />);
    const zone = screen.getByTestId("zone");
    fireEvent.dragEnter(zone, { dataTransfer: files() });
    act(() => {
      window.dispatchEvent(new Event("dragend"));
    });
    expect(zone.dataset.dragging).toBe("no");
    rerender(<Zone onFiles={onFiles} enabled={false} />);
    fireEvent.dragEnter(zone, { dataTransfer: files() });
    fireEvent.drop(zone, { dataTransfer: files() });
    expect(zone.dataset.dragging).toBe("no");
    expect(onFiles).not.toHaveBeenCalled();
  });
});
