// The live status line of each agent ("working in ops · deploying", "idle"),
// kept per space and agent. The stream sets lines as they change; screens
// load an agent's status once per connection. Loads share one queue of at
// most four requests, and an answer never overwrites a line the stream
// delivered while it was under way.

import { engineJson, pathSegment } from "./engineJson";
import { logger } from "./logger";
import { readAgentStatusLine, type AgentStatusLine } from "./streamEvents";

export type { AgentStatusLine };

export interface AgentStatusAnswer {
  current: AgentStatusLine | null;
  log: AgentStatusLine[];
}

const MAX_PARALLEL_LOADS = 4;

const keyOf = (space: string, agent: string) => `${space}\u0000${agent}`;

const lines = new Map<string, { line: AgentStatusLine | null; seq: number }>();
const askedKeys = new Map<string, unknown>();
const loads = new Map<string, Promise<AgentStatusAnswer | null>>();
const listeners = new Set<() => void>();
let generation = 0;

interface Queued {
  start: () => void;
  fail: (error: Error) => void;
}
const queue: Queued[] = [];
let running = 0;

function notify(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      logger.error("agent-status", "Error in agent status listener:", error);
    }
  }
}

function nextQueued(): void {
  while (running < MAX_PARALLEL_LOADS && queue.length > 0) {
    running += 1;
    queue.shift()!.start();
  }
}

/** Runs `work` when a slot is free; rejects with "agent status reset" when reset first. */
function queued<T>(work: () => Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    queue.push({
      start: () => {
        const gen = generation;
        work()
          .then(resolve, reject)
          .finally(() => {
            // A reset frees the slots: loads of an older session no longer count.
            if (gen === generation) running -= 1;
            nextQueued();
          });
      },
      fail: reject,
    });
    nextQueued();
  });
}

export function subscribeAgentStatus(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function getAgentStatusLine(space: string | null, agent: string): AgentStatusLine | null {
  if (!space) return null;
  return lines.get(keyOf(space, agent))?.line ?? null;
}

export function setAgentStatusLine(
  space: string,
  agent: string,
  line: AgentStatusLine | null,
): void {
  const key = keyOf(space, agent);
  const stored = lines.get(key);
  const seq = (stored?.seq ?? 0) + 1;
  lines.set(key, { line, seq });
  // Nothing shown changes when an empty line is cleared again.
  if (!stored?.line && line === null) return;
  notify();
}

function readAnswer(value: unknown, now: number): AgentStatusAnswer {
  const record = value && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const log = Array.isArray(record.log)
    ? record.log
        .map((item) => readAgentStatusLine(item, now))
        .filter((line): line is AgentStatusLine => line !== null)
    : [];
  return { current: readAgentStatusLine(record.current, now), log };
}

/** The agent's status from the engine; null on failure or when the session changed meanwhile. */
export function loadAgentStatus(space: string, agent: string): Promise<AgentStatusAnswer | null> {
  const key = keyOf(space, agent);
  const running = loads.get(key);
  if (running) return running;
  const seq = lines.get(key)?.seq ?? 0;
  const gen = generation;
  const load = queued(async () => {
    if (gen !== generation) throw new Error("session changed");
    return engineJson(`/v1/spaces/${pathSegment(space)}/agents/${pathSegment(agent)}/status`, {
      silent: true,
    });
  })
    .then((answer) => {
      if (gen !== generation) return null;
      const read = readAnswer(answer, Date.now());
      if ((lines.get(key)?.seq ?? 0) === seq) setAgentStatusLine(space, agent, read.current);
      return read;
    })
    .catch((error: unknown) => {
      if (gen === generation) logger.warn("agent-status", "Failed to load agent status:", agent);
      else logger.debug("agent-status", "Agent status load dropped:", agent, error);
      return null;
    })
    .finally(() => {
      if (loads.get(key) === load) loads.delete(key);
    });
  loads.set(key, load);
  return load;
}

/** Loads the agent's status once for each distinct `key` (the stream's connection time). */
export function ensureAgentStatus(space: string, agent: string, key: unknown): void {
  const id = keyOf(space, agent);
  if (askedKeys.has(id) && Object.is(askedKeys.get(id), key)) return;
  askedKeys.set(id, key);
  void loadAgentStatus(space, agent);
}

/** The line's text for display; `roomNameOf` names the room the agent works in. */
export function formatAgentStatus(
  line: AgentStatusLine,
  roomNameOf: (roomId: string) => string | null | undefined,
): string {
  const text = line.text.trim();
  const roomName = line.room_id ? roomNameOf(line.room_id) : null;
  if (!roomName) {
    if (text === "") return line.state;
    if (text === line.state || text.startsWith(`${line.state} `)) return text;
    return `${line.state} · ${text}`;
  }
  const head = line.state === "working" ? `working in ${roomName}` : line.state;
  return text !== "" && text !== line.state ? `${head} · ${text}` : head;
}

/** At login and logout: every line, key and load is forgotten; queued loads are dropped. */
export function resetAgentStatus(): void {
  generation += 1;
  lines.clear();
  askedKeys.clear();
  loads.clear();
  running = 0;
  const dropped = queue.splice(0);
  for (const item of dropped) item.fail(new Error("agent status reset"));
  notify();
}
