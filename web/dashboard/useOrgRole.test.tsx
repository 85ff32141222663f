import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { tellMemoryListeners } from "../core/memoryListeners";
import { clearOrgRoleCache, useOrgRole } from "./useOrgRole";

const session = vi.hoisted(() => ({
  state: { sessionToken: "s1", space: "north", org: { id: 1, name: "North", space_id: "north" } },
}));
vi.mock("../core/AuthProvider", () => ({
  useAuthStateOptional: () => session.state,
  useAuthActions: () => ({ updateOrg: () => {} }),
}));

const backend = vi.hoisted(() => ({ role: "owner", asked: 0 }));
vi.mock("../core/appFetch", () => ({
  appFetch: async () => {
    backend.asked += 1;
    return new Response(JSON.stringify({ org: { role: backend.role } }), { status: 200 });
  },
}));

function Role() {
  return <p>{useOrgRole() ?? "unknown"}</p>;
}

beforeEach(() => {
  clearOrgRoleCache();
  backend.role = "owner";
  backend.asked = 0;
  session.state = {
    sessionToken: "s1",
    space: "north",
    org: { id: 1, name: "North", space_id: "north" },
  };
});

describe("useOrgRole's shared answer", () => {
  it("is asked once per session token and organisation", async () => {
    const view = render(<Role />);
    await screen.findByText("owner");
    view.rerender(<Role />);
    expect(backend.asked).toBe(1);
    // Another organisation under the same session token asks again.
    backend.role = "member";
    session.state = {
      sessionToken: "s1",
      space: "south",
      org: { id: 2, name: "South", space_id: "south" },
    };
    view.rerender(<Role />);
    await screen.findByText("member");
    expect(backend.asked).toBe(2);
  });

  it.each(["signIn", "signOut"] as const)("is forgotten at %s", async (moment) => {
    const view = render(<Role />);
    await screen.findByText("owner");
    view.unmount();
    tellMemoryListeners(moment);
    backend.role = "admin";
    render(<Role />);
    await screen.findByText("admin");
    expect(backend.asked).toBe(2);
  });
});
