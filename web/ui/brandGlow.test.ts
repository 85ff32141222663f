import { describe, expect, it } from "vitest";
import { glowPosition, installBrandGlow } from "./brandGlow";

describe("brand-button glow", () => {
  it.each([
    [{ left: 0, top: 0, width: 200, height: 40 }, 50, 10, "25.0%", "25.0%"],
    [{ left: 100, top: 20, width: 300, height: 48 }, 200, 44, "33.3%", "50.0%"],
  ])("places the glow inside %j", (rect, x, y, mx, my) => {
    expect(glowPosition(rect, x, y)).toEqual({ mx, my });
  });

  function button() {
    const b = document.createElement("button");
    b.className = "btn-brand";
    b.innerHTML = "<span>Save</span>";
    b.getBoundingClientRect = () => new DOMRect(0, 0, 200, 40);
    document.body.appendChild(b);
    return b;
  }

  function move(target: Element, pointerType: string) {
    const e = new MouseEvent("pointermove", { bubbles: true, clientX: 150, clientY: 30 });
    Object.defineProperty(e, "pointerType", { value: pointerType });
    target.dispatchEvent(e);
  }

  it("follows a mouse over the nearest brand button but not a finger", () => {
    const b = button();
    const uninstall = installBrandGlow(document);
    move(b.firstElementChild!, "touch");
    expect(b.style.getPropertyValue("--mx")).toBe("");
    move(b.firstElementChild!, "mouse");
    expect(b.style.getPropertyValue("--mx")).toBe("75.0%");
    expect(b.style.getPropertyValue("--my")).toBe("75.0%");
    uninstall();
    b.remove();
  });
});
