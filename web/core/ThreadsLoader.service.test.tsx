import { Fragment, useCallback, useSyncExternalStore } from "react";
import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { ToastProvider } from "../ui/ToastProvider";
import { AuthProvider, useAuthActions, useAuthState } from "./AuthProvider";
import { setClientEnvironment } from "./clientEnvironment";
import { ConnectionStatus } from "./connectionStatus";
import { DashboardProvider } from "./DashboardProvider";
import { KEYS } from "./sessionKeys";
import { resetSpaceStream } from "./spaceStream";
import { SSEManagerProvider } from "./SSEManagerProvider";
import { ThreadsLoader } from "./ThreadsLoader";
import { THREADS_ERROR, ThreadsStore } from "./threadsStore";

const control = useLocalService();

afterEach(() => {
  resetSpaceStream();
  ConnectionStatus.reset();
});

let switchOrg: ((orgId: number) => Promise<void>) | null = null;
let harborId: number | null = null;

/** Shows the "all" scope as "<thread> <replies>" lines. */
function AllThreads() {
  const subscribe = useCallback(
    (listener: () => void) => ThreadsStore.subscribe("all", listener),
    [],
  );
  const all = useSyncExternalStore(subscribe, () => ThreadsStore.getSnapshot().all);
  return (
    <ul aria-label="threads" data-loading={all.loading}>
      {all.threads.map((t) => (
        <li key={t.threadRoomId}>{`${t.threadRoomId} ${t.replyCount}`}</li>
      ))}
    </ul>
  );
}

/** The signed-in layout's shape: keyed by the space, the loader inside both providers. */
function SignedIn() {
  const { space, user, org, orgs } = useAuthState();
  const actions = useAuthActions();
  switchOrg = actions.switchOrg;
  harborId = (orgs.find((o) => o.space_id === "harbor")?.id as number | undefined) ?? null;
  return (
    <Fragment key={space}>
      <SSEManagerProvider>
        <DashboardProvider user={user} org={org}>
          <ThreadsLoader />
          <AllThreads />
        </DashboardProvider>
      </SSEManagerProvider>
    </Fragment>
  );
}

async function signInAlice() {
  const res = await fetch(`${control.origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "alice@northwind.test", password: "ovela-demo" }),
  });
  const body = await res.json();
  setClientEnvironment({ isDesktop: () => true });
  localStorage.setItem(KEYS.token, body.membership.ovela_token);
  localStorage.setItem(KEYS.refreshToken, body.membership.ovela_refresh_token);
  localStorage.setItem(KEYS.space, body.org.space_id);
  localStorage.setItem(KEYS.agentId, body.membership.ovela_agent_id);
  localStorage.setItem(KEYS.sessionToken, body.sessionToken);
  localStorage.setItem(KEYS.user, JSON.stringify(body.user));
  localStorage.setItem(KEYS.org, JSON.stringify(body.org));
  localStorage.setItem(KEYS.orgs, JSON.stringify(body.orgs));
  await control.clearRequests();
}

const lines = (list: HTMLElement) => [...list.querySelectorAll("li")].map((li) => li.textContent);

describe("ThreadsLoader against the local service", () => {
  it("loads the space's threads, follows a reply from the stream and starts over in the next space", async () => {
    await signInAlice();
    const view = render(
      <ToastProvider>
        <AuthProvider>
          <SignedIn />
        </AuthProvider>
      </ToastProvider>,
    );
    const list = await view.findByRole("list", { name: "threads" });
    await expect
      .poll(() => lines(list))
      .toEqual([
        "thread.general.13 2",
        "thread.dm.nw-alice.nw-bruno.2 1",
        "thread.engineering.115 3",
        "thread.engineering.19 5",
        "thread.general.4 4",
        "thread.engineering.1 6",
      ]);
    const loads = await control.requests({ path: "/v1/spaces/northwind/threads" });
    expect(loads.map((r) => r.rawQuery)).toEqual(["scope=all&limit=25"]);
    await control.waitForStreams(1, { space: "northwind" });

    // Another member replies in the thread: the stream's entry refreshes the list.
    const bruno = await control.signIn("bruno@northwind.test");
    const mark = await control.mark();
    const posted = await fetch(
      `${control.origins.engine}/v1/spaces/northwind/rooms/thread.general.4/messages`,
      {
        method: "POST",
        headers: { Authorization: `Bearer ${bruno.token}`, "Content-Type": "application/json" },
        body: JSON.stringify({ message_id: "reply-1", parts: [{ kind: "text", text: "On it" }] }),
      },
    );
    expect(posted.status).toBe(200);
    await expect.poll(() => lines(list)).toContain("thread.general.4 5");
    expect(lines(list)[0]).toBe("thread.general.4 5");
    const refreshes = await control.requests({
      path: "/v1/spaces/northwind/threads",
      since: mark,
    });
    expect(refreshes.map((r) => r.rawQuery)).toEqual(["scope=all&limit=25"]);

    // Switching to the other organisation resets the lists before that space's load: even
    // when it fails, nothing of the old space is left.
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await control.script({ path: "/v1/spaces/harbor/threads", status: 500 });
    expect(harborId).not.toBeNull();
    await act(() => switchOrg!(harborId!));
    await control.waitForRequests({ path: "/v1/spaces/harbor/threads" });
    await expect.poll(() => ThreadsStore.getSnapshot().all.error).toBe(THREADS_ERROR);
    expect(lines(view.getByRole("list", { name: "threads" }))).toEqual([]);
    view.unmount();
  });
});
