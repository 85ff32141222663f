// The space's log room: structured lines that managed agents, webhooks and
// the engine write as ordinary messages (a text part and a data part), the
// room's own stream of new entries from an index on, and the level histogram
// over a time range. Northwind has one log room that alice and bruno read.

import { engineError, field, json, textField, type Router } from "../http";
import type { Service } from "../service";
import { generator } from "../seed";
import type { EntryRec, RoomRec, World } from "../world";
import { memberAndRoom } from "./rooms";
import { frame } from "./stream";
import { entryView } from "./views";

export const LOG_ROOM_ID = "northwind-logs";
export const SEEDED_LOG_LINES = 1500;

const HOUR = 3600_000;
const DAY = 24 * HOUR;
/** The engine counts the last 30 days; older lines exist but are not counted. */
const COUNTED_DAYS = 30;
const MAX_BUCKETS = 500;
const LEVELS = ["debug", "info", "warn", "error"] as const;

type Rng = ReturnType<typeof generator>;
type Ref = { type: string; id: string; name?: string };
type LogData = Record<string, unknown>;

const AGENTS: Ref[] = [
  { type: "agent", id: "nw-atlas", name: "Atlas" },
  { type: "agent", id: "nw-scout", name: "Scout" },
  { type: "agent", id: "nw-quill", name: "Quill" },
];
const PEOPLE: Ref[] = [
  { type: "user", id: "nw-alice", name: "Alice Martin" },
  { type: "user", id: "nw-bruno", name: "Bruno Silva" },
];
const WEBHOOKS: Ref[] = [
  { type: "webhook", id: "wh_github", name: "GitHub" },
  { type: "webhook", id: "wh_stripe", name: "Stripe" },
];
const REPOS: Ref[] = [
  { type: "github_repo", id: "northwind/app", name: "northwind/app" },
  { type: "github_repo", id: "northwind/infra", name: "northwind/infra" },
];
const CONNECTORS: Ref[] = [
  { type: "connector", id: "linear", name: "Linear" },
  { type: "connector", id: "google-drive", name: "Google Drive" },
];
const ROOM_REF: Ref = { type: "room", id: "release-train", name: "release-train" };
const TASKS = [
  "Triage the overnight crash reports",
  "Draft the release notes for 2.4",
  "Summarise last week's support tickets",
  "Check the staging deploy",
  "Label the new GitHub issues",
];
const PATHS = ["/v1/spaces/northwind/rooms", "/v1/spaces/northwind/stream", "/api/usage"];
const STACK = [
  "Error: upstream model returned 529 overloaded",
  "    at callModel (runner/model.ts:212:11)",
  "    at async step (runner/loop.ts:88:5)",
  "    at async run (runner/loop.ts:41:3)",
].join("\n");
const PROMPT =
  "You are Atlas, the release assistant of Northwind Labs. Read the open pull requests of " +
  "northwind/app, group them by area and write a short summary for the release channel.";

const runId = (rng: Rng) =>
  `run_${Math.floor(rng.next() * 0xffffff)
    .toString(16)
    .padStart(6, "0")}`;

/** One generated line: its sender and the data part (with `text` for the text part). */
function makeLine(rng: Rng): { sender: string; text: string; data: LogData } {
  const agent = rng.pick(AGENTS);
  const run = runId(rng);
  const runRef: Ref = { type: "run", id: run };
  const runLink = `ovela://managed/runs/${run}`;
  const roll = rng.next();
  if (roll < 0.28) {
    const method = rng.pick(["GET", "GET", "POST", "PATCH"]);
    const path = rng.pick(PATHS);
    const status = rng.pick([200, 200, 200, 201, 304, 404]);
    const ms = rng.int(4, 380);
    return {
      sender: "system",
      text: `${method} ${path} ${status} ${ms} ms`,
      data: {
        source: "http",
        event: "http.request",
        level: "debug",
        actor: agent,
        fields: { method, path, status, duration_ms: ms },
      },
    };
  }
  if (roll < 0.42) {
    const task = rng.pick(TASKS);
    return {
      sender: agent.id,
      text: `Run started: ${task}`,
      data: {
        source: "managed-agent",
        event: "run.started",
        level: "info",
        subject: agent,
        actor: rng.pick(PEOPLE),
        related: [runRef],
        link: runLink,
        fields: { run_id: run, model: "sonnet-4", trigger: rng.pick(["mention", "schedule"]) },
      },
    };
  }
  if (roll < 0.56) {
    const ms = rng.int(3_000, 240_000);
    return {
      sender: agent.id,
      text: `Run finished in ${(ms / 1000).toFixed(1)} s`,
      data: {
        source: "managed-agent",
        event: "run.finished",
        level: "info",
        subject: agent,
        related: [runRef, ROOM_REF],
        link: runLink,
        fields: {
          run_id: run,
          duration_ms: ms,
          tokens_in: rng.int(2_000, 90_000),
          tokens_out: rng.int(200, 8_000),
          cost_micros: rng.int(1_000, 400_000),
          prompt: PROMPT,
        },
      },
    };
  }
  if (roll < 0.64) {
    const tool = rng.pick(["github.search", "drive.read", "linear.create_issue"]);
    return {
      sender: agent.id,
      text: `Tool call ${tool} timed out after 30 s`,
      data: {
        source: "managed-agent",
        event: "tool.timeout",
        level: "warn",
        subject: agent,
        related: [runRef, rng.pick(CONNECTORS)],
        link: runLink,
        fields: { tool, timeout_ms: 30_000, attempt: rng.int(1, 3) },
      },
    };
  }
  if (roll < 0.7) {
    return {
      sender: agent.id,
      text: "Run failed: upstream model returned 529 overloaded",
      data: {
        source: "managed-agent",
        event: "run.failed",
        level: "error",
        subject: agent,
        related: [runRef, { type: "run" }, "not a reference"],
        link: runLink,
        fields: { run_id: run, error: "overloaded", retryable: true, stack: STACK },
      },
    };
  }
  if (roll < 0.8) {
    const repo = rng.pick(REPOS);
    const commits = rng.int(1, 9);
    return {
      sender: "system",
      text: `Push to ${repo.id} (${commits} commit${commits === 1 ? "" : "s"})`,
      data: {
        source: "webhook",
        event: "webhook.received",
        level: "info",
        subject: WEBHOOKS[0],
        related: [repo],
        fields: { delivery_id: `d-${run.slice(4)}`, event: "push", commits },
      },
    };
  }
  if (roll < 0.84) {
    return {
      sender: "system",
      text: "Signature check failed; delivery rejected",
      data: {
        source: "webhook",
        event: "webhook.rejected",
        level: "error",
        subject: WEBHOOKS[1],
        fields: { delivery_id: `d-${run.slice(4)}`, reason: "bad_signature" },
      },
    };
  }
  if (roll < 0.9) {
    const connector = rng.pick(CONNECTORS);
    return {
      sender: "system",
      text: `Rate limited by ${connector.name}; retrying in 20 s`,
      data: {
        source: "engine",
        event: "rate_limited",
        level: "warn",
        subject: connector,
        actor: agent,
        fields: { retry_after_s: 20 },
      },
    };
  }
  if (roll < 0.94) {
    return {
      sender: "system",
      text: "",
      data: {
        source: "ci",
        event: "deploy",
        level: rng.next() < 0.5 ? "info" : "notice",
        related: [REPOS[0]],
        fields: { version: `2.4.${rng.int(0, 30)}`, environment: rng.pick(["staging", "prod"]) },
      },
    };
  }
  if (roll < 0.97) {
    return {
      sender: "system",
      text: "Work step verified in release-train",
      data: {
        source: "engine",
        event: "step.verified",
        level: "info",
        subject: ROOM_REF,
        actor: PEOPLE[1],
        link: `ovela://rooms/room/${ROOM_REF.id}`,
        fields: { step: "qa-signoff" },
      },
    };
  }
  return {
    sender: agent.id,
    text: `Mandate resolved for ${agent.name}`,
    data: {
      source: "engine",
      event: "mandate.resolved",
      level: rng.next() < 0.3 ? "fatal" : "info",
      subject: agent,
      fields: { revision: rng.int(1, 12), hash: `sha256:${run.slice(4)}${"0".repeat(58)}` },
    },
  };
}

function payloadOf(line: { text: string; data: LogData }): EntryRec["payload"] {
  return {
    type: "message",
    parts: [
      ...(line.text !== "" ? [{ kind: "text" as const, text: line.text }] : []),
      { kind: "data" as const, data: line.data },
    ],
    mentions: [],
    embeds: [],
    metadata: {},
  };
}

/** How far back the i-th of n seeded lines lies (newest first): dense now, sparse weeks ago. */
function ageOf(i: number, rng: Rng): number {
  if (i < 80) return (i + rng.next()) * 45_000;
  if (i < 400) return HOUR + ((i - 80) / 320) * 23 * HOUR + rng.next() * 60_000;
  if (i < 900) return DAY + ((i - 400) / 500) * 6 * DAY + rng.next() * HOUR;
  return 7 * DAY + ((i - 900) / 600) * 52 * DAY + rng.next() * HOUR;
}

/** Adds Northwind's log room with its seeded lines, read up to the newest by its readers. */
export function seedLogRoom(world: World): RoomRec {
  const rng = generator(60106);
  const now = world.now();
  const room = world.addRoom({
    id: LOG_ROOM_ID,
    space: "northwind",
    name: "Logs",
    kind: { type: "log", retention_days: 60 },
    members: [
      { agent_id: "nw-alice", role: "owner" },
      { agent_id: "nw-bruno", role: "readonly" },
    ],
    createdAt: now - 61 * DAY,
  });
  const ages = Array.from({ length: SEEDED_LOG_LINES }, (_, i) => ageOf(i, rng)).reverse();
  for (const age of ages) {
    const line = makeLine(rng);
    world.append(room, line.sender, payloadOf(line), Math.round(now - age));
  }
  for (const m of room.members)
    room.offsets.set(m.agent_id, { index: room.nextIndex - 1, at_ms: now });
  return room;
}

function levelOf(entry: EntryRec): string {
  const data = entry.payload.parts?.find((p) => p.kind === "data")?.data;
  const level = field(data, "level");
  return level === "debug" || level === "warn" || level === "error" ? level : "info";
}

function numberParam(value: string | null): number | null {
  if (value === null || value.trim() === "") return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/** Appends one generated line to the room and tells its streams. */
function appendLine(svc: Service, room: RoomRec, rng: Rng): EntryRec {
  const line = makeLine(rng);
  const entry = svc.world.append(room, line.sender, payloadOf(line));
  svc.emitEntry(room, entry);
  return entry;
}

export function registerLogs(router: Router, svc: Service): void {
  const base = "/v1/spaces/:space/rooms/:room";

  // The room's own stream: "entry" events whose data is the entry, first the
  // entries after `from_index` (when given), then every new one.
  router.get(`${base}/stream`, (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { room, who } = found;
    const from = numberParam(ctx.query.get("from_index"));
    ctx.tookOver = true;
    const stream = svc.hub.attach(ctx.res, who.space, who.agentId, svc.cors(ctx.req), room.id);
    if (!stream || from === null) return undefined;
    for (const entry of room.entries) {
      if (entry.global_index > from)
        svc.hub.write(stream, frame("entry", entryView(entry, svc.world, room, who.agentId)));
    }
    return undefined;
  });

  router.get(`${base}/histogram`, (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { room } = found;
    if (room.kind.type !== "log")
      return engineError(404, "not_found", "This room has no histogram");
    const from = numberParam(ctx.query.get("from_ms"));
    const to = numberParam(ctx.query.get("to_ms"));
    const count = numberParam(ctx.query.get("buckets"));
    if (from === null || to === null || count === null || !Number.isInteger(count)) {
      return engineError(400, "bad_request", "from_ms, to_ms and buckets are required");
    }
    if (to <= from || count < 1 || count > MAX_BUCKETS) {
      return engineError(400, "bad_request", "The range or the bucket count is not valid");
    }
    const asked = ctx.query.get("level");
    const levels = asked ? asked.split(",").filter((l) => l !== "") : [...LEVELS];
    const bucketMs = (to - from) / count;
    const countedFrom = svc.world.now() - COUNTED_DAYS * DAY;
    const buckets = new Array<number>(count).fill(0);
    for (const entry of room.entries) {
      const t = entry.timestamp_ms;
      if (t < from || t >= to || t < countedFrom || !levels.includes(levelOf(entry))) continue;
      buckets[Math.min(count - 1, Math.floor((t - from) / bucketMs))]! += 1;
    }
    return json(200, {
      from_ms: from,
      to_ms: to,
      bucket_ms: bucketMs,
      buckets,
      counted_from_ms: countedFrom,
    });
  });
}

/** "/__control/logs/append" {room, count, perSecond}: new lines, streamed as they are written. */
export function registerLogControl(router: Router, svc: Service): void {
  router.post("/__control/logs/append", (ctx) => {
    const room = svc.world.rooms.get(textField(ctx.body, "room") ?? LOG_ROOM_ID);
    const count = field(ctx.body, "count");
    const perSecond = field(ctx.body, "perSecond");
    if (!room || room.kind.type !== "log") return json(404, { error: "no such log room" });
    if (typeof count !== "number" || !Number.isInteger(count) || count < 1) {
      return json(400, { error: "count must be a positive whole number" });
    }
    const rng = generator(room.nextIndex);
    const first = room.nextIndex;
    const last = first + count - 1;
    if (typeof perSecond !== "number" || perSecond <= 0) {
      for (let i = 0; i < count; i++) appendLine(svc, room, rng);
      return json(200, { first_index: first, last_index: last });
    }
    // Written in 20 ms steps; a reset (a new world) ends the run.
    const world = svc.world;
    const perTick = perSecond / 50;
    let written = 0;
    let owed = 0;
    const timer = setInterval(() => {
      if (svc.world !== world || world.rooms.get(room.id) !== room) {
        clearInterval(timer);
        return;
      }
      owed += perTick;
      for (; owed >= 1 && written < count; owed -= 1, written += 1) appendLine(svc, room, rng);
      if (written >= count) clearInterval(timer);
    }, 20);
    timer.unref();
    return json(200, { first_index: first, last_index: last });
  });
}
