import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { signInManaged } from "../agents/testing/managedSession";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { ToastProvider } from "../ui/ToastProvider";
import { IncomingWebhooksCard } from "./IncomingWebhooksCard";

const control = useLocalService();

beforeEach(() => signInManaged(control));
afterEach(cleanup);

const room = (room_id: string, kind: RoomListEntry["kind"] = null) =>
  ({
    room_id,
    name: room_id,
    kind,
    muted: false,
    is_member: true,
    unread_count: 0,
  }) as RoomListEntry;
const rooms = [
  room("engineering"),
  room("release-train"),
  room("general"),
  room("skill-room", { type: "skill" }),
];
const agents = [{ agent_id: "nw-scout", name: "Scout" }] as Agent[];

const mount = (onUnavailable?: () => void) =>
  render(
    <ToastProvider>
      <IncomingWebhooksCard rooms={rooms} agents={agents} onUnavailable={onUnavailable} />
    </ToastProvider>,
  );

describe("IncomingWebhooksCard", () => {
  it("shows the seeded routes; a route without a secret cannot be switched on", async () => {
    mount();
    expect(await screen.findByText("CI main")).toBeTruthy();
    expect(
      screen.getByText("#engineering · +2 rooms · mentions Scout · 120/h", { exact: false }),
    ).toBeTruthy();
    expect(screen.getByText("Needs secret")).toBeTruthy();
    const sentry = screen.getByRole("switch", {
      name: "Receive Sentry alerts",
    }) as HTMLInputElement;
    expect(sentry.disabled).toBe(true);
    expect(sentry.title).toBe("Paste the signing secret first");
  });

  it("creates a route with an empty rate at 60/h and drops its secret on Done", async () => {
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "Add webhook" }));
    fireEvent.change(screen.getByPlaceholderText("CI main"), { target: { value: "Nightly" } });
    fireEvent.change(screen.getByRole("spinbutton"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Create webhook" }));
    const panel = await screen.findByRole("region", { name: "Set up Nightly" });
    expect(within(panel).getByText("Nightly is ready")).toBeTruthy();
    const secret = within(panel).getByText(/^whsec_/).textContent!;
    const row = (await screen.findByText("Nightly", { selector: "span" })).closest("li")!;
    expect(within(row as HTMLElement).getByText(/mentions nobody · 60\/h/)).toBeTruthy();
    expect(screen.getByText("Webhook created")).toBeTruthy();
    fireEvent.click(within(panel).getByRole("button", { name: "Done" }));
    expect(document.body.textContent).not.toContain(secret);
  });

  it("a check failure sends nothing", async () => {
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "Add webhook" }));
    fireEvent.change(screen.getByPlaceholderText("CI main"), { target: { value: "x" } });
    fireEvent.change(screen.getByRole("spinbutton"), { target: { value: "3601" } });
    await control.clearRequests();
    fireEvent.submit(screen.getByRole("button", { name: "Create webhook" }).closest("form")!);
    expect(screen.getByRole("alert").textContent).toBe(
      "Rate must be a whole number from 1 to 3600",
    );
    await act(async () => {});
    expect(await control.requests({ method: "POST" })).toEqual([]);
  });

  it.each([
    [true, ""],
    [false, "Incoming webhooks are not available on this server yet."],
  ])("a 404 list with a callback %s", async (withCallback, text) => {
    await control.script({
      origin: "app",
      path: "/api/hooks-admin/routes",
      status: 404,
      body: { error: "Not found" },
    });
    const onUnavailable = vi.fn();
    const { container } = mount(withCallback ? onUnavailable : undefined);
    if (withCallback) {
      await waitFor(() => expect(onUnavailable).toHaveBeenCalled());
      expect(screen.queryByText("Incoming webhooks")).toBeNull();
    } else {
      await waitFor(() => expect(container.textContent).toContain(text));
    }
  });
});
