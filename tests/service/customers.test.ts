// Harbor Goods' WhatsApp customers as the inbox relies on them: the seeded
// rooms with external senders, the hand-off controls and generated rooms.

import { describe, expect, it } from "vitest";
import { useLocalService } from "./vitestHarness";

const control = useLocalService();

async function dana() {
  const who = await control.signIn("dana@harbor.test");
  const call = async (origin: string, path: string, auth: string) => {
    const res = await fetch(`${origin}${path}`, { headers: { Authorization: `Bearer ${auth}` } });
    return { status: res.status, body: (await res.json()) as unknown };
  };
  return {
    engine: (path: string) => call(control.origins.engine, `/v1/spaces/harbor${path}`, who.token),
    app: (path: string) => call(control.origins.app, path, who.sessionToken),
  };
}

type Room = { id: string; name: string; kind: Record<string, unknown>; unread_count: number };

describe("WhatsApp customers", () => {
  it("seeds seven customer rooms, the six new ones with external senders", async () => {
    const { engine } = await dana();
    const rooms = (await engine("/rooms")).body as Room[];
    const customers = rooms.filter((r) => r.kind.channel === "whatsapp");
    expect(customers.map((r) => r.id).sort()).toEqual([
      "wa-kwame-mensah",
      "wa-lena-fischer",
      "wa-maria-lopez",
      "wa-priya-shah",
      "wa-sofia-rossi",
      "wa-tomas-ruiz",
      "wa-yuki-tanaka",
    ]);
    expect(customers.find((r) => r.id === "wa-kwame-mensah")!.unread_count).toBeGreaterThan(0);
    const entries = (await engine("/rooms/wa-kwame-mensah/messages")).body as {
      entries?: { sender: string; sender_kind: string; sender_name: string }[];
    };
    const list = Array.isArray(entries) ? entries : (entries.entries ?? []);
    const customer = list.find((e) => e.sender.startsWith("wa-"))!;
    expect(customer.sender).toMatch(/^wa-[0-9a-f]{16}$/);
    expect(customer).toMatchObject({ sender_kind: "external", sender_name: "Kwame Mensah" });
    const maria = (await engine("/rooms/wa-maria-lopez/messages")).body;
    const mariaList = Array.isArray(maria) ? maria : ((maria as { entries?: [] }).entries ?? []);
    const seeded = (mariaList as { sender: string; sender_kind: string }[]).find(
      (e) => e.sender === "wa-34600111222",
    );
    expect(seeded?.sender_kind).toBe("user");
  });

  it("sets a state through the control and adds generated customers", async () => {
    const { engine, app } = await dana();
    await control.setHandoff("wa-tomas-ruiz", { active: true, by: "hb-alice", returns_at: null });
    expect((await app("/api/wa/rooms/wa-tomas-ruiz/handoff")).body).toMatchObject({
      active: true,
      by: "hb-alice",
      returns_at: null,
    });
    const ids = await control.addCustomers(8);
    expect(ids).toHaveLength(8);
    const rooms = (await engine("/rooms")).body as Room[];
    expect(rooms.filter((r) => ids.includes(r.id))).toHaveLength(8);
    const states = await Promise.all(
      ids.map(async (id) => (await app(`/api/wa/rooms/${id}/handoff`)).body),
    );
    expect(states).toContainEqual(expect.objectContaining({ opted_out: true }));
    expect(states).toContainEqual(expect.objectContaining({ active: true, by: null }));
    expect(states).toContainEqual(expect.objectContaining({ active: false, opted_out: false }));
  });
});
