import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { RestartDeclinedError } from "../core/restartConfirm";
import { ToastProvider } from "../ui/ToastProvider";
import { CopyField } from "./CopyField";
import { useConnectionAction, type ConnectionAction } from "./useConnectionAction";

let run: ConnectionAction;
function Grab() {
  run = useConnectionAction();
  return null;
}

const mount = () =>
  render(
    <ToastProvider>
      <Grab />
    </ToastProvider>,
  );

describe("useConnectionAction", () => {
  it("answers the result and shows the success text when one is given", async () => {
    mount();
    let result: number | undefined;
    await act(async () => {
      result = await run(async () => 7, "Webhook saved");
    });
    expect(result).toBe(7);
    expect(screen.getByRole("status").textContent).toBe("Webhook saved");
    await act(async () => {
      await run(async () => 8);
    });
    expect(screen.getAllByRole("status")).toHaveLength(1);
  });

  it.each<[string, unknown, string, string]>([
    ["an error", new Error("Bad secret"), "alert", "Bad secret"],
    ["an error without a message", new Error(""), "alert", "Something went wrong"],
    ["a thrown text", "nope", "alert", "Something went wrong"],
    [
      "a declined restart",
      new RestartDeclinedError(),
      "status",
      "Not saved. The agent keeps working on its current settings.",
    ],
  ])("on %s shows a toast of role %s", async (_, error, role, text) => {
    mount();
    let result: unknown = "unset";
    await act(async () => {
      result = await run(() => Promise.reject(error), "Saved");
    });
    expect(result).toBeUndefined();
    expect(screen.getByRole(role).textContent).toBe(text);
    expect(screen.queryByText("Saved")).toBeNull();
  });
});

describe("CopyField", () => {
  it.each([
    [undefined, "Copy url"],
    ["Copy the address", "Copy the address"],
  ])("copy label %j reads %j; the value is its own tooltip", (copyLabel, label) => {
    render(<CopyField label="URL" value="https://app.example/hooks/hk-1" copyLabel={copyLabel} />);
    expect(screen.getByText("URL")).toBeTruthy();
    expect(screen.getByTitle("https://app.example/hooks/hk-1").textContent).toBe(
      "https://app.example/hooks/hk-1",
    );
    expect(screen.getByRole("button", { name: label })).toBeTruthy();
  });
});
