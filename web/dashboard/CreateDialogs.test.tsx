import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Agent } from "../core/dashboardRules";
import { CreateDocDialog, CreateRoomDialog, CreateTaskDialog } from "./CreateDialogs";

const engine = vi.hoisted(() => ({
  calls: [] as { path: string; body: unknown }[],
  answers: [] as (unknown | Error)[],
}));

vi.mock("../core/engineJson", async (original) => ({
  ...(await original<typeof import("../core/engineJson")>()),
  engineJson: async (path: string, init?: RequestInit) => {
    engine.calls.push({ path, body: init?.body ? JSON.parse(String(init.body)) : undefined });
    const answer = engine.answers.shift();
    if (answer instanceof Error) throw answer;
    return answer;
  },
}));

const session = vi.hoisted(() => ({
  token: "tok" as string | null,
  space: "s 1" as string | null,
}));
vi.mock("../core/AuthProvider", () => ({ useAuthState: () => session }));

const member = (id: string, name: string, revoked: string | null = null) =>
  ({ agent_id: id, name, agent_type: "user", revoked_at: revoked, avatar: null }) as Agent;
const agents = [member("a1", "Ada"), member("b2", "Bo"), member("gone", "Gone", "2025-01-01")];

function Host({ which }: { which: "room" | "task" | "doc" }) {
  const [open, setOpen] = useState(true);
  const [busy, setBusy] = useState(false);
  const props = { busy, setBusy, onClose: () => setOpen(false) };
  if (!open) return <p>closed</p>;
  if (which === "room") return <CreateRoomDialog {...props} agents={agents} refresh={refresh} />;
  if (which === "task") return <CreateTaskDialog {...props} agents={agents} refresh={refresh} />;
  return <CreateDocDialog {...props} refreshRooms={refreshRooms} openDoc={openDoc} />;
}

const refresh = vi.fn(async () => {});
const refreshRooms = vi.fn(async () => {});
const openDoc = vi.fn();

beforeEach(() => {
  engine.calls = [];
  engine.answers = [];
  session.token = "tok";
  session.space = "s 1";
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe("New channel", () => {
  it("creates the room without an invitation when no member is ticked", async () => {
    engine.answers = [{ id: "r9" }];
    render(<Host which="room" />);
    expect(screen.queryByLabelText("Gone")).toBeNull();
    type("Channel name", "launch");
    fireEvent.click(screen.getByRole("button", { name: "Create channel" }));
    await screen.findByText("closed");
    expect(engine.calls).toEqual([
      { path: "/v1/spaces/s%201/rooms", body: { name: "launch", room_type: "group" } },
    ]);
    expect(refresh).toHaveBeenCalled();
  });

  it("invites the ticked members into the new room", async () => {
    engine.answers = [{ meta: { id: "r/9" } }, undefined];
    render(<Host which="room" />);
    type("Channel name", "launch");
    type("Description (optional)", "Ship it");
    fireEvent.click(screen.getByLabelText("Ada"));
    expect(screen.getByText("1 agent selected")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Bo"));
    expect(screen.getByText("2 agents selected")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Create channel" }));
    await screen.findByText("closed");
    expect(engine.calls[1]).toEqual({
      path: "/v1/spaces/s%201/rooms/r%2F9/invite/batch",
      body: {
        invites: [
          { agent_id: "a1", role: "member" },
          { agent_id: "b2", role: "member" },
        ],
      },
    });
  });

  it("stays open with its inputs when the create fails", async () => {
    engine.answers = [new Error("Error 500")];
    render(<Host which="room" />);
    type("Channel name", "launch");
    fireEvent.click(screen.getByRole("button", { name: "Create channel" }));
    await waitFor(() =>
      expect(screen.getByRole("button", { name: "Create channel" })).toBeTruthy(),
    );
    expect(screen.getByLabelText<HTMLInputElement>("Channel name").value).toBe("launch");
    expect(console.warn).toHaveBeenCalledWith(
      "[dashboard-layout] Create room failed",
      expect.anything(),
    );
  });

  it("retries only the invitation into the channel it made when the invitation failed", async () => {
    engine.answers = [{ id: "r9" }, new Error("Error 503"), undefined];
    render(<Host which="room" />);
    type("Channel name", "launch");
    fireEvent.click(screen.getByLabelText("Ada"));
    const submit = screen.getByRole("button", { name: "Create channel" }) as HTMLButtonElement;
    fireEvent.click(submit);
    await waitFor(() => expect(engine.calls).toHaveLength(2));
    await waitFor(() => expect(submit.disabled).toBe(false));
    expect(screen.queryByText("closed")).toBeNull();
    fireEvent.click(submit);
    await screen.findByText("closed");
    expect(engine.calls.map((c) => c.path)).toEqual([
      "/v1/spaces/s%201/rooms",
      "/v1/spaces/s%201/rooms/r9/invite/batch",
      "/v1/spaces/s%201/rooms/r9/invite/batch",
    ]);
  });

  it("does nothing without a space", () => {
    session.space = null;
    render(<Host which="room" />);
    type("Channel name", "launch");
    fireEvent.click(screen.getByRole("button", { name: "Create channel" }));
    expect(engine.calls).toEqual([]);
    expect(screen.queryByText("closed")).toBeNull();
  });
});

describe("New task", () => {
  it("sends the assignee only when one is chosen", async () => {
    engine.answers = [{ id: "t1" }];
    render(<Host which="task" />);
    type("Task title", "Fix uploads");
    type("Assignee (optional)", "b2");
    fireEvent.click(screen.getByRole("button", { name: "Create task" }));
    await screen.findByText("closed");
    expect(engine.calls[0]!.body).toEqual({
      name: "Fix uploads",
      room_type: "task",
      assignee: "b2",
    });
  });
});

describe("New doc", () => {
  it("cannot be submitted with a title of blanks", () => {
    render(<Host which="doc" />);
    type("Title", "   ");
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Create doc" }).disabled).toBe(
      true,
    );
  });

  it("opens the new document by the id in meta once the rooms are refreshed", async () => {
    engine.answers = [{ meta: { id: "d7" } }];
    render(<Host which="doc" />);
    type("Title", "  Plan  ");
    fireEvent.click(screen.getByRole("button", { name: "Create doc" }));
    await waitFor(() => expect(openDoc).toHaveBeenCalledWith("d7"));
    expect(engine.calls[0]!.body).toEqual({ name: "Plan", room_type: "doc" });
    expect(refreshRooms).toHaveBeenCalled();
  });
});
