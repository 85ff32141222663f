import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { EngineClient } from "../core/engineClient";
import { mentionDirectoryOf } from "../core/mentions";
import { MessageBody } from "./MessageBody";

const setAgents = vi.hoisted(() => ({ loadSkillSetAgents: vi.fn() }));
vi.mock("./skillSetAgentsCache", () => setAgents);

type Win = Record<string, unknown>;

function fakeShell() {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  (window as unknown as Win).__ovelaShell = {
    invoke: async (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      return null;
    },
    callback: () => 1,
    dropCallback: () => {},
  };
  return calls;
}

afterEach(() => {
  delete (window as unknown as Win).__ovelaShell;
  vi.useRealTimers();
});

const agent = (id: string, username: string, extra: Partial<Agent> = {}): Agent => ({
  agent_id: id,
  name: username[0]!.toUpperCase() + username.slice(1),
  username,
  agent_type: "user",
  key_id: null,
  created_at: "",
  revoked_at: null,
  avatar: null,
  ...extra,
});

const AGENTS = [agent("a-1", "bob"), agent("a-2", "helper", { agent_type: "bot" })];

const SKILL_SET_ROOM = {
  room_id: "set-1",
  name: "Release crew",
  kind: { type: "skill_set", handle: "release-crew", status: "published" },
} as unknown as RoomListEntry;

function renderBody(text: string, waChips = false) {
  return render(
    <DashboardValuesProvider
      agents={{ agents: AGENTS, onlineAgents: new Set(["a-2"]) }}
      rooms={{ rooms: [SKILL_SET_ROOM] }}
      mentions={mentionDirectoryOf(AGENTS)}
    >
      <MessageBody text={text} variant="desktop" waChips={waChips} />
    </DashboardValuesProvider>,
  );
}

const boldTexts = (container: HTMLElement) =>
  [...container.querySelectorAll("strong")].map((el) => el.textContent);

describe("bold handles", () => {
  it.each([
    ["plain text", "ask @bob and @helper", ["@bob", "@helper"]],
    ["inline code", "use `@Override` here", []],
    ["a fence", "```java\n@Override\nvoid run() {}\n```", []],
    ["a link's text and address", "[a](https://x.org/@y) and https://x.org/@z", []],
    ["an e-mail address", "write to bob@example.org", []],
    ["here", "hi @here", ["@here"]],
    ["a trailing dot", "ping @team.bot.", ["@team"]],
    ["an agent id shown as its handle", "thanks @a-1", ["@bob"]],
    ["already bold", "**@bob** said", ["@bob"]],
  ])("%s", (_, text, expected) => {
    const { container } = renderBody(text);
    expect(boldTexts(container)).toEqual(expected);
  });

  it("keeps addresses whole", () => {
    const { container } = renderBody("mail bob@example.org or see https://x.org/@y");
    expect([...container.querySelectorAll("a")].map((a) => a.getAttribute("href"))).toEqual([
      "mailto:bob@example.org",
      "https://x.org/@y",
    ]);
  });
});

describe("handle cards", () => {
  it("opens after hovering and names nobody for an unknown handle", async () => {
    vi.useFakeTimers();
    const { container } = renderBody("who is @ghost?");
    const trigger = container.querySelector("strong")!;
    fireEvent.pointerEnter(trigger, { pointerType: "mouse" });
    expect(document.querySelector("[data-handle-card]")).toBeNull();
    act(() => void vi.advanceTimersByTime(350));
    expect(document.querySelector("[data-handle-card]")?.textContent).toBe("No one goes by @ghost");
    fireEvent.pointerLeave(trigger, { pointerType: "mouse" });
    act(() => void vi.advanceTimersByTime(150));
    expect(document.querySelector("[data-handle-card]")).toBeNull();
  });

  it("opens on focus with the agent and closes on Escape", () => {
    const { container } = renderBody("ask @helper");
    fireEvent.focus(container.querySelector("strong")!);
    const card = document.querySelector("[data-handle-card]")!;
    expect(card.textContent).toContain("Helper");
    expect(card.textContent).toContain("Agent");
    expect(card.textContent).toContain("Online");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(document.querySelector("[data-handle-card]")).toBeNull();
  });

  it("opens on a touch held 450 ms and swallows the click after it", () => {
    vi.useFakeTimers();
    const { container } = renderBody("ask @helper");
    const trigger = container.querySelector("strong")!;
    const clicked = vi.fn();
    container.addEventListener("click", clicked);
    fireEvent.pointerDown(trigger, { pointerType: "touch" });
    act(() => void vi.advanceTimersByTime(449));
    expect(document.querySelector("[data-handle-card]")).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(document.querySelector("[data-handle-card]")?.textContent).toContain("Online");
    fireEvent.pointerUp(trigger, { pointerType: "touch" });
    fireEvent.click(trigger);
    expect(clicked).not.toHaveBeenCalled();
  });

  it("closes when a touch lifts before 450 ms", () => {
    vi.useFakeTimers();
    const { container } = renderBody("ask @helper");
    const trigger = container.querySelector("strong")!;
    fireEvent.pointerDown(trigger, { pointerType: "touch" });
    act(() => void vi.advanceTimersByTime(200));
    fireEvent.pointerUp(trigger, { pointerType: "touch" });
    act(() => void vi.advanceTimersByTime(500));
    expect(document.querySelector("[data-handle-card]")).toBeNull();
  });

  it("shows a skill set with the agents that carry it", async () => {
    EngineClient.setSession({ token: "t", refreshToken: null, space: "north" });
    setAgents.loadSkillSetAgents.mockResolvedValue([{ agent_id: "a-1" }, { agent_id: "a-2" }]);
    const { container } = renderBody("ping @release-crew");
    fireEvent.focus(container.querySelector("strong")!);
    await act(async () => {});
    const card = document.querySelector("[data-handle-card]")!;
    expect(setAgents.loadSkillSetAgents).toHaveBeenCalledWith("north", "set-1");
    expect(card.textContent).toContain("Skill set");
    expect(card.textContent).toContain("2 agents");
    expect([...card.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["Helper", "Bob"]);
    expect(card.textContent).toContain("Mentioning it calls the ones in this channel.");
    EngineClient.reset();
  });

  it("says when a skill set's agents could not be loaded", async () => {
    EngineClient.setSession({ token: "t", refreshToken: null, space: "north" });
    setAgents.loadSkillSetAgents.mockRejectedValue(new Error("down"));
    const { container } = renderBody("ping @release-crew");
    fireEvent.focus(container.querySelector("strong")!);
    await act(async () => {});
    expect(document.querySelector("[data-handle-card]")!.textContent).toContain(
      "Couldn't load its agents",
    );
    EngineClient.reset();
  });

  it("draws no card for @here", () => {
    const { container } = renderBody("hi @here");
    fireEvent.focus(container.querySelector("strong")!);
    expect(document.querySelector("[data-handle-card]")).toBeNull();
  });
});

describe("links", () => {
  it("does nothing for a javascript: link", () => {
    const calls = fakeShell();
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    renderBody("[click](javascript:alert(1))");
    const link = screen.getByText("click");
    const event = fireEvent.click(link);
    expect(event).toBe(false);
    expect(calls).toEqual([]);
    expect(open).not.toHaveBeenCalled();
  });

  it("hands a desktop click and a middle click to the shell's open, never window.open", async () => {
    const calls = fakeShell();
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    renderBody("see https://example.org/docs");
    const link = screen.getByRole("link");
    expect(link.textContent).toBe("example.org/docs");
    expect(link.getAttribute("title")).toBe("https://example.org/docs");
    fireEvent.click(link);
    fireEvent(link, new MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 1 }));
    await act(async () => {});
    expect(calls.map((c) => c.args.path)).toEqual([
      "https://example.org/docs",
      "https://example.org/docs",
    ]);
    expect(open).not.toHaveBeenCalled();
  });

  it("opens a new tab in the web build", async () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    renderBody("[docs](https://example.org)");
    fireEvent.click(screen.getByText("docs"));
    await act(async () => {});
    expect(open).toHaveBeenCalledWith("https://example.org/", "_blank", "noopener,noreferrer");
  });
});

describe("the body", () => {
  it("shows images as text and loads nothing", () => {
    const { container } = renderBody(
      "![a cat](https://img.example.org/cat.png) ![](https://x.org/d.png)",
    );
    expect(container.querySelector("img")).toBeNull();
    expect(container.textContent).toBe("[image: a cat] [image: https://x.org/d.png]");
  });

  it("shows HTML as text", () => {
    const { container } = renderBody('<img src="x" onerror="alert(1)"> <b>bold</b>');
    expect(container.querySelector("img, b")).toBeNull();
  });

  it("draws front matter as a box before the body", () => {
    const { container } = renderBody("---\ntitle: Plan\nowner:\n---\nThe body");
    const box = container.querySelector("[data-front-matter]")!;
    expect([...box.querySelectorAll("dt, dd")].map((el) => el.textContent)).toEqual([
      "title",
      "Plan",
      "owner",
      "—",
    ]);
    expect(container.textContent).toContain("The body");
    expect(container.textContent).not.toContain("---");
  });

  it("renders a failed wa block as it stands and a good one as chips", () => {
    const bad = 'Pick\n```wa\n{"type":"cta_url","text":"Go","url":"http://x.org"}\n```';
    const { container, unmount } = renderBody(bad, true);
    expect(container.querySelector("[data-wa-block]")).toBeNull();
    expect(container.querySelector("code")?.textContent).toContain("cta_url");
    unmount();
    const good = bad.replace("http:", "https:");
    const view = renderBody(good, true);
    expect(view.container.querySelector("[data-wa-block='cta_url']")?.textContent).toContain(
      "x.org",
    );
    expect(view.container.querySelector("code")).toBeNull();
  });

  it("wraps a wide table in a sideways scroller", () => {
    const { container } = renderBody("| a | b |\n|---|---|\n| 1 | 2 |");
    expect(container.querySelector("[data-table-scroll] > table")).not.toBeNull();
  });
});

describe("inner HTML", () => {
  it("is set only by the diagram view", () => {
    const root = join(import.meta.dirname, "..");
    const setters: string[] = [];
    const walk = (dir: string) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) walk(path);
        else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) {
          if (readFileSync(path, "utf8").includes("dangerouslySetInnerHTML"))
            setters.push(path.slice(root.length + 1));
        }
      }
    };
    walk(root);
    expect(setters).toEqual(["conversations/MermaidView.tsx"]);
  });
});
