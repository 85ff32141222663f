import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { ToastProvider } from "../ui/ToastProvider";
import { ConnectorsCard } from "./ConnectorsCard";
import { InternetAccessCard } from "./InternetAccessCard";
import { clearManagedOverviewCache } from "./managedOverviewStore";
import { signInManaged } from "./testing/managedSession";
import { useManaged } from "./useManaged";

const control = useLocalService();

beforeEach(async () => {
  clearManagedOverviewCache();
  await signInManaged(control);
});

afterEach(() => {
  cleanup();
});

/** The two cards over useManaged, as a page that hosts them mounts them. */
function Cards({ onUnavailable }: { onUnavailable?: () => void }) {
  const { data, act: change } = useManaged();
  if (!data) return null;
  return (
    <>
      {data.connectors && <ConnectorsCard data={data} connectors={data.connectors} act={change} />}
      <InternetAccessCard data={data} onUnavailable={onUnavailable} />
    </>
  );
}

const mount = (onUnavailable?: () => void) =>
  render(
    <ToastProvider>
      <Cards onUnavailable={onUnavailable} />
    </ToastProvider>,
  );

const typeInto = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

const writes = (path: string, since: number) =>
  control
    .requests({ origin: "app", path, since })
    .then((all) => all.filter((r) => r.method !== "GET"));

describe("adding a connector", () => {
  it.each([
    [
      "Sentry",
      "sentry",
      { "API key or token": "sntrys_key" },
      { auth_header: "authorization", auth_prefix: "Bearer ", secret: "sntrys_key" },
    ],
    [
      "Linear",
      "linear",
      { "API key or token": "lin_api_key" },
      { auth_header: "Authorization", auth_prefix: "", secret: "lin_api_key", read_only: false },
    ],
    [
      "Jira",
      "jira",
      {
        "API URL": "https://northwind.atlassian.net/rest/api/3",
        "Username or email": "ops@northwind.test",
        "API token": "atl-token",
      },
      {
        upstream_url: "https://northwind.atlassian.net/rest/api/3",
        auth_header: "authorization",
        auth_prefix: "Basic ",
        secret: btoa("ops@northwind.test:atl-token"),
      },
    ],
  ])("%s sends its key as the service expects", async (label, name, fields, expected) => {
    mount();
    const picker = await screen.findByRole("button", { name: "Add connector" });
    fireEvent.click(picker);
    fireEvent.click(
      within(screen.getByRole("group", { name: "Service" })).getByRole("button", { name: label }),
    );
    for (const [field, value] of Object.entries(fields)) typeInto(field, value);
    const mark = await control.mark();
    fireEvent.click(screen.getByRole("button", { name: "Add connector" }));
    // Toasts start with a capital letter.
    await screen.findByText(new RegExp(`^${name} connected$`, "i"));
    const [put] = await writes(`/api/managed/connectors/${name}`, mark);
    expect(put?.method).toBe("PUT");
    expect(put?.body).toMatchObject(expected);
    expect((await control.connectorBodies("northwind"))[name]).toMatchObject(expected);
    // The list follows the overview, which never carries the secret.
    await waitFor(() =>
      expect(document.querySelector(`[data-connector="${name}"]`)).not.toBeNull(),
    );
    const overview = await fetch(`${control.origins.app}/api/managed`, {
      headers: { Authorization: `Bearer ${localStorage.getItem(SESSION_TOKEN_KEY)}` },
    });
    expect(await overview.text()).not.toContain(expected.secret);
  });

  it("removes a connector after the inline question", async () => {
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "Remove sentry" }));
    expect(
      screen.getByText("Remove sentry? Agents lose access right away, even mid-task."),
    ).toBeDefined();
    const mark = await control.mark();
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    await screen.findByText("Sentry removed");
    expect((await writes("/api/managed/connectors/sentry", mark)).map((r) => r.method)).toEqual([
      "DELETE",
    ]);
    await waitFor(() => expect(document.querySelector("[data-connector]")).toBeNull());
    expect(screen.getByText(/^None yet\./)).toBeDefined();
  });
});

describe("internet access", () => {
  it("blocks the bare lower-case host of a typed address, once", async () => {
    mount();
    const domain = await screen.findByRole("textbox", { name: "Domain" });
    const mark = await control.mark();
    fireEvent.change(domain, { target: { value: "HTTPS://Paste.Example.COM/raw/1?x" } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await screen.findByText("paste.example.com");
    const [put] = await writes("/api/managed/egress", mark);
    expect(put?.body).toEqual({ denylist: ["pastebin.com", "paste.example.com"] });
    expect((domain as HTMLInputElement).value).toBe("");

    const again = await control.mark();
    fireEvent.change(domain, { target: { value: "paste.example.com/other" } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "paste.example.com is already blocked",
    );
    await act(() => new Promise((done) => setTimeout(done, 100)));
    expect(await writes("/api/managed/egress*", again)).toEqual([]);
  });

  it("allows a domain with its reason and sends nothing for a sub-domain of it", async () => {
    mount();
    fireEvent.click(await screen.findByRole("radio", { name: "Allowlist" }));
    fireEvent.click(screen.getByRole("button", { name: "Switch" }));
    const domain = await screen.findByRole("textbox", { name: "Domain" });
    await screen.findByText("Allowed domains");
    fireEvent.change(domain, { target: { value: "pypi.org" } });
    typeInto("Reason (optional)", "  Python packages ");
    const mark = await control.mark();
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await screen.findByText("Python packages");
    const [put] = await writes("/api/managed/egress/domains/*", mark);
    expect([put?.method, put?.path, put?.body]).toEqual([
      "PUT",
      "/api/managed/egress/domains/pypi.org",
      { reason: "Python packages" },
    ]);

    const again = await control.mark();
    fireEvent.change(domain, { target: { value: "files.pypi.org" } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "files.pypi.org is already allowed through pypi.org",
    );
    await act(() => new Promise((done) => setTimeout(done, 100)));
    expect(await writes("/api/managed/egress*", again)).toEqual([]);
  });

  it("hides the card on a server without internet access", async () => {
    await control.setEgressOffer("northwind", 404);
    const onUnavailable = vi.fn();
    mount(onUnavailable);
    await waitFor(() => expect(onUnavailable).toHaveBeenCalledTimes(1));
    expect(screen.queryByText("Internet access")).toBeNull();
    expect(screen.getByText("Connectors")).toBeDefined();
  });
});
