import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ME, mountAdmin, PEOPLE, signInAs } from "../dashboard/testing/adminHarness";
import { InviteModal } from "./InviteModal";
import { JoinPrompt } from "./JoinPrompt";
import { RoomDetailsPanel, type RoomDetailsPanelProps } from "./RoomDetailsPanel";

// No request leaves the test: the mute setting and status lines are stubbed.
vi.mock("../core/roomCalls", async (original) => ({
  ...(await original<typeof import("../core/roomCalls")>()),
  getRoomNotifications: vi.fn(async () => ({ muted: true, source: "parent" })),
}));
vi.mock("../core/agentStatus", async (original) => ({
  ...(await original<typeof import("../core/agentStatus")>()),
  ensureAgentStatus: vi.fn(),
  loadAgentStatus: vi.fn(),
}));

const noop = () => {};

function panel(overrides: Partial<RoomDetailsPanelProps> = {}) {
  const props: RoomDetailsPanelProps = {
    room: "design",
    roomName: "design",
    agentId: ME,
    agents: PEOPLE,
    roomMeta: { kind: { type: "channel" }, status: "active", name: "design" },
    roomMembers: [
      { agent_id: ME, role: "member" },
      { agent_id: "nw-sam", role: "member" },
      { agent_id: "nw-atlas", role: "admin" },
    ],
    typingAgents: [],
    messageCount: 3,
    lastMessageAt: null,
    onlineAgents: new Set(),
    copiedId: false,
    onClose: noop,
    onCopyRoomId: noop,
    onUpdateTaskStatus: noop,
    onChangeAssignee: noop,
    onChangeRole: noop,
    onKickMember: noop,
    onInvite: noop,
    onEditRoom: noop,
    onArchiveRoom: noop,
    onDeleteRoom: noop,
    onJoin: noop,
    joining: false,
    ...overrides,
  };
  return mountAdmin(<RoomDetailsPanel {...props} />, {
    agents: { agents: PEOPLE, currentAgentId: ME },
  });
}

const members = () => within(document.querySelector<HTMLElement>("[data-members-section]")!);

describe("effective room role in the details", () => {
  beforeEach(() => signInAs("admin"));

  it("an organisation admin owns a channel: role choices, removal, archive and delete", async () => {
    const onChangeRole = vi.fn();
    panel({ onChangeRole });
    const role = await screen.findByLabelText("Role of Sam Ortiz");
    expect([...(role as HTMLSelectElement).options].map((o) => o.text)).toEqual([
      "Admin",
      "Member",
      "Read only",
    ]);
    fireEvent.change(role, { target: { value: "readonly" } });
    expect(onChangeRole).toHaveBeenCalledWith("nw-sam", "readonly");
    expect(members().getAllByRole("button", { name: "Remove from channel" })).toHaveLength(2);
    screen.getByRole("button", { name: "Archive channel" });
    screen.getByRole("button", { name: "Delete channel" });
    // No role choice on the member's own row.
    expect(screen.queryByLabelText("Role of Mira Chen")).toBeNull();
  });

  it("in a direct message the organisation role gives nothing: the person's card, no members", async () => {
    panel({
      room: `dm.${ME}.nw-sam`,
      roomMembers: [
        { agent_id: ME, role: "member" },
        { agent_id: "nw-sam", role: "member" },
      ],
    });
    await screen.findByText("Open in People");
    expect(document.querySelector("[data-members-section]")).toBeNull();
    expect(screen.queryByRole("button", { name: /Delete/ })).toBeNull();
  });
});

describe("a plain member's details", () => {
  beforeEach(() => signInAs("member"));

  it("shows roles as labels, no removal, and an admin row is not removable by anyone but owners", async () => {
    panel();
    await screen.findByText("Admin");
    expect(screen.queryByLabelText("Role of Sam Ortiz")).toBeNull();
    expect(screen.queryByRole("button", { name: "Remove from channel" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Archive channel" })).toBeNull();
    screen.getByRole("button", { name: "Edit channel" });
  });

  it("details that say the member is out show the join prompt for seeing and posting", async () => {
    const onJoin = vi.fn();
    panel({ isMember: false, onJoin });
    fireEvent.click(await screen.findByRole("button", { name: "Join channel" }));
    expect(onJoin).toHaveBeenCalled();
    screen.getByText("You're not in this channel yet. Join to see its messages and post.");
  });

  it("the mute row says the room is muted with its channel", async () => {
    panel();
    const row = await screen.findByRole("button", { name: "Unmute notifications" });
    expect(row.getAttribute("title")).toBe("Unmute notifications (muted with its channel)");
    expect(row.getAttribute("aria-pressed")).toBe("true");
  });
});

function inviteModal(myRole: string, invites: { agent_id: string; role: string }[]) {
  mountAdmin(
    <InviteModal
      agents={PEOPLE}
      currentMembers={[ME]}
      invites={invites}
      myRole={myRole}
      onToggleAgent={noop}
      onChangeRole={noop}
      onInvite={noop}
      onClose={noop}
      inviting={false}
    />,
  );
}

describe("invitations and join prompts", () => {
  beforeEach(() => signInAs("member"));

  it.each([
    ["admin", ["Member", "Read only"]],
    ["owner", ["Admin", "Member", "Read only"]],
  ])("a room %s hands out %j", (myRole, labels) => {
    inviteModal(myRole, [{ agent_id: "nw-sam", role: "member" }]);
    const role = screen.getByLabelText("Role of Sam Ortiz") as HTMLSelectElement;
    expect([...role.options].map((o) => o.text)).toEqual(labels);
    // Revoked people and current members are not candidates.
    expect(screen.queryByText("Gone")).toBeNull();
    expect(screen.queryByText("Mira Chen")).toBeNull();
  });

  it("a plain member may not invite", () => {
    inviteModal("member", []);
    screen.getByText("You don't have permission to invite members");
    expect(screen.getByRole("button", { name: "Invite" })).toHaveProperty("disabled", true);
  });

  it.each([
    [
      "closed",
      "steps",
      "This Work is closed, so it can't be joined. Only the people already in it see its messages.",
    ],
    [
      "archived",
      "task",
      "This task is archived, so it can't be joined. Only the people already in it see its messages.",
    ],
  ])("a %s %s explains itself without a button", (status, kind, text) => {
    mountAdmin(
      <JoinPrompt kind={kind} what="post here" onJoin={noop} joining={false} status={status} />,
    );
    screen.getByText(text);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("a Work's prompt joins 'this Work' and shows the failure under the button", async () => {
    mountAdmin(
      <JoinPrompt
        kind="steps"
        what="post here"
        onJoin={noop}
        joining={false}
        status="active"
        error="Couldn't join this Work. Try again."
      />,
    );
    screen.getByRole("button", { name: "Join this Work" });
    await waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe("Couldn't join this Work. Try again."),
    );
  });
});
