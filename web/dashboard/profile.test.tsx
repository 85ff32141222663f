import { fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeServer } from "../shell/testing/signedOutHarness";
import { AgentPhoto } from "./AgentPhoto";
import { EditAgentDialog } from "./EditAgentDialog";
import { ProfileNameHeader } from "./profileKit";
import type { Agent } from "../core/dashboardRules";
import { ME, PEOPLE, mountAdmin, signInAs } from "./testing/adminHarness";

const [SAM, MIRA, ATLAS, GONE] = PEOPLE as [Agent, Agent, Agent, Agent];
const HASH = "d".repeat(64);

// Decoded sizes of the files the tests pick, by name; a name not listed does not decode.
let decodable: Record<string, [number, number]>;

class FakeImage {
  naturalWidth = 0;
  naturalHeight = 0;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  private source = "";
  get src() {
    return this.source;
  }
  set src(url: string) {
    this.source = url;
    const size = decodable[url.slice("blob:".length)];
    queueMicrotask(() => {
      if (size) {
        [this.naturalWidth, this.naturalHeight] = size;
        this.onload?.();
      } else this.onerror?.();
    });
  }
}

beforeEach(() => {
  decodable = { "me.png": [800, 600], "tall.png": [60, 400] };
  vi.stubGlobal("Image", FakeImage);
  URL.createObjectURL = (file: Blob) => `blob:${(file as File).name}`;
  URL.revokeObjectURL = () => {};
  fakeServer({});
});
afterEach(() => vi.unstubAllGlobals());

describe("who may edit", () => {
  it.each([
    ["member", [false, false, false]],
    ["admin", [false, false, true]],
    ["owner", [true, true, true]],
  ])("a %s gets the pencil on [person, self, agent]: %j", (role, expected) => {
    signInAs(role);
    mountAdmin(
      <>
        <ProfileNameHeader peer={SAM} />
        <ProfileNameHeader peer={MIRA} />
        <ProfileNameHeader peer={ATLAS} />
      </>,
    );
    expect([SAM, MIRA, ATLAS].map((p) => !!screen.queryByLabelText(`Edit ${p.name}`))).toEqual(
      expected,
    );
  });

  it.each([
    ["member", [false, true, false, false]],
    ["admin", [false, true, true, false]],
    ["owner", [true, true, true, false]],
  ])("a %s gets the photo editor on [person, self, agent, revoked]: %j", (role, expected) => {
    signInAs(role);
    mountAdmin(
      <>
        {[SAM, MIRA, ATLAS, GONE].map((agent) => (
          <div key={agent.agent_id} data-testid={agent.agent_id}>
            <AgentPhoto agent={agent} />
          </div>
        ))}
      </>,
    );
    expect(
      [SAM, MIRA, ATLAS, GONE].map(
        (a) => !!screen.getByTestId(a.agent_id).querySelector("input[type=file]"),
      ),
    ).toEqual(expected);
  });
});

describe("editing a name and handle", () => {
  const open = (agent: Agent, refreshAgents = vi.fn(async () => {})) => {
    signInAs("owner");
    mountAdmin(<EditAgentDialog agent={agent} onClose={() => {}} />, {
      actions: { refreshAgents },
    });
    return refreshAgents;
  };
  const save = () => screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;
  const handle = () => screen.getByLabelText("Username") as HTMLInputElement;

  it.each([
    ["a", "Username must be 2-40 characters"],
    [
      "atlas-",
      "Username must be lowercase letters, numbers, and hyphens (no leading/trailing hyphens)",
    ],
    ["at--las", "Username cannot contain consecutive hyphens"],
  ])("handle %j reads %j and cannot be saved", (typed, message) => {
    open(ATLAS);
    fireEvent.change(handle(), { target: { value: typed } });
    expect(screen.getByRole("alert").textContent).toBe(message);
    expect(save().disabled).toBe(true);
  });

  it("lowers capitals as they are typed and tests no unchanged handle", () => {
    open({ ...ATLAS, username: null, agent_id: "Atlas_Bot" });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.change(handle(), { target: { value: "AtlasBot" } });
    expect(handle().value).toBe("atlasbot");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("refuses an empty name once something changed", () => {
    open(SAM);
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.change(screen.getByLabelText("Display name"), { target: { value: "   " } });
    expect(screen.getByRole("alert").textContent).toBe("Name cannot be empty");
  });

  it("sends only the changed fields to the encoded path, then refreshes the members", async () => {
    const calls = fakeServer({ "PATCH /api/agents/nw%2Fatlas": { json: { ok: true } } });
    const refresh = open({ ...ATLAS, agent_id: "nw/atlas" });
    expect(screen.getByText(/ID stays nw\/atlas\./)).toBeTruthy();
    fireEvent.change(handle(), { target: { value: "atlas-2" } });
    fireEvent.click(save());
    await waitFor(() => expect(refresh).toHaveBeenCalled());
    expect(calls[0]).toMatchObject({ method: "PATCH", body: { username: "atlas-2" } });
  });

  it("shows the answer's error", async () => {
    fakeServer({
      "PATCH /api/agents/nw-atlas": { status: 409, json: { error: "That username is taken" } },
    });
    open(ATLAS);
    fireEvent.change(handle(), { target: { value: "nova" } });
    fireEvent.click(save());
    expect((await screen.findByRole("alert")).textContent).toBe("That username is taken");
  });
});

describe("choosing a photo", () => {
  const pick = (file: File) =>
    fireEvent.change(screen.getByLabelText("Choose a photo"), { target: { files: [file] } });
  const photo = (name: string, type = "image/png", size = 10) => {
    const file = new File(["x"], name, { type });
    Object.defineProperty(file, "size", { value: size });
    return file;
  };

  beforeEach(() => {
    signInAs("member");
    mountAdmin(<AgentPhoto agent={MIRA} />);
  });

  it("opens the crop dialog each time, even for the same file twice", async () => {
    const file = photo("me.png");
    pick(file);
    await screen.findByRole("dialog", { name: "Frame your photo" });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect((screen.getByLabelText("Choose a photo") as HTMLInputElement).value).toBe("");
    pick(file);
    await screen.findByRole("dialog", { name: "Frame your photo" });
  });

  it("keeps the crop dialog open with the message when the photo cannot be prepared", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    pick(photo("me.png"));
    const dialog = await screen.findByRole("dialog", { name: "Frame your photo" });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "This browser can't prepare the photo.",
    );
    expect(dialog.isConnected).toBe(true);
    expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(
      false,
    );
  });

  it.each([
    ["a 60 x 400 image", photo("tall.png"), "That image is too small. Use one at least 64 × 64."],
    [
      "a text file named as an image",
      photo("notes.png", ""),
      "That file is not an image this app can read.",
    ],
    [
      "a 20 MB file",
      photo("me.png", "image/jpeg", 20e6),
      "That file is too large to open. Use one under 15 MB.",
    ],
    ["a GIF", photo("me.gif", "image/gif"), "Use a PNG, JPEG or WebP image."],
  ])("refuses %s before the crop dialog", async (_what, file, message) => {
    pick(file);
    expect((await screen.findByRole("alert")).textContent).toBe(message);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("removing a photo", () => {
  it("deletes through the engine for one's own photo and clears it in the store", async () => {
    signInAs("member");
    const { EngineClient } = await import("../core/engineClient");
    const calls = fakeServer({
      "DELETE /v1/spaces/northwind/agents/nw-mira/avatar": { json: {} },
    });
    const patchAgentLocal = vi.fn();
    mountAdmin(
      <AgentPhoto
        agent={{ ...MIRA, avatar: { hash: HASH, mime: "image/png", updated_at_ms: 1 } }}
      />,
      { actions: { patchAgentLocal } },
    );
    expect(EngineClient.getSession().space).toBe("northwind");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    await waitFor(() =>
      expect(patchAgentLocal).toHaveBeenCalledWith({
        space_id: "northwind",
        agent_id: ME,
        avatar: null,
      }),
    );
    expect(calls.some((c) => c.method === "DELETE")).toBe(true);
  });
});
