import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { RestartConfirmHost } from "./RestartConfirmHost";
import { pretendLayout } from "./testing/pretendLayout";
import { RestartDeclinedError, withRestartConfirm } from "../core/restartConfirm";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

beforeEach(async () => {
  pretendLayout();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<RestartConfirmHost />));
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
});

const refusal = (reason?: string) =>
  new Response(
    JSON.stringify({ code: "restart_required", ...(reason === undefined ? {} : { reason }) }),
    { status: 409 },
  );

/** Starts a wrapped request whose first answer is the refusal and whose repeat is a 200. */
function start(reason?: string) {
  const sent: string[] = [];
  const result = withRestartConfirm("/api/managed/agents/a1", async (url) => {
    sent.push(url);
    return sent.length === 1 ? refusal(reason) : new Response("{}", { status: 200 });
  });
  result.catch(() => undefined);
  return { sent, result };
}

/** The open dialog (the kit draws it into the document body), or null. */
async function dialog() {
  await act(async () => {
    await new Promise((done) => setTimeout(done, 0));
  });
  return document.querySelector<HTMLElement>("[role='dialog']");
}

function press(label: string) {
  const button = [...document.querySelectorAll("button")].find((b) => b.textContent === label)!;
  act(() => button.click());
}

describe("RestartConfirmHost", () => {
  it("shows the question with its reason, and confirming repeats the request", async () => {
    const { sent, result } = start("the model changed. ");
    const shown = await dialog();
    expect(shown?.getAttribute("aria-modal")).toBe("true");
    expect(shown?.querySelector("h2")?.textContent).toBe("Restart the agent?");
    // The kit's dialog takes the focus and keeps it inside.
    expect(shown?.contains(document.activeElement)).toBe(true);
    expect(shown?.querySelector("[data-restart-reason]")?.textContent).toBe(
      "Why: The model changed.",
    );
    press("Save and restart");
    expect((await result).status).toBe(200);
    expect(sent).toEqual(["/api/managed/agents/a1", "/api/managed/agents/a1?confirm_restart=true"]);
    expect(await dialog()).toBeNull();
  });

  it("shows 'a setting changed' without a reason, and cancelling declines", async () => {
    const { sent, result } = start();
    expect((await dialog())?.querySelector("[data-restart-reason]")?.textContent).toBe(
      "Why: A setting changed.",
    );
    press("Cancel");
    await expect(result).rejects.toBeInstanceOf(RestartDeclinedError);
    expect(sent).toHaveLength(1);
  });

  it("declines on Escape", async () => {
    const { sent, result } = start("budget");
    await dialog();
    act(() => {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    await expect(result).rejects.toBeInstanceOf(RestartDeclinedError);
    expect(sent).toHaveLength(1);
    expect(await dialog()).toBeNull();
  });

  it("answers an open question with no when it unmounts", async () => {
    const { result } = start("budget");
    await dialog();
    await act(async () => root.unmount());
    await expect(result).rejects.toBeInstanceOf(RestartDeclinedError);
    root = createRoot(container);
  });
});
