// Seeded data of the local service: an organisation of each edition with its
// space, people and agents, channels, direct messages, a task, a Work, a few
// hundred messages with Markdown and code, and threads. Deterministic: the
// same messages in the same order on every start (times are relative to now).

import { seedHome } from "./seedHome";
import { seedCustomers } from "./seedCustomers";
import { seedInbox } from "./seedInbox";
import { seedRoomStates } from "./seedRoomStates";
import { seedSkills } from "./skillsSeed";
import type { AgentRec, EntryRec, OrgRole, Product, RoomMember, RoomRec, World } from "./world";

export const DEMO_PASSWORD = "ovela-demo";

export interface DemoAccount {
  email: string;
  password: string;
  name: string;
  orgs: { name: string; space_id: string; product: Product; role: OrgRole; agent_id: string }[];
}

interface PersonSeed {
  name: string;
  email: string;
  memberships: { org: "northwind" | "harbor"; role: OrgRole; agentId: string }[];
}

const PEOPLE: PersonSeed[] = [
  {
    name: "Alice Martin",
    email: "alice@northwind.test",
    memberships: [
      { org: "northwind", role: "owner", agentId: "nw-alice" },
      { org: "harbor", role: "admin", agentId: "hb-alice" },
    ],
  },
  {
    name: "Bruno Silva",
    email: "bruno@northwind.test",
    memberships: [{ org: "northwind", role: "admin", agentId: "nw-bruno" }],
  },
  {
    name: "Chen Wei",
    email: "chen@northwind.test",
    memberships: [{ org: "northwind", role: "member", agentId: "nw-chen" }],
  },
  {
    name: "Priya Raman",
    email: "priya@northwind.test",
    memberships: [{ org: "northwind", role: "member", agentId: "nw-priya" }],
  },
  {
    name: "Dana Okafor",
    email: "dana@harbor.test",
    memberships: [{ org: "harbor", role: "owner", agentId: "hb-dana" }],
  },
];

const ORGS = {
  northwind: { name: "Northwind Labs", space_id: "northwind", product: "teams" as Product },
  harbor: { name: "Harbor Goods", space_id: "harbor", product: "business" as Product },
};

const BOTS: { space: string; id: string; name: string; username: string; online: boolean }[] = [
  { space: "northwind", id: "nw-atlas", name: "Atlas", username: "atlas", online: true },
  { space: "northwind", id: "nw-scout", name: "Scout", username: "scout", online: true },
  { space: "northwind", id: "nw-quill", name: "Quill", username: "quill", online: false },
  {
    space: "harbor",
    id: "hb-concierge",
    name: "Harbor Concierge",
    username: "concierge",
    online: true,
  },
];

export const DEMO_ACCOUNTS: DemoAccount[] = PEOPLE.map((p) => ({
  email: p.email,
  password: DEMO_PASSWORD,
  name: p.name,
  orgs: p.memberships.map((m) => ({ ...ORGS[m.org], role: m.role, agent_id: m.agentId })),
}));

/** Agent tokens of the seeded agents, for sign-in with a token. */
export const DEMO_BOT_TOKENS: Record<string, string> = Object.fromEntries(
  BOTS.map((b) => [b.id, `ovela_${b.id}_demo-${b.username}-secret`]),
);

// A small deterministic generator, so the seed is the same on every start.
export function generator(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)]!,
  };
}

const FENCE = "```";

const GENERAL = [
  "Morning all! Standup notes are in the doc, shout if I missed anything.",
  "Reminder: **Friday demo** at 15:00. Bring one thing you shipped this week.",
  "Who has the key to the small meeting room? It's locked again 🔒",
  "Welcome to the team, @priya! 🎉",
  "Lunch order closes at 11:30 — *tacos* or *ramen*?",
  "The office wifi will be down for ~10 minutes at 18:00 for the router swap.",
  "Quick poll:\n\n1. Keep the weekly sync on Monday\n2. Move it to Tuesday\n3. Make it async\n\nReply with a number.",
  "> Done is better than perfect.\n\nPinned for everyone fighting the release checklist this week.",
  "Thanks @atlas for the summary, that saved me an hour.",
  "Heads up: the staging database is being restored from last night's snapshot.",
  "I'm out tomorrow afternoon, @bruno covers on-call.",
  "New hire onboarding checklist is updated: [onboarding](https://example.org/onboarding).",
  "Can someone review the holiday calendar? I want to publish it by Thursday.",
  "Coffee machine is fixed ☕ — huge thanks to Chen.",
  "Retro on Friday: what went well, what didn't, one thing to change.",
  "@scout can you pull the numbers for last month's support tickets?",
  "| Team | On call |\n|---|---|\n| Platform | Bruno |\n| Web | Chen |\n| Agents | Atlas |",
  "The all-hands recording is up. Skip to 24:10 for the roadmap part.",
  "Please update your status when you're heads down, it helps a lot.",
  "Reminder to submit expenses before the end of the month.",
];

const ENGINEERING = [
  `The upload retry still races with the abort. Minimal repro:\n\n${FENCE}ts\nconst controller = new AbortController();\nconst upload = uploadAttachment(space, room, file, controller.signal);\ncontroller.abort();\nawait upload; // sometimes resolves instead of rejecting\n${FENCE}`,
  `Found it: we never checked the signal between the PUT and the complete call.\n\n${FENCE}diff\n   await putToStore(put_url, put_headers, file);\n+  signal.throwIfAborted();\n   return complete(space, room, upload.upload_id);\n${FENCE}`,
  "CI is green again after pinning the browser image. @chen can you rebase your branch?",
  `Benchmarks for the asset table lookups:\n\n| case | p50 | p99 |\n|---|---|---|\n| hit | 41 ns | 90 ns |\n| miss | 38 ns | 85 ns |\n\nPerfect hash is doing its job.`,
  `Anyone know why this query is slow?\n\n${FENCE}sql\nSELECT room_id, max(global_index)\nFROM entries\nWHERE space_id = $1 AND timestamp_ms > $2\nGROUP BY room_id;\n${FENCE}\n\nThere's an index on (space_id, room_id).`,
  "You need (space_id, timestamp_ms) for that filter, the room index doesn't help the range scan.",
  `Log rotation works, but watch the boundary:\n\n${FENCE}cpp\nif (size_ + record.size() > kMaxBytes && size_ > 0) {\n  restart_file();\n}\nwrite(record);\n${FENCE}`,
  "@atlas please open a PR that adds the missing abort check and a test for it.",
  "On it. I'll add a table test for abort before create, between PUT and complete, and after complete.",
  `Reminder of the branch rules:\n\n- \`main\` is always releasable\n- one topic per branch\n- squash on merge\n- no force-push after review started`,
  `Stream reconnect schedule for reference:\n\n${FENCE}text\n1 s → 2 s → 4 s → 8 s → 16 s → 30 s → 30 s …\n${FENCE}\n\nAny success resets it to 1 s.`,
  "The flaky test was a timer leak: the silence timer survived the teardown.",
  `Here's the config I use locally:\n\n${FENCE}bash\nexport OVELA_ENGINE_ORIGIN=http://127.0.0.1:8787\nexport OVELA_APP_ORIGIN=http://127.0.0.1:8788\nscripts/run\n${FENCE}`,
  "Rolling the staging engine to the new build now, expect a short blip on the streams.",
  `JSON shape for the room list is unchanged, only \`thread_activity_at\` is new:\n\n${FENCE}json\n{ "id": "engineering", "unread_count": 3, "thread_activity_at": 1718000000000 }\n${FENCE}`,
  "Code freeze for 0.2 starts Thursday noon. Anything not merged by then goes to 0.3.",
  "I'd rather not add another cache here; the 60 s TTL one already covers it.",
  "Profiled the timeline: most of the time is in Markdown parsing, not rendering.",
  "@scout can you collect the crash reports from the last release and group them by stack?",
  "Grouped: 14 reports, 3 distinct stacks. Top one is a null `kind` on archived rooms.",
  `Patch for the null kind:\n\n${FENCE}ts\nconst type = typeof room.kind?.type === "string" ? room.kind.type : "channel";\n${FENCE}`,
  "LGTM, ship it 🚀",
  "Tracking the WebKit zoom bug upstream; workaround stays until 2.46.",
  "Who owns the release notes this time? I can draft them if nobody does.",
];

const DESIGN = [
  "New sidebar mockups are in Figma, page *Navigation v3*.",
  "I tried the accent at 90% saturation, it's much calmer on dark.",
  "Can we keep the unread dot and drop the count on muted rooms?",
  "**Feedback welcome** on the empty states: friendly, short, one action each.",
  "Icons are exported as SVG at 24 px with a 1.5 px stroke.",
  "Type scale: 12 / 14 / 16 / 20 / 24. Anything else is a smell.",
  "The composer feels cramped at 800 px wide; let's hide the hint text below 900.",
  "Dark mode contrast check passed AA everywhere except the tertiary text.",
  "@quill could you rewrite the onboarding copy to be half as long?",
  "Done — three sentences instead of seven. Draft is in the doc.",
];

const RANDOM = [
  "Anyone up for a board game night next week? 🎲",
  "Found a great bakery two streets down, the cardamom buns are unreal.",
  "My cat walked over the keyboard and opened 14 terminal windows.",
  "Book recommendation: *The Design of Everyday Things*. Still holds up.",
  "It's raining again. Classic.",
  "Playlist for focus time: lo-fi, no lyrics, long tracks.",
  "Who left the plant on my desk? It's lovely, thank you 🌱",
  "Fun fact: the first bug was an actual moth, 1947.",
];

const RELEASE = [
  "Release checklist for **0.2**:\n\n- [x] changelog\n- [x] version bump\n- [ ] smoke test on a clean machine\n- [ ] announce",
  "Smoke test on a clean Debian 12 VM passed. Startup is ~0.8 s to first paint.",
  "@atlas tag the release candidate once the last PR lands.",
  "Tagged `v0.2.0-rc.1`. Artifacts are uploading.",
  "Found one regression in the deep links, fix is small. Holding the release for it.",
  "Fix merged, rc.2 tagged.",
];

const DM_ATLAS = [
  "@atlas can you summarise what changed in the upload code this week?",
  "Summary:\n\n1. Abort is checked between every step\n2. GIFs are never re-encoded\n3. Nameless pasted images get `image.png`\n\nTwo PRs, both reviewed.",
  "Nice. Any open risks?",
  "One: the object store answers 403 for expired download addresses; the client refreshes the address once. It's covered by a test.",
  "Please draft the release notes from the merged PRs.",
  "Drafted in the release doc. I kept it to user-visible changes.",
];

const DM_BRUNO = [
  "Hey, do you have 10 minutes for the on-call handover?",
  "Sure, after lunch?",
  "Perfect. Main thing: the staging restore is still running.",
  "Got it, I'll keep an eye on it.",
];

const TASK = [
  "Uploads sometimes resolve after the user cancelled them. Steps to reproduce are in engineering.",
  "Assigned to @atlas, due Friday.",
  "Reproduced locally with a 2 MB PNG and a slow store (500 ms delay).",
  "Root cause: no abort check between the PUT and the complete call.",
  "PR is up with tests for the three abort points.",
];

const HARBOR_GENERAL = [
  "Welcome to Harbor Goods! This is where the team talks; customers are in the inbox.",
  "The concierge now answers shipping questions on its own. Review its replies this week.",
  "Stock update: the blue ceramic mugs are back 🎉",
  "Reminder: refunds over €100 need a person to approve them.",
  "@concierge please hand over any complaint about broken items to a person.",
  "Will do. I'll tag the room and notify whoever is on shift.",
];

const CUSTOMER = [
  ["customer", "Hola! Did my order #4821 ship yet?"],
  ["bot", "Hi Maria! Yes, order **#4821** left our warehouse yesterday. Tracking: `HG-4821-ES`."],
  ["customer", "Great, when will it arrive?"],
  ["bot", "Usually 3–5 working days to Spain, so by Friday at the latest."],
  ["customer", "One mug arrived broken in my last order though 😕"],
  [
    "bot",
    "I'm sorry about that! I'm handing you over to a colleague who can arrange a replacement.",
  ],
  ["staff", "Hi Maria, Dana here. I've sent a replacement mug, no need to return the broken one."],
  ["customer", "Thank you so much!"],
] as const;

const THREAD_REPLIES = [
  "Agreed.",
  "I can take this one.",
  "Let's discuss at standup.",
  "Added a test for it.",
  "Can you share the logs?",
  `Here's the trace:\n\n${FENCE}text\nTypeError: Cannot read properties of null (reading 'type')\n    at roomKindOf (dashboard.ts:88)\n${FENCE}`,
  "Fixed in the latest build, please check.",
  "Confirmed, works for me now 👍",
];

const REACTIONS = ["👍", "❤️", "😂", "🎉", "🚀", "👀"];

export function textEntry(text: string): EntryRec["payload"] {
  return {
    type: "message",
    parts: [{ kind: "text", text }],
    mentions: [],
    embeds: [],
    metadata: {},
  };
}

/** Fills the world with the seeded data; answers the agent tokens of the seeded agents. */
export function seedWorld(world: World): Map<string, { space: string; agentId: string }> {
  const rng = generator(20240611);
  const now = world.now();
  const DAY = 86400_000;
  const created = now - 30 * DAY;
  const iso = (ms: number) => new Date(ms).toISOString();

  for (const key of ["northwind", "harbor"] as const) {
    world.orgs.push({ id: world.nextOrgId++, ...ORGS[key] });
  }
  const orgId = (key: "northwind" | "harbor") =>
    world.orgs.find((o) => o.space_id === ORGS[key].space_id)!.id;

  for (const person of PEOPLE) {
    const user = {
      id: world.nextUserId++,
      email: person.email,
      name: person.name,
      password: DEMO_PASSWORD,
      verified: true,
    };
    world.users.push(user);
    for (const m of person.memberships) {
      const agent = world.addPerson(ORGS[m.org].space_id, user, m.agentId);
      agent.created_at = iso(created);
      world.memberships.push({
        userId: user.id,
        orgId: orgId(m.org),
        role: m.role,
        agentId: m.agentId,
      });
    }
  }
  const tokens = new Map<string, { space: string; agentId: string }>();
  for (const bot of BOTS) {
    const agent: AgentRec = {
      space: bot.space,
      agent_id: bot.id,
      name: bot.name,
      username: bot.username,
      agent_type: "bot",
      key_id: `key_${bot.username}`,
      created_at: iso(created + DAY),
      revoked_at: null,
      skills_policy: bot.username === "atlas" ? "mandate_only" : "mandate_first",
      enforce_mandate: bot.username === "atlas",
      avatar: null,
      alwaysOnline: bot.online,
    };
    world.agents.push(agent);
    tokens.set(DEMO_BOT_TOKENS[bot.id]!, { space: bot.space, agentId: bot.id });
  }

  const everyone = (space: string): RoomMember[] =>
    world.agentsOf(space).map((a) => ({
      agent_id: a.agent_id,
      role: world.memberships.find((m) => m.agentId === a.agent_id && m.role === "owner")
        ? "owner"
        : "member",
    }));
  const members = (ids: string[], owner?: string): RoomMember[] =>
    ids.map((id) => ({ agent_id: id, role: id === owner ? "owner" : "member" }));

  /** Posts the texts in order from members of the room, spread over the last days. */
  const fill = (room: RoomRec, texts: readonly string[], count: number, speakers?: string[]) => {
    const who = speakers ?? room.members.map((m) => m.agent_id);
    const span = 6 * DAY;
    let at = now - span - rng.int(0, 3600_000);
    const step = span / (count + 1);
    for (let i = 0; i < count; i++) {
      at += step * (0.5 + rng.next());
      const text = count <= texts.length ? texts[i]! : rng.pick(texts);
      const sender =
        text.includes("On it.") || text.startsWith("Summary") || text.startsWith("Grouped")
          ? (who.find((w) => w.endsWith("atlas") || w.endsWith("scout")) ?? rng.pick(who))
          : rng.pick(who);
      const payload = textEntry(text);
      payload.message_id = `seed-${room.id}-${i}`;
      payload.mentions = [...text.matchAll(/@([a-z0-9_-]+)/g)]
        .map((m) => world.agentsOf(room.space).find((a) => a.username === m[1])?.agent_id)
        .filter((id): id is string => !!id);
      const entry = world.append(room, sender, payload, Math.min(Math.round(at), now - 60_000));
      if (rng.next() < 0.18) {
        const emoji = rng.pick(REACTIONS);
        const reactors = who.filter((w) => w !== sender && rng.next() < 0.4);
        if (reactors.length > 0) entry.reactions.push({ emoji, agents: reactors });
      }
    }
    // Everyone has read nearly everything: a few unread messages here and there.
    for (const m of room.members) {
      const last = room.entries.at(-1)?.global_index ?? 0;
      room.offsets.set(m.agent_id, {
        index: Math.max(0, last - rng.int(0, 4)),
        at_ms: now - 3600_000,
      });
    }
  };

  /** A direct message in which the two take turns, the first one starting. */
  const conversation = (space: string, first: string, second: string, texts: readonly string[]) => {
    const nameOf = (id: string) => world.agent(space, id)?.name ?? id;
    const room = world.addRoom({
      id: `dm.${[first, second].sort().join(".")}`,
      space,
      name: [first, second].sort().map(nameOf).join(", "),
      kind: { type: "dm" },
      members: members([first, second]),
      createdAt: created,
    });
    fill(room, texts, texts.length, [first, second]);
    for (const [i, e] of room.entries.entries()) e.sender = i % 2 === 0 ? first : second;
  };

  const addThread = (parent: RoomRec, anchorPos: number, replies: number) => {
    const anchor = parent.entries[anchorPos]!;
    const thread = world.addRoom({
      id: `thread.${parent.id}.${anchor.global_index}`,
      space: parent.space,
      name: `Thread in ${parent.name}`,
      kind: { type: "thread" },
      members: [],
      parent: parent.id,
      anchor: anchor.global_index,
      createdAt: anchor.timestamp_ms,
    });
    const who = parent.members.map((m) => m.agent_id);
    let at = anchor.timestamp_ms;
    for (let i = 0; i < replies; i++) {
      at += rng.int(60_000, 1800_000);
      const payload = textEntry(THREAD_REPLIES[(anchorPos + i) % THREAD_REPLIES.length]!);
      payload.message_id = `seed-${thread.id}-${i}`;
      world.append(
        thread,
        i === 0 ? anchor.sender : rng.pick(who),
        payload,
        Math.min(at, now - 60_000),
      );
    }
    for (const m of parent.members) {
      if (rng.next() < 0.6)
        thread.offsets.set(m.agent_id, { index: thread.nextIndex - 1, at_ms: now });
    }
  };

  // --- Northwind Labs (Teams) -------------------------------------------------
  const nw = "northwind";
  const general = world.addRoom({
    id: "general",
    space: nw,
    name: "general",
    kind: { type: "channel", description: "Company-wide announcements and chatter" },
    members: everyone(nw),
    public: true,
    createdAt: created,
  });
  fill(general, GENERAL, 80);
  addThread(general, 3, 4);

  const engineering = world.addRoom({
    id: "engineering",
    space: nw,
    name: "engineering",
    kind: { type: "channel", description: "Code, reviews, CI and releases" },
    members: everyone(nw),
    public: true,
    createdAt: created,
  });
  fill(engineering, ENGINEERING, 120);
  addThread(engineering, 0, 6);
  addThread(engineering, 18, 5);
  addThread(engineering, engineering.entries.length - 6, 3);

  const design = world.addRoom({
    id: "design",
    space: nw,
    name: "design",
    kind: { type: "channel", description: "Mockups, copy and visual polish" },
    members: members(["nw-alice", "nw-chen", "nw-priya", "nw-quill"], "nw-alice"),
    public: true,
    createdAt: created,
  });
  fill(design, DESIGN, 40);
  // Priya reads and writes in #design but may not react there.
  design.members.find((m) => m.agent_id === "nw-priya")!.role = "readonly";

  const random = world.addRoom({
    id: "random",
    space: nw,
    name: "random",
    kind: { type: "channel" },
    members: everyone(nw),
    public: true,
    createdAt: created,
  });
  fill(random, RANDOM, 30, ["nw-alice", "nw-bruno", "nw-chen", "nw-priya"]);

  const release = world.addRoom({
    id: "release-train",
    space: nw,
    name: "release-train",
    kind: { type: "channel", description: "Private: release coordination" },
    members: members(["nw-alice", "nw-bruno", "nw-atlas"], "nw-alice"),
    createdAt: created,
  });
  fill(release, RELEASE, RELEASE.length);

  conversation(nw, "nw-alice", "nw-atlas", DM_ATLAS);

  conversation(nw, "nw-bruno", "nw-alice", DM_BRUNO);

  const task = world.addRoom({
    id: "task-upload-retries",
    space: nw,
    name: "Fix flaky upload retries",
    kind: {
      type: "task",
      task_status: "in_progress",
      priority: "high",
      assignees: ["nw-atlas"],
      owner: "nw-alice",
      due_at_ms: now + 3 * DAY,
      description: "Uploads sometimes resolve after the user cancelled them.",
    },
    members: members(["nw-alice", "nw-atlas", "nw-chen"], "nw-alice"),
    createdAt: now - 5 * DAY,
  });
  fill(task, TASK, TASK.length, ["nw-alice", "nw-atlas", "nw-chen"]);

  const work = world.addRoom({
    id: "work-release-0-2",
    space: nw,
    name: "Ship the 0.2 release",
    kind: {
      type: "steps",
      owner: "nw-alice",
      default_verifier: { agent: { reviewer: "nw-bruno" } },
      is_template: false,
      queued: false,
      status: "active",
      steps: [
        {
          id: "s1",
          description: "Freeze the code\nNo merges except release fixes.",
          status: "verified",
          verifier: "default",
          depends_on: [],
          assignees: ["nw-bruno"],
          started_at_ms: now - 4 * DAY,
          evidence: [{ room_id: "release-train", index: 2, by: "nw-bruno" }],
        },
        {
          id: "s2",
          description: "Smoke test on a clean machine",
          status: "awaiting_verification",
          verifier: "default",
          depends_on: ["s1"],
          assignees: ["nw-atlas"],
          started_at_ms: now - 2 * DAY,
          evidence: null,
        },
        {
          id: "s3",
          description: "Publish the release notes",
          status: "pending",
          verifier: { custom: "owner" },
          depends_on: ["s2"],
          assignees: ["nw-quill"],
          started_at_ms: null,
          evidence: null,
        },
      ],
    },
    members: members(["nw-alice", "nw-bruno", "nw-atlas", "nw-quill"], "nw-alice"),
    createdAt: now - 4 * DAY,
  });
  fill(work, RELEASE.slice(0, 3), 3, ["nw-alice", "nw-atlas"]);

  // --- Harbor Goods (Business) -------------------------------------------------
  const hb = "harbor";
  const hbGeneral = world.addRoom({
    id: "harbor-general",
    space: hb,
    name: "general",
    kind: { type: "channel" },
    members: everyone(hb),
    public: true,
    createdAt: created,
  });
  fill(hbGeneral, HARBOR_GENERAL, 24);
  world.agents.push({
    space: hb,
    agent_id: "wa-34600111222",
    name: "Maria Lopez",
    username: null,
    agent_type: "user",
    key_id: null,
    created_at: iso(now - 3 * DAY),
    revoked_at: null,
    skills_policy: "mandate_first",
    enforce_mandate: false,
    avatar: null,
  });
  const customer = world.addRoom({
    id: "wa-maria-lopez",
    space: hb,
    name: "Maria Lopez (+34 600 111 222)",
    kind: {
      type: "channel",
      channel: "whatsapp",
      customer: "wa-34600111222",
      handoff: {
        active: true,
        by: "hb-dana",
        since: now - DAY,
        returns_at: null,
        opted_out: false,
      },
    },
    members: [
      ...members(["hb-dana", "hb-alice", "hb-concierge"], "hb-dana"),
      { agent_id: "wa-34600111222", role: "member" },
    ],
    createdAt: now - 3 * DAY,
  });
  let at = now - 2 * DAY;
  for (const [i, [role, text]] of CUSTOMER.entries()) {
    at += rng.int(120_000, 3600_000);
    const sender =
      role === "customer" ? "wa-34600111222" : role === "bot" ? "hb-concierge" : "hb-dana";
    const payload = textEntry(text);
    payload.message_id = `seed-${customer.id}-${i}`;
    world.append(customer, sender, payload, at);
  }
  conversation(hb, "hb-dana", "hb-alice", DM_BRUNO);
  seedCustomers(world);

  // --- status lines and schedules --------------------------------------------
  world.agentStatus.set(`${nw}\u0000nw-atlas`, {
    current: {
      state: "working",
      room_id: task.id,
      text: "Writing the abort tests",
      at_ms: now - 120_000,
    },
    log: [
      { state: "working", room_id: task.id, text: "Reproducing the race", at_ms: now - 3600_000 },
      { state: "working", room_id: task.id, text: "Writing the abort tests", at_ms: now - 120_000 },
    ],
  });
  world.agentStatus.set(`${nw}\u0000nw-scout`, {
    current: { state: "idle", room_id: null, text: "idle", at_ms: now - 600_000 },
    log: [
      {
        state: "working",
        room_id: "engineering",
        text: "Reading the failing test",
        at_ms: now - 5400_000,
      },
      {
        state: "working",
        room_id: "engineering",
        text: "Opened a pull request",
        at_ms: now - 3000_000,
      },
      { state: "idle", room_id: null, text: "idle", at_ms: now - 600_000 },
    ],
  });
  world.agentStatus.set(`${nw}\u0000nw-quill`, {
    current: { state: "idle", room_id: null, text: "Docs are up to date", at_ms: now - 7200_000 },
    log: [
      {
        state: "working",
        room_id: "release-train",
        text: "Drafting the release notes",
        at_ms: now - 9000_000,
      },
      { state: "idle", room_id: null, text: "Docs are up to date", at_ms: now - 7200_000 },
    ],
  });
  world.schedules.push({
    space: nw,
    room_id: general.id,
    name: "Daily standup summary",
    target_agent: "nw-scout",
    command: "Summarise yesterday's work in #general",
    schedule_type: "cron",
    schedule_value: "0 9 * * 1-5",
    enabled: true,
    created_by: "nw-alice",
    next_run_ms: now + DAY,
    last_run_ms: now - DAY,
  });
  seedHome(world);
  seedInbox(world);
  seedRoomStates(world);
  seedSkills(world);
  return tokens;
}
