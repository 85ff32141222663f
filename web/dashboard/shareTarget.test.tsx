import { fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import type { RoomListEntry } from "../core/dashboardRules";
import { groupRoomsByKind } from "../core/dashboardRules";
import { shareSummary, skippedNote } from "./shareSummary";
import {
  handShareToRoom,
  parseShare,
  subscribePendingShare,
  takePendingShare,
} from "./shareTarget";
import { ShareTargetHost } from "./ShareTargetHost";

const b64 = (text: string) => btoa(text);

function InRouter({ children }: { children: ReactNode }) {
  return <MemoryRouter initialEntries={["/dashboard"]}>{children}</MemoryRouter>;
}

describe("reading a share", () => {
  it("keeps readable files and counts broken and missing ones as skipped", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const share = parseShare(
      JSON.stringify({
        text: "look",
        skipped: 1.7,
        files: [
          { data: b64("png"), name: "a.png", type: "image/png" },
          { data: "%%%", name: "b.png" },
          { name: "c.png" },
          { data: b64("x"), name: "", type: 3 },
        ],
      }),
    );
    expect(share?.text).toBe("look");
    expect(share?.skipped).toBe(3);
    expect(share?.files.map((f) => [f.name, f.type])).toEqual([
      ["a.png", "image/png"],
      ["shared", ""],
    ]);
    expect(share?.files[0]?.size).toBe(3);
    expect(warn).toHaveBeenCalledWith("[share] Skipped a shared file that was not base64");
  });

  it.each<[string, unknown]>([
    ["an empty text", ""],
    ["not a text", 5],
    ["blank text and nothing else", JSON.stringify({ text: "  ", files: [] })],
  ])("gives nothing for %s", (_, raw) => {
    expect(parseShare(raw)).toBeNull();
  });

  it("logs a share that is not JSON", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(parseShare("{")).toBeNull();
    expect(warn).toHaveBeenCalledWith("[share] Unreadable share from the app shell");
  });

  it("keeps a share whose only file was too large", () => {
    expect(parseShare(JSON.stringify({ skipped: 1 }))).toEqual({ text: "", files: [], skipped: 1 });
  });
});

describe("handing a share to a room", () => {
  it("is taken once, by that room only, and tells the listeners", () => {
    const heard = vi.fn();
    const stop = subscribePendingShare(heard);
    handShareToRoom("r1", { text: "hi", files: [], skipped: 0 });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(takePendingShare("r2")).toBeNull();
    expect(takePendingShare("")).toBeNull();
    expect(takePendingShare("r1")?.text).toBe("hi");
    expect(takePendingShare("r1")).toBeNull();
    stop();
  });
});

describe("the share host", () => {
  const page = window as unknown as Record<string, unknown>;
  afterEach(() => {
    delete page.OvelaAndroid;
    delete page.__ovelaShareReady;
  });

  it("picks up content shared before it mounted and removes its callback on unmount", () => {
    page.OvelaAndroid = {
      getFcmToken: () => "",
      takeShare: () => JSON.stringify({ text: "early" }),
    };
    const { unmount } = render(<ShareTargetHost />, { wrapper: InRouter });
    expect(screen.getByRole("dialog", { name: "Share to" })).toBeTruthy();
    expect(typeof page.__ovelaShareReady).toBe("function");
    unmount();
    expect("__ovelaShareReady" in page).toBe(false);
  });

  it("does nothing outside the Android wrapper", () => {
    render(<ShareTargetHost />, { wrapper: InRouter });
    expect("__ovelaShareReady" in page).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

const file = (name: string) => new File(["x"], name, { type: "image/png" });

describe("the sheet's words", () => {
  it.each([
    [{ text: " look at this ", files: [], skipped: 0 }, "text: look at this", null],
    [{ text: "see", files: [file("a"), file("b")], skipped: 0 }, "text and 2 images: see", null],
    [{ text: "", files: [file("a")], skipped: 2 }, "1 image", "2 files too large to share"],
    [
      { text: "  ", files: [], skipped: 1 },
      null,
      "1 file too large to share. Files can be up to 10 MB.",
    ],
  ])("%#", (share, summary, note) => {
    expect(shareSummary(share)).toBe(summary);
    expect(skippedNote(share)).toBe(note);
  });
});

const room = (id: string, name: string, at: number): RoomListEntry =>
  ({ room_id: id, name, kind: null, last_activity_at: at }) as unknown as RoomListEntry;

const ROOMS = [
  room("general", "General", 10),
  room("dm.me.a-2", "", 30),
  room("design", "Design", 20),
  room("task-1", "Fix it", 40),
];
ROOMS[3]!.kind = { type: "task" };

function Where() {
  const location = useLocation();
  return <p data-testid="where">{location.pathname}</p>;
}

function renderHost() {
  return render(
    <MemoryRouter initialEntries={["/dashboard"]}>
      <DashboardValuesProvider
        rooms={{ rooms: ROOMS, roomsByKind: groupRoomsByKind(ROOMS, new Set(), "me") }}
        agents={{
          currentAgentId: "me",
          agents: [
            {
              agent_id: "a-2",
              name: "Bruno",
              username: "bruno",
              agent_type: "user",
              key_id: null,
              created_at: "",
              revoked_at: null,
              avatar: null,
            },
          ],
        }}
      >
        <Routes>
          <Route path="*" element={<Where />} />
        </Routes>
        <ShareTargetHost />
      </DashboardValuesProvider>
    </MemoryRouter>,
  );
}

describe("choosing a conversation", () => {
  const page = window as unknown as Record<string, unknown>;
  afterEach(() => {
    delete page.OvelaAndroid;
    delete page.__ovelaShareReady;
    takePendingShare("design");
  });

  const share = (form: object) => {
    page.OvelaAndroid = { getFcmToken: () => "", takeShare: () => JSON.stringify(form) };
  };

  it("lists channels and direct messages by activity and hands the share to the chosen room", () => {
    share({ text: "hello" });
    renderHost();
    const rows = [...document.querySelectorAll("[data-share-room]")].map((el) => [
      el.getAttribute("data-share-room"),
      el.querySelector("span:last-child")?.textContent,
    ]);
    expect(rows).toEqual([
      ["dm.me.a-2", "Bruno"],
      ["design", "Design"],
      ["general", "General"],
    ]);
    fireEvent.change(screen.getByLabelText("Find a conversation"), { target: { value: " DES " } });
    fireEvent.click(screen.getByText("Design"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("where").textContent).toBe("/dashboard/rooms/design");
    expect(takePendingShare("design")?.text).toBe("hello");
  });

  it("says when no conversation matches", () => {
    share({ text: "hello" });
    renderHost();
    fireEvent.change(screen.getByLabelText("Find a conversation"), { target: { value: "zzz" } });
    expect(screen.getByText("No conversations")).toBeTruthy();
  });

  it("drops the share on Cancel", () => {
    share({ text: "hello" });
    renderHost();
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(takePendingShare("design")).toBeNull();
    expect(screen.getByTestId("where").textContent).toBe("/dashboard");
  });

  it("shows only the note when the only file was too large", () => {
    share({ skipped: 1 });
    renderHost();
    expect(screen.getByRole("status").textContent).toBe(
      "1 file too large to share. Files can be up to 10 MB.",
    );
    expect(screen.queryByLabelText("Find a conversation")).toBeNull();
  });
});
