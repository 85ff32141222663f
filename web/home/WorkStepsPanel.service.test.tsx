// The Work steps panel against the local service: the reviewer approves and
// sends back, the owner skips, failures stay on their step, live updates
// land without a read, and evidence opens the message it names.

import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useLocation } from "react-router";
import { useLocalService } from "../../tests/service/vitestHarness";
import { ConnectionStatus } from "../core/connectionStatus";
import { DashboardProvider } from "../core/DashboardProvider";
import { SignedIn, storeSession } from "../conversations/testing/roomHarness";
import { UploadRoomContext } from "../conversations/UploadRoomContext";
import { WorkStepsPanel } from "./WorkStepsPanel";

const control = useLocalService();
const WORK = "work-release-0-2";
const VERIFY = `/v1/spaces/northwind/rooms/${WORK}/steps/*/verify`;
const NAMES: Record<string, string> = {
  "nw-alice": "Alice",
  "nw-bruno": "Bruno",
  "nw-atlas": "Atlas",
  "nw-quill": "Quill",
};

let location: { pathname: string; state: unknown } | null = null;
function LocationProbe() {
  const here = useLocation();
  location = { pathname: here.pathname, state: here.state };
  return null;
}

async function mount(email: string, roomId = WORK) {
  const { agentId } = await storeSession(control, email);
  const view = render(
    <SignedIn path={`/dashboard/rooms/${roomId}`}>
      <DashboardProvider user={null} org={null}>
        <UploadRoomContext.Provider value={{ space: "northwind", room: roomId }}>
          <WorkStepsPanel
            roomId={roomId}
            onClose={() => {}}
            getAgentName={(id) => (id === agentId ? "You" : (NAMES[id] ?? id))}
            currentAgentId={agentId}
            viewingStepsRoom
          />
        </UploadRoomContext.Provider>
      </DashboardProvider>
      <LocationProbe />
    </SignedIn>,
  );
  await control.waitForStreams(1, { agentId });
  await waitFor(() => expect(ConnectionStatus.getSnapshot().connectedAt).not.toBeNull());
  await screen.findByText("Ship the 0.2 release");
  return { view, agentId };
}

const row = (id: string) => document.querySelector<HTMLElement>(`[data-step="${id}"]`)!;
const roomReads = () =>
  control.requests({ path: `/v1/spaces/northwind/rooms/${WORK}`, method: "GET" });

beforeEach(async () => {
  await control.reset();
  location = null;
});
afterEach(cleanup);

describe("the reviewer", () => {
  it("approves the step awaiting review, and the panel reads the Work again", async () => {
    await mount("bruno@northwind.test");
    const s2 = within(row("s2"));
    s2.getByText("Waiting on your review");
    expect(screen.getByText("1 of 3 done")).toBeTruthy();
    const readsBefore = (await roomReads()).length;
    fireEvent.click(s2.getByRole("button", { name: "Approve" }));
    await waitFor(() => expect(screen.getByText("2 of 3 done")).toBeTruthy());
    const [call] = await control.requests({ path: VERIFY.replace("*", "s2") });
    expect(call!.body).toEqual({ action: "approve" });
    await waitFor(async () => expect((await roomReads()).length).toBe(readsBefore + 1));
    expect(row("s2").querySelector('[data-step-mark="done"]')).not.toBeNull();
    expect(within(row("s2")).queryByRole("button", { name: "Approve" })).toBeNull();
  });

  it("sends a step back only with feedback, trimmed", async () => {
    await mount("bruno@northwind.test");
    const s2 = within(row("s2"));
    fireEvent.click(s2.getByRole("button", { name: "Reject" }));
    const box = s2.getByPlaceholderText("What should change?");
    expect(document.activeElement).toBe(box);
    const send = s2.getByRole("button", { name: "Send back" }) as HTMLButtonElement;
    fireEvent.change(box, { target: { value: "   " } });
    expect(send.disabled).toBe(true);
    fireEvent.submit(box.closest("form")!);
    fireEvent.change(box, { target: { value: "  Test on a clean VM too.  " } });
    fireEvent.click(send);
    await screen.findByText("You asked for changes");
    expect(within(row("s2")).getByText("Test on a clean VM too.")).toBeTruthy();
    const calls = await control.requests({ path: VERIFY.replace("*", "s2") });
    expect(calls.map((c) => c.body)).toEqual([
      { action: { reject: { feedback: "Test on a clean VM too." } } },
    ]);
    expect(within(row("s2")).queryByPlaceholderText("What should change?")).toBeNull();
  });

  it("shows a refused approval on its step, and the step unchanged", async () => {
    await mount("bruno@northwind.test");
    await control.script({
      path: VERIFY.replace("*", "s2"),
      status: 409,
      body: { error: { code: "conflict", message: "This step is not awaiting verification" } },
    });
    fireEvent.click(within(row("s2")).getByRole("button", { name: "Approve" }));
    expect((await within(row("s2")).findByRole("alert")).textContent).toBe(
      "This step is not awaiting verification",
    );
    expect(within(row("s2")).getByRole("button", { name: "Approve" })).toBeTruthy();
    expect(screen.getByText("1 of 3 done")).toBeTruthy();
  });
});

describe("the owner", () => {
  it("waits on the reviewer, and skips a step that has not started", async () => {
    await mount("alice@northwind.test");
    const s2 = within(row("s2"));
    s2.getByText("Waiting on Bruno to review");
    expect(s2.queryByRole("button", { name: "Approve" })).toBeNull();
    expect(s2.queryByRole("button", { name: "Skip" })).toBeNull();
    fireEvent.click(within(row("s3")).getByRole("button", { name: "Skip" }));
    await within(row("s3")).findByText("Skipped");
    expect(
      await control.requests({ path: `/v1/spaces/northwind/rooms/${WORK}/steps/s3/skip` }),
    ).toHaveLength(1);
    expect(screen.getByText("2 of 3 done")).toBeTruthy();
  });
});

describe("joining", () => {
  it("offers the join prompt to a reader outside the Work, and reads the Work again after joining", async () => {
    // The first read says Bruno is not in the Work; the engine then takes his join as already done.
    const who = await control.signIn("bruno@northwind.test");
    const res = await fetch(`${control.origins.engine}/v1/spaces/northwind/rooms/${WORK}`, {
      headers: { Authorization: `Bearer ${who.token}` },
    });
    const answer = await res.json();
    const outside = { ...answer, meta: { ...answer.meta, is_member: false } };
    await control.script({
      method: "GET",
      path: `/v1/spaces/northwind/rooms/${WORK}`,
      status: 200,
      body: outside,
    });
    await mount("bruno@northwind.test");
    const join = await screen.findByRole("button", { name: "Join this Work" });
    expect(
      screen.getByText("You're not in this Work yet. Join to follow it and see its messages."),
    ).toBeTruthy();
    expect(within(row("s2")).getByText("Waiting on your review")).toBeTruthy();
    const reads = (await roomReads()).length;
    fireEvent.click(join);
    await waitFor(() =>
      expect(screen.queryByRole("button", { name: "Join this Work" })).toBeNull(),
    );
    expect(
      await control.requests({ path: `/v1/spaces/northwind/rooms/${WORK}/join`, method: "POST" }),
    ).toHaveLength(1);
    // The read after the join may reach the engine a moment after the prompt goes.
    await expect.poll(async () => (await roomReads()).length).toBeGreaterThan(reads);
  });
});

describe("live updates and links", () => {
  it("takes a step update for this Work without a read, and ignores another Work's", async () => {
    await mount("alice@northwind.test");
    const reads = (await roomReads()).length;
    const update = (room: string) =>
      control.emitEvent("steps_update", {
        space_id: "northwind",
        room_id: room,
        step_id: "s3",
        step: { id: "s3", description: "Publish the release notes", status: "in_progress" },
      });
    await act(async () => void (await update("work-docs-refresh")));
    await act(async () => void (await update(WORK)));
    await waitFor(() =>
      expect(row("s3").querySelector('[data-step-mark="running"]')).not.toBeNull(),
    );
    expect((await roomReads()).length).toBe(reads);
  });

  it("opens a step's evidence in its room at its message", async () => {
    await mount("alice@northwind.test");
    fireEvent.click(within(row("s1")).getByRole("button", { name: "Message from Bruno" }));
    await waitFor(() => expect(location?.pathname).toBe("/dashboard/rooms/release-train"));
    expect(location?.state).toEqual({ targetMessageIndex: 2 });
  });
});
