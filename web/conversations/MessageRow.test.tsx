import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { AccountError } from "../core/account";
import type { Entry } from "../core/entry";

const auth = vi.hoisted(() => ({
  switchOrg: vi.fn(async () => {}),
  state: {
    agentId: "nw-alice",
    space: "north",
    token: "t",
    org: { id: 1, name: "Harbor", space_id: "harbor" },
    orgs: [
      { id: 1, name: "Harbor", space_id: "harbor" },
      { id: 2, name: "North", space_id: "north" },
    ],
  },
}));
vi.mock("../core/AuthProvider", async (original) => ({
  ...(await original<typeof import("../core/AuthProvider")>()),
  useAuthState: () => auth.state,
  useAuthStateOptional: () => auth.state,
  useAuthActions: () => ({ switchOrg: auth.switchOrg }),
}));
vi.mock("../core/blocksStore", async (original) => ({
  ...(await original<typeof import("../core/blocksStore")>()),
  useIsBlocked: (id: string) => id === "nw-bruno",
}));
const account = vi.hoisted(() => ({ reportMessage: vi.fn() }));
vi.mock("../core/account", async (original) => ({
  ...(await original<typeof import("../core/account")>()),
  ...account,
}));
const reactions = vi.hoisted(() => ({ setReaction: vi.fn() }));
vi.mock("../core/roomMessages", async (original) => ({
  ...(await original<typeof import("../core/roomMessages")>()),
  ...reactions,
}));
vi.mock("../core/SSEManagerProvider", () => ({
  useSSEManager: () => ({ subscribeToRoom: () => ({ unsubscribe: () => {} }) }),
}));

import { resetBlocks } from "../core/blocksStore";
import { ToastProvider } from "../ui/ToastProvider";
import { TimelineRow, type TimelineRowProps } from "./MessageList";
import { ReportDialog } from "./moderation";
import { useReactions } from "./useReactions";

const said = (sender: string, global_index = 7, text = "hello there"): Entry => ({
  global_index,
  sender,
  timestamp_ms: Date.now() - 60_000,
  payload: {
    type: "message",
    message_id: `m-${sender}-${global_index}`,
    parts: [{ kind: "text", text }],
  },
});

function row(props: Partial<TimelineRowProps> & { msg: Entry }) {
  return render(
    <TimelineRow
      layout="desktop"
      prevMsg={null}
      isOwn={props.msg.sender === "nw-alice"}
      senderName={props.msg.sender}
      senderType="user"
      roomId="general"
      onReply={() => {}}
      onToggleReaction={() => {}}
      {...props}
    />,
  );
}

afterEach(() => {
  resetBlocks();
  vi.clearAllMocks();
});

describe("rows", () => {
  it("shows a pending own message with a spinner and no toolbar", () => {
    row({ msg: said("nw-alice", Date.now()) });
    expect(screen.getByRole("status", { name: "Loading" })).toBeTruthy();
    expect(document.querySelector("[data-hover-toolbar]")).toBeNull();
  });

  it("offers reply, copy, report and block on another member's message", () => {
    row({ msg: said("nw-chen") });
    for (const name of ["Add reaction", "Reply", "Copy message", "Report message", "Block nw-chen"])
      expect(screen.getByRole("button", { name })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Reply in thread" })).toBeNull();
  });

  it("shows a reply whose parent is not loaded as the original message", () => {
    const msg = said("nw-chen");
    msg.payload.reply_to = 3;
    row({ msg });
    const quote = document.querySelector("[data-reply-quote]")!;
    expect(quote.getAttribute("data-reply-quote")).toBe("3");
    expect(quote.getAttribute("title")).toBe("Load the original message");
    expect(quote.textContent).toBe("Original message");
  });

  it("collapses a blocked sender's message until Show, for that message only", () => {
    const { unmount } = render(
      <>
        <TimelineRow
          layout="desktop"
          msg={said("nw-bruno", 1, "first")}
          prevMsg={null}
          isOwn={false}
          senderName="Bruno"
        />
        <TimelineRow
          layout="desktop"
          msg={said("nw-bruno", 2, "second")}
          prevMsg={null}
          isOwn={false}
          senderName="Bruno"
        />
        <TimelineRow
          layout="desktop"
          msg={said("nw-bruno", 3, "third")}
          prevMsg={null}
          isOwn={false}
          senderName="Bruno"
          isHighlighted
        />
      </>,
    );
    expect(document.querySelectorAll("[data-blocked-message]")).toHaveLength(2);
    expect(screen.getByText("third")).toBeTruthy();
    fireEvent.click(screen.getAllByRole("button", { name: "Show" })[0]!);
    expect(screen.getByText("first")).toBeTruthy();
    expect(document.querySelectorAll("[data-blocked-message]")).toHaveLength(1);
    // Revealed until logout: the row drawn again stays open.
    unmount();
    render(
      <TimelineRow
        layout="desktop"
        msg={said("nw-bruno", 1, "first")}
        prevMsg={null}
        isOwn={false}
        senderName="Bruno"
      />,
    );
    expect(screen.getByText("first")).toBeTruthy();
  });
});

describe("ReportDialog", () => {
  it("switches to the message's organisation and sends once more after space_not_active", async () => {
    account.reportMessage
      .mockRejectedValueOnce(new AccountError(409, "space_not_active"))
      .mockResolvedValueOnce({ id: "r1" });
    const onClose = vi.fn();
    render(
      <ToastProvider>
        <ReportDialog spaceId="north" roomId="general" index={7} onClose={onClose} />
      </ToastProvider>,
    );
    const submit = screen.getByRole("button", { name: "Report" }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: "Spam" }));
    await act(async () => fireEvent.click(submit));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(auth.switchOrg).toHaveBeenCalledExactlyOnceWith(2);
    expect(account.reportMessage).toHaveBeenCalledTimes(2);
    expect(screen.getByText("Thanks. We review reports within 24 hours.")).toBeTruthy();
  });

  it("shows the failure under the form and stays open", async () => {
    account.reportMessage.mockRejectedValue(new Error("boom"));
    const onClose = vi.fn();
    render(
      <ToastProvider>
        <ReportDialog spaceId="north" roomId="general" index={7} onClose={onClose} />
      </ToastProvider>,
    );
    fireEvent.click(screen.getByRole("radio", { name: "Spam" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Report" })));
    expect((await screen.findByRole("alert")).textContent).toBe("Something went wrong. Try again.");
    expect(onClose).not.toHaveBeenCalled();
    expect(auth.switchOrg).not.toHaveBeenCalled();
  });
});

describe("useReactions", () => {
  const emoji = Array.from({ length: 20 }, (_, i) => String.fromCodePoint(0x1f600 + i));
  const full: Entry = {
    ...said("nw-chen", 9),
    reactions: emoji.map((e) => ({ emoji: e, count: 1, reacted: false })),
  };

  function useHarness() {
    const [messages, setMessages] = useState<Entry[]>([full]);
    const toggle = useReactions({
      space: "north",
      room: "general",
      me: "nw-alice",
      canReact: true,
      setMessages,
    });
    return { messages, toggle: toggle! };
  }

  it("refuses a 21st emoji and still toggles an existing one", async () => {
    reactions.setReaction.mockResolvedValue(null);
    const { result } = renderHook(useHarness);
    act(() => result.current.toggle(result.current.messages[0]!, "🚀"));
    expect(reactions.setReaction).not.toHaveBeenCalled();
    expect(result.current.messages[0]!.reactions).toHaveLength(20);
    act(() => result.current.toggle(result.current.messages[0]!, emoji[0]!));
    expect(reactions.setReaction).toHaveBeenCalledExactlyOnceWith(
      "north",
      "general",
      9,
      emoji[0],
      true,
    );
    expect(result.current.messages[0]!.reactions![0]).toMatchObject({ count: 2, reacted: true });
  });

  it("ignores a second toggle in flight and reverts a failed one", async () => {
    let fail!: (e: Error) => void;
    reactions.setReaction.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    const { result } = renderHook(useHarness);
    act(() => result.current.toggle(result.current.messages[0]!, emoji[1]!));
    act(() => result.current.toggle(result.current.messages[0]!, emoji[1]!));
    expect(reactions.setReaction).toHaveBeenCalledTimes(1);
    await act(async () => fail(new Error("down")));
    expect(result.current.messages[0]!.reactions![1]).toMatchObject({ count: 1, reacted: false });
  });

  it("is not offered without the right to react", () => {
    const { result } = renderHook(() =>
      useReactions({
        space: "north",
        room: "general",
        me: "nw-priya",
        canReact: false,
        setMessages: () => {},
      }),
    );
    expect(result.current).toBeUndefined();
  });
});
