import { act, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EngineClient } from "../core/engineClient";
import { AgentAvatar, MascotAvatar } from "./AgentAvatar";
import { resetAgentPhotos, setAvatarIndex } from "./agentPhotoStore";

const HASH = "c".repeat(64);
const AVATAR = { hash: HASH, mime: "image/png", updated_at_ms: 1 };
let fetches: string[];

function reducedMotion(reduce: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reduce && query.includes("reduce"),
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

beforeEach(() => {
  fetches = [];
  let n = 0;
  URL.createObjectURL = () => `blob:p${++n}`;
  URL.revokeObjectURL = () => {};
  vi.stubGlobal("fetch", async (url: string) => {
    fetches.push(url);
    return new Response(new Uint8Array([1, 2, 3]), { headers: { "Content-Type": "image/png" } });
  });
  reducedMotion(false);
  EngineClient.configure({ token: "et", refreshToken: null, space: "s1" }, {});
  resetAgentPhotos();
});

afterEach(() => {
  vi.unstubAllGlobals();
  EngineClient.reset();
});

describe("AgentAvatar", () => {
  it("shows one loaded photo in every avatar of a hash, from one request", async () => {
    const { container } = render(
      <>
        {Array.from({ length: 40 }, (_, i) => (
          <AgentAvatar key={i} name="Atlas" agentId="nw-atlas" avatar={AVATAR} />
        ))}
      </>,
    );
    await waitFor(() => expect(container.querySelectorAll("[data-avatar-photo]")).toHaveLength(40));
    expect(fetches).toHaveLength(1);
  });

  it("takes the record from the agent list when none is passed, and drops it with the list", async () => {
    act(() => setAvatarIndex([{ agent_id: "nw-mira", avatar: AVATAR }]));
    const { container } = render(<AgentAvatar name="Mira" agentType="user" agentId="nw-mira" />);
    await waitFor(() => expect(container.querySelector("[data-avatar-photo]")).not.toBeNull());
    act(() => setAvatarIndex([{ agent_id: "nw-mira", avatar: null }]));
    expect(container.querySelector("[data-avatar-photo]")).toBeNull();
    expect(container.querySelector("[data-avatar-placeholder]")).not.toBeNull();
  });

  it("falls back to the drawn avatar when the photo does not display", async () => {
    const { container } = render(<AgentAvatar name="Atlas" agentId="nw-atlas" avatar={AVATAR} />);
    await waitFor(() => expect(container.querySelector("img")).not.toBeNull());
    fireEvent.error(container.querySelector("img")!);
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("[data-mascot]")).not.toBeNull();
  });

  it("draws a person glyph for people and a mascot for agents without a photo", () => {
    const { container } = render(
      <>
        <AgentAvatar name="Mira" agentType="user" avatar={null} />
        <AgentAvatar name="Atlas" agentType="bot" avatar={null} />
      </>,
    );
    expect(container.querySelectorAll("[data-avatar-placeholder]")).toHaveLength(1);
    expect(container.querySelectorAll("[data-mascot]")).toHaveLength(1);
    expect(fetches).toHaveLength(0);
  });
});

describe("MascotAvatar motion", () => {
  const motionOf = (el: HTMLElement) =>
    el.querySelector("[data-mascot]")!.getAttribute("data-mascot");

  it("blinks at rest with its own phase and switches at once while working", () => {
    const { container, rerender } = render(<MascotAvatar name="Atlas" />);
    expect(motionOf(container)).toBe("blink");
    expect(container.querySelector("animate")!.getAttribute("begin")).toBe("-0.83s");
    rerender(<MascotAvatar name="Atlas" working />);
    expect(["turn", "look", "read"]).toContain(motionOf(container));
    expect(container.querySelector("animate")!.getAttribute("begin")).toBe("0s");
  });

  it.each([
    ["reduced motion, even while working", true, true, true],
    ["not animated and idle", false, false, false],
  ])("is still with %s", (_what, reduce, working, animated) => {
    reducedMotion(reduce);
    const { container } = render(
      <MascotAvatar name="Atlas" working={working} animated={animated} />,
    );
    expect(motionOf(container)).toBe("still");
    expect(container.querySelector("animate")).toBeNull();
  });
});
