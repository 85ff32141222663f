// The member's blocked senders. Blocking and unblocking show at once and
// roll back when the request fails; changes to one agent are ordered by
// their operation numbers, and a list fetch that overlaps a change lays the
// changes confirmed after it started over what it fetched.

import { useSyncExternalStore } from "react";
import { deleteBlock, fetchBlocks, putBlock, type Block } from "./account";
import { logger } from "./logger";

export type { Block };

export interface BlocksSnapshot {
  /** Newest change first. */
  list: Block[];
  ids: ReadonlySet<string>;
  loaded: boolean;
  error: boolean;
}

const DEFAULT_WAIT_MS = 5000;

const EMPTY: BlocksSnapshot = { list: [], ids: new Set(), loaded: false, error: false };

let snapshot: BlocksSnapshot = EMPTY;
const listeners = new Set<() => void>();

let generation = 0;
let loading: Promise<void> | null = null;
let operations = 0;
/** Per agent, the change whose answer is awaited. */
const pending = new Map<string, { mine: number; entry: Block | null }>();
/** The list as the server has it, once loaded. */
let serverList: Block[] = [];
let confirmed: { agent: string; seq: number; entry: Block | null }[] = [];
let confirmedCount = 0;
const applied = new Map<string, number>();
const revealed = new Set<string>();
let loadedOnce = false;
let waiters: ((loaded: boolean) => void)[] = [];

function publish(list: Block[], patch: Partial<Omit<BlocksSnapshot, "list" | "ids">> = {}): void {
  snapshot = { ...snapshot, ...patch, list, ids: new Set(list.map((b) => b.agent_id)) };
  for (const listener of [...listeners]) listener();
}

/** The list without the agent, and with its record first when there is one. */
function withRecord(list: readonly Block[], agent: string, entry: Block | null): Block[] {
  const rest = list.filter((b) => b.agent_id !== agent);
  return entry ? [entry, ...rest] : rest;
}

/** The server's list with the changes still awaiting an answer laid over it. */
function withPending(list: readonly Block[]): Block[] {
  const changes = [...pending.entries()].sort((a, b) => b[1].mine - a[1].mine);
  const first = changes.flatMap(([, change]) => (change.entry ? [change.entry] : []));
  return [...first, ...list.filter((b) => !pending.has(b.agent_id))];
}

function releaseWaiters(loaded: boolean): void {
  const waiting = waiters;
  waiters = [];
  for (const done of waiting) done(loaded);
}

export function subscribeBlocks(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function getBlocksSnapshot(): BlocksSnapshot {
  return snapshot;
}

/** Fetches the list (once, unless forced); a load under way is shared. */
export function loadBlocks(force = false): Promise<void> {
  if (loading) return loading;
  if (snapshot.loaded && !force) return Promise.resolve();
  const gen = generation;
  const since = confirmedCount;
  let load!: Promise<void>;
  load = (async () => {
    try {
      const { blocked } = await fetchBlocks();
      if (gen !== generation) return;
      let list = blocked;
      for (const change of confirmed)
        if (change.seq > since) list = withRecord(list, change.agent, change.entry);
      confirmed = confirmed.filter((change) => change.seq > since);
      serverList = list;
      publish(withPending(list), { loaded: true, error: false });
    } catch (error) {
      if (gen !== generation) return;
      logger.warn("blocks", "Could not load blocked list:", error);
      publish(snapshot.list, { error: true });
    } finally {
      if (loading === load) loading = null;
      if (gen === generation) {
        loadedOnce = true;
        releaseWaiters(true);
      }
    }
  })();
  loading = load;
  return load;
}

async function change(
  agent: string,
  entry: Block | null,
  previous: Block | null,
  send: () => Promise<void>,
): Promise<void> {
  const gen = generation;
  const mine = ++operations;
  pending.set(agent, { mine, entry });
  publish(withRecord(snapshot.list, agent, entry));
  try {
    await send();
    if (gen === generation && mine > (applied.get(agent) ?? 0)) {
      applied.set(agent, mine);
      serverList = withRecord(serverList, agent, entry);
      confirmed.push({ agent, seq: ++confirmedCount, entry });
    }
  } catch (error) {
    if (gen === generation && pending.get(agent)?.mine === mine) {
      const back = snapshot.loaded
        ? (serverList.find((b) => b.agent_id === agent) ?? null)
        : previous;
      pending.delete(agent);
      publish(withRecord(snapshot.list, agent, back));
    }
    throw error;
  } finally {
    if (gen === generation && pending.get(agent)?.mine === mine) pending.delete(agent);
  }
}

/** Blocks the agent at once; raises the request's error after rolling back. */
export async function blockAgent(agentId: string): Promise<void> {
  if (snapshot.ids.has(agentId)) return;
  const entry: Block = { agent_id: agentId, blocked_at: new Date().toISOString() };
  await change(agentId, entry, null, () => putBlock(agentId));
}

/** Unblocks the agent at once; raises the request's error after rolling back. */
export async function unblockAgent(agentId: string): Promise<void> {
  const current = snapshot.list.find((b) => b.agent_id === agentId);
  if (!current) return;
  await change(agentId, null, current, () => deleteBlock(agentId));
}

export function isAgentBlocked(agentId: string): boolean {
  return snapshot.ids.has(agentId);
}

export function useBlocks(): BlocksSnapshot {
  return useSyncExternalStore(subscribeBlocks, getBlocksSnapshot, getBlocksSnapshot);
}

export function useIsBlocked(agentId: string): boolean {
  const read = () => snapshot.ids.has(agentId);
  return useSyncExternalStore(subscribeBlocks, read, read);
}

/** True once the list has loaded (at once if it has); false when the store is reset first. */
export function waitForBlocksLoaded(timeoutMs = DEFAULT_WAIT_MS): Promise<boolean> {
  if (loadedOnce) return Promise.resolve(true);
  const gen = generation;
  return new Promise<boolean>((resolve) => {
    const done = (loaded: boolean) => {
      clearTimeout(timer);
      waiters = waiters.filter((w) => w !== done);
      resolve(loaded);
    };
    const timer = setTimeout(() => done(gen === generation), timeoutMs);
    waiters.push(done);
  });
}

/** A blocked sender's message the member chose to see stays shown for the session. */
export function isBlockedMessageShown(key: string): boolean {
  return revealed.has(key);
}

export function showBlockedMessage(key: string): void {
  revealed.add(key);
}

export function resetBlocks(): void {
  generation += 1;
  releaseWaiters(false);
  loading = null;
  pending.clear();
  serverList = [];
  confirmed = [];
  applied.clear();
  revealed.clear();
  loadedOnce = false;
  snapshot = EMPTY;
  for (const listener of [...listeners]) listener();
}
