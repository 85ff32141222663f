// Harbor Goods' WhatsApp customers beyond Maria Lopez: one with the AI, one
// taken over by Alice with a return time, one who opted out, one with
// unread messages, one without any message and one whose room carries the
// number's "WA ·" prefix. Customer messages come from external senders
// ("wa-" and 16 hex digits). Generated customer rooms of mixed states serve
// large inboxes.

import { textEntry } from "./seed";
import type { RoomRec, World } from "./world";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const STAFF = ["hb-dana", "hb-alice", "hb-concierge"];

/** The external sender id of customer `n`. */
export const customerSender = (n: number): string =>
  `wa-${(0xc0ffee0000000000n + BigInt(n)).toString(16).padStart(16, "0")}`;

type Line = ["customer" | "bot" | "staff", string];

interface CustomerSeed {
  id: string;
  name: string;
  handoff: Record<string, unknown>;
  /** Minutes before now of the last line. */
  lastAgo: number;
  lines: Line[];
  /** Whether Dana has read the room. */
  read: boolean;
}

function addCustomer(world: World, space: string, n: number, seed: CustomerSeed): RoomRec {
  const now = world.now();
  const sender = customerSender(n);
  const people = space === "harbor" ? STAFF : world.agentsOf(space).map((a) => a.agent_id);
  const owner = people[0]!;
  const room = world.addRoom({
    id: seed.id,
    space,
    name: seed.name,
    kind: {
      type: "channel",
      channel: "whatsapp",
      customer: sender,
      customer_name: seed.name.replace(/^WA\s*·\s*/, ""),
      handoff: seed.handoff,
    },
    members: people.map((agent_id) => ({
      agent_id,
      role: agent_id === owner ? "owner" : "member",
    })),
    createdAt: now - 3 * DAY - n * MINUTE,
  });
  const bot = people.includes("hb-concierge") ? "hb-concierge" : owner;
  seed.lines.forEach(([role, text], i) => {
    const from = role === "customer" ? sender : role === "bot" ? bot : owner;
    const payload = textEntry(text);
    payload.message_id = `seed-${room.id}-${i}`;
    const at = now - (seed.lastAgo + (seed.lines.length - 1 - i) * 7) * MINUTE;
    world.append(room, from, payload, at);
  });
  if (seed.read) {
    const last = room.entries.at(-1)?.global_index ?? 0;
    for (const m of room.members) room.offsets.set(m.agent_id, { index: last, at_ms: now });
  }
  return room;
}

const AI = { active: false, by: null, since: null, returns_at: null, opted_out: false };

export function seedCustomers(world: World): void {
  const now = world.now();
  const seeds: CustomerSeed[] = [
    {
      id: "wa-kwame-mensah",
      name: "Kwame Mensah",
      handoff: AI,
      lastAgo: 10,
      lines: [
        ["customer", "Hi, do you ship to Accra?"],
        ["bot", "We do! Delivery takes 5 to 8 working days."],
        ["customer", "Great, and can I pay on delivery?"],
        ["customer", "Also, is the blue kettle back in stock?"],
      ],
      read: false,
    },
    {
      id: "wa-priya-shah",
      name: "Priya Shah",
      handoff: {
        active: true,
        by: "hb-alice",
        since: now - 40 * MINUTE,
        returns_at: now + 2 * HOUR,
        opted_out: false,
      },
      lastAgo: 30,
      lines: [
        ["customer", "My parcel arrived damaged."],
        ["bot", "I'm sorry to hear that. Let me get a colleague."],
        ["staff", "Hi Priya, could you send a photo of the box?"],
      ],
      read: true,
    },
    {
      id: "wa-tomas-ruiz",
      name: "Tomás Ruiz",
      handoff: AI,
      lastAgo: 3 * 60,
      lines: [
        ["customer", "What are your opening hours?"],
        ["bot", "We answer every day from 8 AM to 8 PM."],
      ],
      read: true,
    },
    {
      id: "wa-sofia-rossi",
      name: "WA · Sofia Rossi",
      handoff: AI,
      lastAgo: 5 * 60,
      lines: [
        ["customer", "Thanks for the quick refund!"],
        ["bot", "You're welcome, Sofia."],
      ],
      read: true,
    },
    {
      id: "wa-lena-fischer",
      name: "Lena Fischer",
      handoff: { ...AI, opted_out: true },
      lastAgo: 26 * 60,
      lines: [
        ["customer", "Please stop sending me offers."],
        ["bot", "Done. You will not get more messages from us."],
      ],
      read: true,
    },
    {
      id: "wa-yuki-tanaka",
      name: "Yuki Tanaka",
      handoff: AI,
      lastAgo: 0,
      lines: [],
      read: true,
    },
  ];
  seeds.forEach((seed, i) => addCustomer(world, "harbor", i + 1, seed));
}

const QUESTIONS = [
  "Where is my order?",
  "Can I change the delivery address?",
  "Do you have this in a larger size?",
  "How do I return an item?",
  "Is there a discount for two?",
];

/** Adds `count` customer rooms of mixed states to `space`; answers their ids. */
export function addCustomerRooms(world: World, space: string, count: number): string[] {
  const now = world.now();
  let first = 0;
  while (world.rooms.has(`wa-gen-${first}`)) first += 1;
  const ids: string[] = [];
  for (let n = first; n < first + count; n++) {
    const kind = n % 4;
    const handoff =
      kind === 1
        ? { active: true, by: "hb-dana", since: now - HOUR, returns_at: now + (1 + (n % 7)) * HOUR }
        : kind === 2
          ? { ...AI, opted_out: true }
          : kind === 3
            ? { active: true, by: null, since: now - 2 * HOUR, returns_at: null }
            : AI;
    const room = addCustomer(world, space, 1000 + n, {
      id: `wa-gen-${n}`,
      name: n % 10 === 0 ? `WA · Customer ${n}` : `Customer ${n}`,
      handoff,
      lastAgo: 1 + n,
      lines: [
        ["customer", QUESTIONS[n % QUESTIONS.length]!],
        ["bot", "Thanks, let me check that for you."],
      ],
      read: n % 3 !== 0,
    });
    ids.push(room.id);
  }
  return ids;
}
