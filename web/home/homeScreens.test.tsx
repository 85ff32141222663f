import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../core/apiError";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import { groupRoomsByKind, type RoomListEntry } from "../core/dashboardRules";
import { ToastProvider } from "../ui/ToastProvider";
import { HomePage } from "./HomePage";
import { WorksPage } from "./WorksPage";

const engine = vi.hoisted(() => ({
  calls: [] as { path: string; method: string }[],
  answers: [] as (() => Promise<unknown>)[],
}));

vi.mock("../core/engineJson", async (original) => ({
  ...(await original<typeof import("../core/engineJson")>()),
  engineJson: (path: string, init?: RequestInit) => {
    engine.calls.push({ path, method: init?.method ?? "GET" });
    const next = engine.answers.shift();
    return next ? next() : Promise.resolve(undefined);
  },
}));

vi.mock("../core/AuthProvider", () => ({
  useAuthState: () => ({ space: "nw", agentId: "me", org: null, user: { name: "Ada" } }),
  useProduct: () => "teams",
}));

const entry = (room_id: string, kind: Record<string, unknown>): RoomListEntry => ({
  room_id,
  name: room_id,
  kind,
  muted: false,
  is_member: true,
  unread_count: 0,
  thread_unread_count: 0,
  last_activity_at: Date.now() - 60_000,
});

function mount(path: string, rooms: RoomListEntry[], children: ReactNode, refreshRooms = vi.fn()) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <ToastProvider>
        <DashboardValuesProvider
          rooms={{ rooms, roomsByKind: groupRoomsByKind(rooms, new Set(), "me") }}
          actions={{ refreshRooms }}
        >
          {children}
        </DashboardValuesProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}

/** A promise the test settles by hand. */
function held() {
  let settle!: { resolve: (v: unknown) => void; reject: (e: unknown) => void };
  const promise = new Promise((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

beforeEach(() => {
  // jsdom has no scrolling; the list engine only needs the call to exist.
  Element.prototype.scrollTo ??= () => {};
  // Nor sizes: every element reads 600 px high, so the list shows its rows.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  engine.calls = [];
  engine.answers = [];
  localStorage.clear();
  localStorage.setItem("ovela_tour_done", "1");
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("deleting from the Conversations list", () => {
  it("shows a bare server status as Failed to delete and leaves the list alone", async () => {
    const refreshRooms = vi.fn(async () => {});
    engine.answers.push(() => Promise.reject(new ApiError(500, "Error 500")));
    mount(
      "/dashboard?tab=rooms&filter=groups",
      [entry("general", { type: "channel" })],
      <HomePage />,
      refreshRooms,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Delete channel" }));
    expect(screen.getByRole("dialog", { name: 'Delete channel "general"?' })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Failed to delete");
    expect(engine.calls).toEqual([{ path: "/v1/spaces/nw/rooms/general", method: "DELETE" }]);
    expect(refreshRooms).not.toHaveBeenCalled();
  });

  it("refreshes the room list after a delete", async () => {
    const refreshRooms = vi.fn(async () => {});
    mount(
      "/dashboard?tab=work&filter=tasks",
      [entry("t1", { type: "task", task_status: "done" })],
      <HomePage />,
      refreshRooms,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Delete task" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(refreshRooms).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("using a template on the Works page", () => {
  const templates = [
    entry("tpl-a", { type: "steps", is_template: true, steps: [] }),
    entry("tpl-b", { type: "steps", is_template: true, steps: [] }),
  ];

  it("runs one promotion at a time and enables Use again after a failure", async () => {
    const first = held();
    engine.answers.push(() => first.promise);
    mount("/dashboard/works", templates, <WorksPage />);
    fireEvent.click(screen.getByRole("radio", { name: /Templates/ }));
    fireEvent.click(screen.getByRole("button", { name: "Use tpl-a" }));
    expect(screen.getByRole("button", { name: "Use tpl-a" }).textContent).toBe("Creating…");
    const other = screen.getByRole("button", { name: "Use tpl-b" }) as HTMLButtonElement;
    expect(other.disabled).toBe(true);
    fireEvent.click(other);
    expect(engine.calls).toHaveLength(1);

    await act(async () => first.reject(new ApiError(409, "The template has no steps")));
    expect(await screen.findByText("The template has no steps")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Use tpl-b" }) as HTMLButtonElement).disabled).toBe(
      false,
    );
    expect(screen.getByRole("button", { name: "Use tpl-a" }).textContent).toBe("Use");
  });
});
