import { vi } from "vitest";

/**
 * jsdom lays nothing out, so no element has client rectangles. This gives
 * one to every connected element that is not inside a [hidden] one, which is
 * what "shown" means to the dialogs. Restored after each test.
 */
export function pretendLayout(): void {
  vi.spyOn(Element.prototype, "getClientRects").mockImplementation(function (this: Element) {
    const shown = this.isConnected && this.closest("[hidden]") === null;
    return (shown ? [new DOMRect(0, 0, 100, 20)] : []) as unknown as DOMRectList;
  });
}
