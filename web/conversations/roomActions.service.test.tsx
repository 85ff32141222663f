import {
  act,
  cleanup,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
} from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { AuthProvider } from "../core/AuthProvider";
import { ToastProvider } from "../ui/ToastProvider";
import { InviteModal } from "./InviteModal";
import type { RoomMember } from "./roomMembers";
import { storeSession } from "./testing/roomHarness";
import { useRoomActions, type RoomKind } from "./useRoomActions";
import { useRoomInvite } from "./useRoomInvite";
import { useWorkStart } from "./useWorkStart";

const control = useLocalService();

afterEach(() => cleanup());

const Wrapper = ({ children }: { children: ReactNode }) => (
  <ToastProvider>
    <AuthProvider>{children}</AuthProvider>
  </ToastProvider>
);

const roomPath = (room: string) => `/v1/spaces/northwind/rooms/${room}`;

/** The actions of one room with the screen's member list and notice line. */
function useActionsOf(room: string, status: string, initialMembers: RoomMember[]) {
  const [members, setMembersState] = useState(initialMembers);
  const [kind, setKind] = useState<RoomKind | null>({ type: "channel" });
  const [notice, setNotice] = useState<string | null>(null);
  const [left, setLeft] = useState(false);
  const token = "signed-in";
  const actions = useRoomActions({
    space: "northwind",
    room,
    token,
    status,
    kind,
    patchShown: (change) => change.kind && setKind(change.kind),
    members,
    setMembers: (update) => setMembersState(update),
    showNotice: setNotice,
    refreshRooms: () => {},
    leaveToDashboard: () => setLeft(true),
  });
  return { actions, members, notice, left, kind };
}

describe("room actions against the service", () => {
  it("archiving an open channel closes it first, then archives it, then leaves the room", async () => {
    await storeSession(control);
    const view = renderHook(() => useActionsOf("design", "active", []), { wrapper: Wrapper });
    act(() => view.result.current.actions.dialogs.archive.show());
    await act(() => view.result.current.actions.dialogs.archive.confirm());
    const calls = await control.requests({ path: `${roomPath("design")}/*`, method: "POST" });
    expect(calls.map((r) => r.path)).toEqual([
      `${roomPath("design")}/close`,
      `${roomPath("design")}/archive`,
    ]);
    expect(view.result.current.left).toBe(true);
    expect(view.result.current.actions.dialogs.archive.open).toBe(false);
  });

  it("a closed channel is archived without closing it again", async () => {
    await storeSession(control);
    const view = renderHook(() => useActionsOf("q3-retro", "closed", []), { wrapper: Wrapper });
    await act(() => view.result.current.actions.dialogs.archive.confirm());
    const calls = await control.requests({ path: `${roomPath("q3-retro")}/*`, method: "POST" });
    expect(calls.map((r) => r.path)).toEqual([`${roomPath("q3-retro")}/archive`]);
    expect(view.result.current.actions.dialogs.archive.error).toBeNull();
  });

  it("an archive the engine refuses keeps the dialog open with the engine's message", async () => {
    await storeSession(control);
    await control.script({
      method: "POST",
      path: `${roomPath("design")}/archive`,
      status: 409,
      body: { error: { code: "busy", message: "A Work still runs in this channel" } },
    });
    const view = renderHook(() => useActionsOf("design", "active", []), { wrapper: Wrapper });
    act(() => view.result.current.actions.dialogs.archive.show());
    await act(() => view.result.current.actions.dialogs.archive.confirm());
    expect(view.result.current.actions.dialogs.archive.error).toBe(
      "A Work still runs in this channel",
    );
    expect(view.result.current.actions.dialogs.archive.open).toBe(true);
    expect(view.result.current.left).toBe(false);
  });

  it("a refused role change shows at once, then is restored with a notice", async () => {
    await storeSession(control);
    await control.script({
      method: "PUT",
      path: `${roomPath("design")}/members/nw-chen/role`,
      status: 500,
      delayMs: 100,
    });
    const start: RoomMember[] = [
      { agent_id: "nw-alice", role: "owner" },
      { agent_id: "nw-chen", role: "member" },
    ];
    const view = renderHook(() => useActionsOf("design", "active", start), { wrapper: Wrapper });
    let done!: Promise<void>;
    act(() => {
      done = view.result.current.actions.changeRole("nw-chen", "admin");
    });
    expect(view.result.current.members[1]!.role).toBe("admin");
    await act(() => done);
    expect(view.result.current.members[1]!.role).toBe("member");
    expect(view.result.current.notice).toBe("Failed to change role");
  });

  it("a refused task status and assignee go back to what they were", async () => {
    await storeSession(control);
    await control.script({
      method: "PATCH",
      path: roomPath("task-upload-retries"),
      status: 500,
      times: 2,
    });
    const view = renderHook(() => useActionsOf("task-upload-retries", "active", []), {
      wrapper: Wrapper,
    });
    await act(() => view.result.current.actions.updateTaskStatus("done"));
    await act(() => view.result.current.actions.changeAssignee("nw-chen"));
    expect(view.result.current.kind).toEqual({
      type: "channel",
      task_status: undefined,
      owner: undefined,
    });
    const bodies = (
      await control.requests({ method: "PATCH", path: roomPath("task-upload-retries") })
    ).map((r) => r.body);
    expect(bodies).toEqual([{ task_status: "done" }, { assignee: "nw-chen" }]);
    // The new assignee joined the list at once and stays there.
    expect(view.result.current.members).toEqual([{ agent_id: "nw-chen", role: "member" }]);
  });

  it("a role change the engine takes stays, and a removal keeps the member's messages", async () => {
    await storeSession(control);
    const start: RoomMember[] = [
      { agent_id: "nw-alice", role: "owner" },
      { agent_id: "nw-chen", role: "member" },
    ];
    const view = renderHook(() => useActionsOf("design", "active", start), { wrapper: Wrapper });
    await act(() => view.result.current.actions.changeRole("nw-chen", "readonly"));
    expect(view.result.current.members[1]!.role).toBe("readonly");
    act(() => view.result.current.actions.dialogs.kick.ask({ agentId: "nw-chen", name: "Chen" }));
    await act(() => view.result.current.actions.dialogs.kick.confirm());
    const [removal] = await control.requests({ method: "DELETE", path: `${roomPath("design")}/*` });
    expect(removal!.path).toBe(`${roomPath("design")}/members/nw-chen`);
    expect(removal!.query).toMatchObject({ retain_messages: "true" });
    expect(view.result.current.members.map((m) => m.agent_id)).toEqual(["nw-alice"]);
  });
});

function InviteHarness() {
  const [notice, setNotice] = useState<string | null>(null);
  const invite = useRoomInvite({
    roomId: "design",
    onError: (error) => setNotice(error.message),
  });
  return (
    <>
      <p data-testid="notice">{notice}</p>
      <InviteModal
        agents={[
          {
            agent_id: "nw-bruno",
            name: "Bruno Silva",
            username: "bruno",
            agent_type: "user",
            key_id: null,
            created_at: "2025-01-01T00:00:00Z",
            revoked_at: null,
            avatar: null,
          },
        ]}
        currentMembers={["nw-alice"]}
        invites={invite.invites}
        myRole="owner"
        onToggleAgent={(id, on) => (on ? invite.addInvite(id) : invite.removeInvite(id))}
        onChangeRole={invite.setInviteRole}
        onInvite={() => void invite.handleInvite()}
        onClose={invite.resetInvite}
        inviting={invite.inviting}
      />
    </>
  );
}

describe("batch invitations", () => {
  it("a failed batch keeps the selection and shows the server's message", async () => {
    await storeSession(control);
    await control.script({
      method: "POST",
      path: `${roomPath("design")}/invite/batch`,
      status: 422,
      body: { error: { code: "seat_limit", message: "Your plan has no free seats" } },
    });
    render(<InviteHarness />, { wrapper: Wrapper });
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.change(screen.getByLabelText("Role of Bruno Silva"), {
      target: { value: "readonly" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Invite" }));
    await waitFor(() =>
      expect(screen.getByTestId("notice").textContent).toBe("Your plan has no free seats"),
    );
    expect(screen.getByRole("checkbox")).toHaveProperty("checked", true);
    expect(screen.getByLabelText("Role of Bruno Silva")).toHaveProperty("value", "readonly");
    const [sent] = await control.requests({ path: `${roomPath("design")}/invite/batch` });
    expect(sent!.body).toEqual({ invites: [{ agent_id: "nw-bruno", role: "readonly" }] });
  });
});

describe("the Work start band", () => {
  const queued = { type: "steps", queued: true, owner: "nw-alice", status: "active" };
  const mountBand = () =>
    renderHook(
      () =>
        useWorkStart({
          space: "northwind",
          room: "work-release-0-2",
          kind: queued,
          me: "nw-alice",
          orgRole: "owner",
          refreshRooms: vi.fn(),
        }),
      { wrapper: Wrapper },
    );

  it("a refusal keeps the band and says who may start", async () => {
    await storeSession(control);
    await control.script({
      method: "POST",
      path: `${roomPath("work-release-0-2")}/start`,
      status: 403,
      body: { error: { code: "forbidden", message: "no" } },
    });
    const view = mountBand();
    expect(view.result.current.startShown).toBe(true);
    act(() => view.result.current.start());
    await screen.findByText("Only the Work’s owner or a space admin can start it", undefined, {
      timeout: 5000,
    });
    expect(view.result.current.startShown).toBe(true);
    expect(view.result.current.starting).toBe(false);
  });

  it("an already started Work just hides the band, with no toast", async () => {
    await storeSession(control);
    await control.script({
      method: "POST",
      path: `${roomPath("work-release-0-2")}/start`,
      status: 409,
      body: { error: { code: "already_started", message: "Already started" } },
    });
    const view = mountBand();
    act(() => view.result.current.start());
    await waitFor(() => expect(view.result.current.startShown).toBe(false));
    expect(screen.queryByText("Already started")).toBeNull();
    const calls = await control.requests({ path: `${roomPath("work-release-0-2")}/start` });
    expect(calls.map((c) => c.body)).toEqual([{}]);
  });
});
