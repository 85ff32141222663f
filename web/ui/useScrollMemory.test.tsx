import { act, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearScrollMemory, rememberScroll } from "./scrollMemory";
import { useScrollMemory } from "./useScrollMemory";

// jsdom has no layout: the list's scroll offset is clamped to a content
// height the test sets, and size changes are reported by hand.
let contentHeight = 0;
const observers = new Set<() => void>();

class FakeResizeObserver {
  private readonly callback: () => void;
  constructor(callback: () => void) {
    this.callback = callback;
    observers.add(this.callback);
  }
  observe() {}
  unobserve() {}
  disconnect() {
    observers.delete(this.callback);
  }
}

function contentArrives(height: number) {
  contentHeight = height;
  act(() => {
    for (const notify of Array.from(observers)) notify();
  });
}

function List({ storeKey }: { storeKey: string }) {
  const attach = useScrollMemory(storeKey);
  return (
    <div
      data-testid="list"
      ref={(el) => {
        if (el && !Object.getOwnPropertyDescriptor(el, "scrollTop")) {
          let top = 0;
          Object.defineProperty(el, "scrollTop", {
            get: () => top,
            set: (v: number) => {
              top = Math.max(0, Math.min(v, contentHeight));
            },
          });
        }
        attach(el);
      }}
    >
      <div />
    </div>
  );
}

function list() {
  return document.querySelector<HTMLElement>('[data-testid="list"]')!;
}

describe("useScrollMemory", () => {
  beforeEach(() => {
    clearScrollMemory();
    contentHeight = 0;
    vi.useFakeTimers();
    vi.stubGlobal("ResizeObserver", FakeResizeObserver);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    observers.clear();
  });

  it("restores the remembered offset once the content arrives a second later", () => {
    rememberScroll("room:general", 800);
    render(<List storeKey="room:general" />);
    expect(list().scrollTop).toBe(0);
    act(() => vi.advanceTimersByTime(1000));
    contentArrives(2000);
    expect(list().scrollTop).toBe(800);
  });

  it("gives up when the user scrolls by wheel or touch first", () => {
    rememberScroll("room:general", 800);
    render(<List storeKey="room:general" />);
    fireEvent.wheel(list());
    contentArrives(2000);
    expect(list().scrollTop).toBe(0);
  });

  it("stops trying after 3000 ms", () => {
    rememberScroll("room:general", 800);
    render(<List storeKey="room:general" />);
    act(() => vi.advanceTimersByTime(3000));
    contentArrives(2000);
    expect(list().scrollTop).toBe(0);
  });

  it("remembers where the user scrolled, but not the restore's own scrolling", () => {
    rememberScroll("room:general", 800);
    contentHeight = 300;
    const { unmount } = render(<List storeKey="room:general" />);
    expect(list().scrollTop).toBe(300);
    fireEvent.scroll(list());
    contentArrives(2000);
    list().scrollTop = 450;
    fireEvent.scroll(list());
    unmount();
    render(<List storeKey="room:general" />);
    expect(list().scrollTop).toBe(450);
  });
});
