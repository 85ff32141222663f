import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { signInManaged } from "../agents/testing/managedSession";
import { ToastProvider } from "../ui/ToastProvider";
import { waAccountsApi } from "./waAccountsApi";
import type { WaMember } from "./waNumberRules";
import { WaApiError } from "./waRequest";
import { WhatsAppNumbersCard } from "./WhatsAppNumbersCard";

const control = useLocalService();

beforeEach(() => signInManaged(control, "dana@harbor.test"));
afterEach(cleanup);

const member = (agent_id: string, name: string, agent_type = "user"): WaMember => ({
  agent_id,
  name,
  agent_type,
  revoked_at: null,
});
const members = [
  member("hb-dana", "Dana Okafor"),
  member("hb-alice", "Alice Martin"),
  member("hb-concierge", "Harbor Concierge", "bot"),
  member("hb-helper", "Helper", "bot"),
  member("wa-bridge-3f9a1c", "WhatsApp bridge", "bot"),
];

const mount = (onUnavailable?: () => void) =>
  render(
    <ToastProvider>
      <WhatsAppNumbersCard agents={members} onUnavailable={onUnavailable} />
    </ToastProvider>,
  );

const accountsPath = "/api/wa/accounts";
const patches = async () =>
  (await control.requests({ origin: "app", method: "PATCH", path: `${accountsPath}/*` })).map(
    (r) => r.body,
  );

describe("waAccountsApi", () => {
  it("answers refusals with the server's message and code; a gone account counts as removed", async () => {
    const error = await waAccountsApi.update("wa-acct-9", { cs_agent_id: "hb-concierge" }).then(
      () => null,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(WaApiError);
    expect(error).toMatchObject({
      status: 404,
      code: "not_found",
      message: "That WhatsApp number is not connected",
    });
    await expect(waAccountsApi.remove("wa-acct-9")).resolves.toBeUndefined();
    const [seeded] = await waAccountsApi.list();
    expect(seeded).not.toHaveProperty("access_token");
    expect(seeded?.bridge_agent_id).toBe("wa-bridge-3f9a1c");
  });
});

describe("WhatsAppNumbersCard", () => {
  it("hints at a CS agent change, and a new verify token shows the rotated panel", async () => {
    mount();
    const card = (await screen.findByText("109876543210987")).closest("li")!;
    fireEvent.click(within(card).getByRole("button", { name: "Edit" }));
    const dialog = screen.getByRole("dialog", { name: "Edit 109876543210987" });
    const select = within(dialog).getByLabelText("CS agent") as HTMLSelectElement;
    expect([...select.options].map((o) => o.text)).toEqual(["Harbor Concierge", "Helper"]);
    fireEvent.change(select, { target: { value: "hb-helper" } });
    expect(
      within(dialog).getByText(
        "Answers new chats now, and joins an existing chat when that customer next writes. Harbor Concierge stays in the chats it's in.",
      ),
    ).toBeTruthy();
    // The service knows only one agent of Harbor's: keep it, and change the token alone.
    fireEvent.change(select, { target: { value: "hb-concierge" } });
    fireEvent.change(within(dialog).getByLabelText("Verify token"), {
      target: { value: " FreshToken123 " },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    const panel = await screen.findByRole("region", { name: "Set up in Meta" });
    expect(panel.textContent).toContain(
      "109876543210987 has a new verify token. Paste it in Meta's webhook settings and verify again.",
    );
    expect(within(panel).getByText("FreshToken123")).toBeTruthy();
    expect(await patches()).toEqual([{ verify_token: "FreshToken123" }]);
    fireEvent.click(within(panel).getByRole("button", { name: "Done" }));
    expect(document.body.textContent).not.toContain("FreshToken123");
  });

  it("a 409 on edit closes the dialog after its toast and reloads the list", async () => {
    await control.script({
      origin: "app",
      method: "PATCH",
      path: `${accountsPath}/wa-acct-1`,
      status: 409,
      body: { error: "changed", message: "This number changed meanwhile" },
    });
    mount();
    const card = (await screen.findByText("109876543210987")).closest("li")!;
    fireEvent.click(within(card).getByRole("button", { name: "Edit" }));
    const dialog = screen.getByRole("dialog");
    fireEvent.click(within(dialog).getByRole("checkbox", { name: "Dana Okafor" }));
    await control.clearRequests();
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await screen.findByText("This number changed meanwhile")).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(async () =>
      expect(
        (await control.requests({ origin: "app", method: "GET", path: accountsPath })).length,
      ).toBe(1),
    );
  });

  it("a token with a space inside is refused in the dialog, which keeps what was typed", async () => {
    mount();
    fireEvent.click((await screen.findAllByRole("button", { name: "Connect number" }))[0]!);
    const dialog = screen.getByRole("dialog", { name: "Connect WhatsApp number" });
    fireEvent.change(within(dialog).getByLabelText("Phone number ID"), {
      target: { value: "123456" },
    });
    fireEvent.change(within(dialog).getByLabelText("Access token"), {
      target: { value: "EAAG abc" },
    });
    await control.clearRequests();
    fireEvent.click(within(dialog).getByRole("button", { name: "Connect" }));
    expect(within(dialog).getByRole("alert").textContent).toBe(
      "Access token has spaces in it; paste it as Meta shows it",
    );
    expect((within(dialog).getByLabelText("Phone number ID") as HTMLInputElement).value).toBe(
      "123456",
    );
    expect(await control.requests({ origin: "app", method: "POST" })).toEqual([]);
  });

  it("an empty list tells what Meta gives", async () => {
    await control.script({
      origin: "app",
      path: accountsPath,
      status: 200,
      body: { accounts: [] },
    });
    mount();
    expect(await screen.findByText("You need from Meta")).toBeTruthy();
    expect(screen.getByText("A permanent system user access token")).toBeTruthy();
  });

  it.each([
    ["404 with a callback", 404, true, ""],
    ["404 without one", 404, false, "WhatsApp is not available on this server yet."],
    ["500", 500, false, "Database is down"],
  ])("a list answering %s", async (_, status, withCallback, text) => {
    await control.script({
      origin: "app",
      path: accountsPath,
      status,
      body: status === 500 ? { error: "Database is down" } : {},
    });
    const onUnavailable = vi.fn();
    const { container } = mount(withCallback ? onUnavailable : undefined);
    if (withCallback) {
      await waitFor(() => expect(onUnavailable).toHaveBeenCalled());
      expect(container.textContent).toBe("");
      return;
    }
    await waitFor(() => expect(container.textContent).toContain(text));
    if (status === 500) {
      fireEvent.click(screen.getByRole("button", { name: "Retry" }));
      expect(await screen.findByText("109876543210987")).toBeTruthy();
    }
  });
});
