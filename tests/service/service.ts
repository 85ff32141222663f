// The local service: the engine, the app backend and the object store, each on
// its own origin on 127.0.0.1, over one shared world. A test fixture and the
// demo service of scripts/run; not part of the product.

import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import {
  corsHeaders,
  handle,
  pathMatches,
  Router,
  type LoggedRequest,
  type OriginName,
  type ScriptRule,
} from "./http";
import { World, type EntryRec, type RoomRec } from "./world";
import { entryView, threadView } from "./engine/views";
import { seedWorld } from "./seed";
import { seedWaBridge } from "./app/waAccounts";
import { seedMessageBodies } from "./seedBodies";
import { seedLogRoom } from "./engine/logs";
import { StreamHub } from "./engine/stream";
import { registerEngine } from "./engine";
import { seedWorldDocuments } from "./engine/documents";
import { registerApp } from "./app";
import { DEFAULT_RELEASE_VERSION } from "./app/downloads";
import { ObjectStore, registerStore } from "./store/objects";
import { registerControl } from "./control";

export interface ServiceOptions {
  /** Ports to listen on; 0 (the default) takes any free port. */
  enginePort?: number;
  appPort?: number;
  storePort?: number;
  /** Page origins allowed besides the desktop page and loopback web builds. */
  allowOrigins?: string[];
  /** Keep-alive comment interval on open streams; 0 sends none (default 15 s). */
  heartbeatMs?: number;
  /** Lifetime of engine tokens (default one hour). */
  tokenTtlMs?: number;
  /** Lifetime of signed object-store addresses (default ten minutes). */
  signedUrlTtlMs?: number;
  /**
   * Harbor Goods' server offers managed agents too (none of its own yet), as
   * the demo has it, so its Settings page shows its sections; by default that
   * server offers none (503).
   */
  managedInEverySpace?: boolean;
}

export interface ServiceOrigins {
  engine: string;
  app: string;
  store: string;
}

const HOST = "127.0.0.1";

export class Service {
  world!: World;
  hub!: StreamHub;
  store!: ObjectStore;
  /** Agent tokens of self-hosted agents, by token. */
  botTokens = new Map<string, { space: string; agentId: string }>();
  origins: ServiceOrigins = { engine: "", app: "", store: "" };
  /** The version the release feed announces. */
  releaseVersion = DEFAULT_RELEASE_VERSION;
  readonly log: LoggedRequest[] = [];
  private scripts: (ScriptRule & { left: number })[] = [];
  private seq = 0;
  private readonly servers: Server[] = [];

  constructor(readonly options: ServiceOptions = {}) {
    this.build();
  }

  private build(): void {
    this.world = new World(() => Date.now(), this.options.tokenTtlMs ?? 3600_000);
    this.hub = new StreamHub(this.options.heartbeatMs ?? 15_000, (space, agentId, online) =>
      this.hub.emit(space, "presence", { agent_id: agentId, online }, (other) => other !== agentId),
    );
    this.store = new ObjectStore(this.options.signedUrlTtlMs ?? 600_000);
    this.botTokens = seedWorld(this.world);
    seedWaBridge(this.world);
    seedMessageBodies(this.world, this.store);
    seedLogRoom(this.world);
    seedWorldDocuments(this.world);
    this.releaseVersion = DEFAULT_RELEASE_VERSION;
  }

  cors(req: IncomingMessage): Record<string, string> {
    return corsHeaders(req, this.options.allowOrigins ?? []);
  }

  /** Back to the seeded state: log, scripts and open streams cleared too. */
  reset(): void {
    this.hub.closeAll();
    this.log.length = 0;
    this.scripts = [];
    this.build();
    this.store.origin = this.origins.store;
  }

  // --- changes that the stream reports -------------------------------------

  /**
   * Tells the space about a new entry (and a thread's parent about its
   * reply); the room's own streams get the entry itself.
   */
  emitEntry(room: RoomRec, entry: EntryRec): void {
    const readers = (agentId: string) => this.canSee(room, agentId);
    const view = entryView(entry, this.world, room, "");
    this.hub.emit(
      room.space,
      "entry",
      {
        room_id: room.id,
        ...(room.parent ? { parent_room_id: room.parent } : {}),
        entry: view,
      },
      readers,
    );
    this.hub.emitRoom(room.id, "entry", view, readers);
    if (room.parent) {
      const view = threadView(this.world, room, "");
      this.hub.emit(
        room.space,
        "thread_update",
        {
          room_id: room.parent,
          parent_room_id: room.parent,
          anchor_index: room.anchor ?? 0,
          id: room.id,
          thread_room_id: room.id,
          message_count: view.message_count,
          last_activity_at: view.last_activity_at,
        },
        readers,
      );
    }
  }

  /** Works (rooms of kind "steps") report their changes as work updates. */
  emitWork(room: RoomRec): void {
    if (room.kind.type !== "steps") return;
    this.hub.emit(room.space, "work_update", {
      space_id: room.space,
      room_id: room.id,
      name: room.name,
      status: room.status === "deleted" || room.status === "archived" ? room.status : "active",
      last_activity_at: room.entries.at(-1)?.timestamp_ms ?? room.created_at_ms,
      kind: room.kind,
    });
  }

  private canSee(room: RoomRec, agentId: string): boolean {
    const target = room.parent ? this.world.rooms.get(room.parent) : room;
    return !!target && (target.public || this.world.isMember(target, agentId));
  }

  /** The direct-message room of two members, made on first use. */
  ensureDm(space: string, a: string, b: string): RoomRec {
    const id = `dm.${[a, b].sort().join(".")}`;
    let room = this.world.rooms.get(id);
    if (!room) {
      room = this.world.addRoom({
        id,
        space,
        name: [a, b].map((x) => this.world.agent(space, x)?.name ?? x).join(", "),
        kind: { type: "dm" },
        members: [
          { agent_id: a, role: "member" },
          { agent_id: b, role: "member" },
        ],
      });
    }
    return room;
  }

  /** The thread on one entry of a room, made on first use. */
  ensureThread(parent: RoomRec, anchor: number): RoomRec {
    const id = `thread.${parent.id}.${anchor}`;
    return (
      this.world.rooms.get(id) ??
      this.world.addRoom({
        id,
        space: parent.space,
        name: `Thread in ${parent.name}`,
        kind: { type: "thread" },
        members: [],
        parent: parent.id,
        anchor,
      })
    );
  }

  addScript(rule: ScriptRule): void {
    this.scripts.push({ ...rule, left: rule.times ?? 1 });
  }

  clearScripts(): void {
    this.scripts = [];
  }

  private takeScript(origin: OriginName, method: string, path: string): ScriptRule | null {
    const rule = this.scripts.find(
      (r) =>
        r.left > 0 &&
        (r.origin === undefined || r.origin === origin) &&
        (r.method === undefined ? method !== "OPTIONS" : r.method.toUpperCase() === method) &&
        pathMatches(r.path, path),
    );
    if (!rule) return null;
    rule.left -= 1;
    if (rule.left <= 0) this.scripts = this.scripts.filter((r) => r !== rule);
    return rule;
  }

  private record(entry: Omit<LoggedRequest, "seq" | "at">): LoggedRequest {
    const logged: LoggedRequest = { ...entry, seq: ++this.seq, at: Date.now() };
    this.log.push(logged);
    return logged;
  }

  async listen(): Promise<ServiceOrigins> {
    const control = new Router();
    registerControl(control, this);
    const routers: Record<OriginName, Router> = {
      engine: new Router(),
      app: new Router(),
      store: new Router(),
    };
    registerEngine(routers.engine, this);
    registerApp(routers.app, this);
    registerStore(routers.store, this);

    const ports: Record<OriginName, number> = {
      engine: this.options.enginePort ?? 0,
      app: this.options.appPort ?? 0,
      store: this.options.storePort ?? 0,
    };
    for (const origin of ["engine", "app", "store"] as const) {
      const server = createServer((req, res) => {
        void handle(
          {
            origin,
            router: routers[origin],
            control,
            extraOrigins: this.options.allowOrigins ?? [],
            record: (e) => this.record(e),
            takeScript: (o, m, p) => this.takeScript(o, m, p),
          },
          req,
          res,
        );
      });
      server.keepAliveTimeout = 5000;
      await new Promise<void>((resolve, reject) => {
        server.once("error", reject);
        server.listen(ports[origin], HOST, () => resolve());
      });
      this.servers.push(server);
      const { port } = server.address() as AddressInfo;
      this.origins[origin] = `http://${HOST}:${port}`;
    }
    this.store.origin = this.origins.store;
    return this.origins;
  }

  async close(): Promise<void> {
    this.hub.closeAll();
    await Promise.all(
      this.servers.map(
        (server) =>
          new Promise<void>((resolve) => {
            server.close(() => resolve());
            server.closeAllConnections();
          }),
      ),
    );
    this.servers.length = 0;
  }
}

export async function startService(options: ServiceOptions = {}): Promise<Service> {
  const service = new Service(options);
  await service.listen();
  return service;
}
