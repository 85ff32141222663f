// Documents: the space's document index (collections, placement and order),
// document details with backlinks, document collections, and the links
// between documents and other rooms. A document is a room of kind "doc";
// what no room holds (collections, links) lives here, one state per world,
// seeded on first use so a reset starts from the seed again.

import { engineError, field, json, noContent, textField, type Ctx, type Router } from "../http";
import type { Service } from "../service";
import type { RoomRec, World } from "../world";
import { requireMember, type Member } from "./auth";
import { appendDocVersion, versionEntries } from "./docContent";
import { canRead, memberAndRoom } from "./rooms";

export interface CollectionRec {
  id: string;
  space: string;
  name: string;
  description: string;
  position: number;
  created_by: string;
}

export interface DocLinkRec {
  doc: string;
  room: string;
  linked_at_ms: number;
}

export interface DocMentionRec {
  doc: string;
  source: { kind: "conversation" | "task" | "doc"; id: string; name: string };
  message_index?: number;
  excerpt?: string;
  by: string;
  at_ms: number;
}

interface DocumentsState {
  collections: Map<string, CollectionRec>;
  links: DocLinkRec[];
  /** Seeded mentions of documents in other rooms. */
  mentions: DocMentionRec[];
  nextCollection: number;
}

const HOUR = 3600_000;
const states = new WeakMap<World, DocumentsState>();

function seedDocuments(world: World, state: DocumentsState): void {
  const now = Date.now();
  const collection = (id: string, name: string, description: string, position: number) =>
    state.collections.set(id, {
      id,
      space: "northwind",
      name,
      description,
      position,
      created_by: "nw-alice",
    });
  collection("col-handbook", "Handbook", "How we work", 1);
  collection("col-engineering", "Engineering", "Designs, guidelines and release notes", 2);
  collection("col-product", "Product", "Plans, pricing and launches", 3);

  const humans = ["nw-alice", "nw-bruno", "nw-chen", "nw-priya"];
  const readAll = (room: RoomRec) => {
    const last = room.entries.at(-1)?.global_index ?? 0;
    for (const m of room.members) room.offsets.set(m.agent_id, { index: last, at_ms: now });
  };
  const doc = (
    id: string,
    name: string,
    place: { collection_id?: string; parent_id?: string; position: number },
    content: string,
    hoursAgo: number,
    extra: {
      kind?: Record<string, unknown>;
      members?: RoomRec["members"];
      public?: boolean;
      versions?: number;
    } = {},
  ) => {
    const room = world.addRoom({
      id,
      space: "northwind",
      name,
      kind: { type: "doc", status: "draft", owner: "nw-alice", ...place, ...extra.kind },
      members:
        extra.members ??
        humans.map((agent_id, i) => ({ agent_id, role: i === 0 ? "owner" : "member" })),
      public: extra.public ?? false,
      createdAt: now - (hoursAgo + 24) * HOUR,
    });
    const count = extra.versions ?? 1;
    for (let n = 1; n <= count; n++) {
      const at = now - hoursAgo * HOUR - (count - n) * HOUR;
      const author = humans[(n - 1) % 2]!;
      appendDocVersion(
        world,
        room,
        n === 1 ? "nw-alice" : author,
        n === count ? content : `${content}\n\nDraft ${n}.`,
        at,
      );
    }
    readAll(room);
    return room;
  };
  const onboarding = doc(
    "doc-onboarding",
    "Onboarding",
    { collection_id: "col-handbook", position: 1024 },
    "# Onboarding\n\nWelcome to Northwind Labs.\n\n- [ ] Read the handbook\n- [ ] Meet the agents",
    30,
    { versions: 5 },
  );
  doc(
    "doc-remote-work",
    "Remote work",
    { collection_id: "col-handbook", parent_id: "doc-onboarding", position: 1024 },
    "# Remote work\n\nCore hours are 10:00 to 15:00.",
    20,
  );
  doc(
    "doc-equipment",
    "Equipment",
    { collection_id: "col-handbook", parent_id: "doc-remote-work", position: 1024 },
    "# Equipment\n\nA laptop, a second screen and a chair of your choice.",
    19,
  );
  doc(
    "doc-expenses",
    "Expenses",
    { collection_id: "col-handbook", position: 2048 },
    "# Expenses\n\nFile receipts within 30 days.",
    18,
    {
      members: [
        { agent_id: "nw-alice", role: "owner" },
        { agent_id: "nw-bruno", role: "member" },
        { agent_id: "nw-chen", role: "readonly" },
        { agent_id: "nw-priya", role: "member" },
      ],
    },
  );
  // Private: only Alice and Priya read it; its page is public, so Chen sees a
  // page whose parent he cannot open.
  doc(
    "doc-salaries",
    "Salaries",
    { collection_id: "col-handbook", position: 3072 },
    "# Salaries\n\nBands are reviewed every spring.",
    17,
    {
      members: [
        { agent_id: "nw-alice", role: "owner" },
        { agent_id: "nw-priya", role: "member" },
      ],
    },
  );
  doc(
    "doc-salary-bands",
    "Salary bands",
    { collection_id: "col-handbook", parent_id: "doc-salaries", position: 1024 },
    "# Salary bands\n\nFour bands per role.",
    16,
    {
      public: true,
      members: [
        { agent_id: "nw-alice", role: "owner" },
        { agent_id: "nw-bruno", role: "member" },
        { agent_id: "nw-priya", role: "member" },
      ],
    },
  );
  doc(
    "doc-api-guidelines",
    "API guidelines",
    { collection_id: "col-engineering", position: 1024 },
    "# API guidelines\n\n| Verb | Use |\n| --- | --- |\n| GET | read |\n| POST | create |",
    10,
  );
  doc(
    "doc-deploy-runbook",
    "Deploy runbook",
    { collection_id: "col-engineering", parent_id: "doc-api-guidelines", position: 1024 },
    "# Deploy runbook\n\n1. Tag\n2. Build\n3. Roll out",
    9,
  );
  doc(
    "doc-code-review",
    "Code review",
    { collection_id: "col-engineering", position: 3072 },
    "# Code review\n\nSmall changes, one reviewer, same day.",
    60,
    { versions: 45 },
  );
  doc(
    "doc-pricing",
    "Pricing plan",
    { collection_id: "col-product", position: 1024 },
    "# Pricing plan\n\nThree tiers.",
    8,
    { kind: { status: "in_review", reviewers: ["nw-bruno"] }, versions: 2 },
  );
  const launch = doc(
    "doc-launch-plan",
    "Launch plan",
    { collection_id: "col-product", position: 2048 },
    "# Launch plan\n\nBeta in March, general availability in May.",
    300,
    { kind: { status: "approved", reviewers: ["nw-bruno"] }, versions: 3 },
  );
  // Approved at v2; v3 came after.
  const v2 = versionEntries(launch)[1];
  if (v2) launch.kind.approved_version = v2.global_index;
  doc(
    "doc-pricing-call",
    "Pricing call notes",
    { collection_id: "col-product", parent_id: "doc-pricing", position: 1024 },
    "# Pricing call notes\n\nPricing call with the board.",
    5,
  );
  doc("doc-scratchpad", "Scratchpad", { position: 1024 }, "Loose notes.", 2);

  // Documents seeded elsewhere without versions get theirs, read by whoever had read them.
  for (const room of world.rooms.values()) {
    if (room.kind.type !== "doc" || room.space !== "northwind") continue;
    if (versionEntries(room).length > 0) continue;
    const last = room.entries.at(-1);
    const text = room.entries
      .flatMap((e) => e.payload.parts ?? [])
      .find((p) => p.kind === "text" && p.text)?.text;
    const at = last?.timestamp_ms ?? room.created_at_ms;
    const count = typeof room.kind.version_count === "number" ? room.kind.version_count : 1;
    const kept = { ...room.kind };
    for (let n = 1; n <= Math.max(1, count); n++)
      appendDocVersion(world, room, String(kept.owner ?? "nw-alice"), text ?? `# ${room.name}`, at);
    if (typeof kept.updated_at_ms === "number") room.kind.updated_at_ms = kept.updated_at_ms;
    for (const [agent, offset] of room.offsets)
      if (!last || offset.index >= last.global_index)
        room.offsets.set(agent, { ...offset, index: room.nextIndex - 1 });
  }

  const release = world.rooms.get("doc-release-notes");
  if (release) Object.assign(release.kind, { collection_id: "col-engineering", position: 2048 });
  const apiGuide = world.rooms.get("doc-api-guide");
  if (apiGuide)
    Object.assign(apiGuide.kind, {
      collection_id: "col-engineering",
      parent_id: "doc-api-guidelines",
      position: 2048,
    });
  state.links.push({ doc: "doc-release-notes", room: "general", linked_at_ms: now - 3 * HOUR });

  // Where the onboarding page is mentioned: a message of the general channel and one of a task.
  for (const [roomId, kind, pos] of [
    ["general", "conversation", 20],
    ["task-upload-retries", "task", 0],
  ] as const) {
    const source = world.rooms.get(roomId);
    const entry = source?.entries[Math.min(pos, (source?.entries.length ?? 1) - 1)];
    if (!source || !entry) continue;
    state.mentions.push({
      doc: onboarding.id,
      source: { kind, id: source.id, name: source.name },
      message_index: entry.global_index,
      excerpt: "See the onboarding page before your first day.",
      by: entry.sender,
      at_ms: entry.timestamp_ms,
    });
  }

  // A discussion beside the text.
  const comment = (
    room: RoomRec,
    sender: string,
    text: string,
    minutesAgo: number,
    embeds: unknown[] = [],
  ) =>
    world.append(
      room,
      sender,
      {
        type: "message",
        message_id: `seed-${room.id}-c${room.nextIndex}`,
        parts: [{ kind: "text", text }],
        mentions: [],
        embeds,
        metadata: {},
      },
      now - minutesAgo * 60_000,
    );
  comment(onboarding, "nw-bruno", "Should we add the security training to the checklist?", 90);
  comment(onboarding, "nw-alice", "Yes, I'll add it in the next version.", 80);
  if (world.rooms.get("work-release-0-2"))
    comment(onboarding, "nw-alice", "The release Work covers the checklist too.", 60, [
      { type: "steps", room_id: "work-release-0-2" },
    ]);
  comment(onboarding, "nw-priya", "Meeting the agents could link to their pages.", 30);
  readAll(onboarding);
}

/** Seeds the documents and their collections into a new world. */
export function seedWorldDocuments(world: World): void {
  documentsOf(world);
}

function documentsOf(world: World): DocumentsState {
  let state = states.get(world);
  if (!state) {
    state = { collections: new Map(), links: [], mentions: [], nextCollection: 1 };
    states.set(world, state);
    seedDocuments(world, state);
  }
  return state;
}

const text = (value: unknown): string | undefined =>
  typeof value === "string" && value !== "" ? value : undefined;

function indexEntry(room: RoomRec) {
  const k = room.kind;
  return {
    id: room.id,
    title: room.name,
    ...(text(k.collection_id) ? { collection_id: k.collection_id } : {}),
    ...(text(k.parent_id) ? { parent_id: k.parent_id } : {}),
    position: typeof k.position === "number" ? k.position : 0,
    status: typeof k.status === "string" ? k.status : "draft",
    owner: typeof k.owner === "string" ? k.owner : "",
    version_count: typeof k.version_count === "number" ? k.version_count : 0,
    updated_at_ms: typeof k.updated_at_ms === "number" ? k.updated_at_ms : room.created_at_ms,
  };
}

function isAdmin(svc: Service, who: Member): boolean {
  const role = svc.world.memberships.find((m) => m.agentId === who.agentId)?.role;
  return role === "owner" || role === "admin";
}

function readableDocs(svc: Service, who: Member): RoomRec[] {
  documentsOf(svc.world);
  return svc.world
    .roomsOf(who.space)
    .filter((r) => r.kind.type === "doc" && r.status !== "deleted" && !r.parent)
    .filter((r) => canRead(svc, r, who.agentId));
}

function collectionsIn(state: DocumentsState, space: string): CollectionRec[] {
  return [...state.collections.values()].filter((c) => c.space === space);
}

const collectionView = ({ space: _space, ...rest }: CollectionRec) => rest;

const sourceKind = (room: RoomRec): DocMentionRec["source"]["kind"] =>
  room.kind.type === "task" ? "task" : room.kind.type === "doc" ? "doc" : "conversation";

/** Mentions of a document: the seeded ones, and messages of other rooms naming its id. */
function backlinks(svc: Service, who: Member, doc: RoomRec): Omit<DocMentionRec, "doc">[] {
  const readable = (id: string) => {
    const room = svc.world.rooms.get(id);
    return room && room.status !== "deleted" && canRead(svc, room, who.agentId);
  };
  const found: Omit<DocMentionRec, "doc">[] = documentsOf(svc.world)
    .mentions.filter((m) => m.doc === doc.id && readable(m.source.id))
    .map(({ doc: _doc, ...rest }) => rest);
  for (const room of svc.world.roomsOf(who.space)) {
    if (room.id === doc.id || room.parent || !readable(room.id)) continue;
    for (const e of room.entries) {
      const text = (e.payload.parts ?? []).find(
        (p) => p.kind === "text" && p.text?.includes(doc.id),
      )?.text;
      if (!text) continue;
      found.push({
        source: { kind: sourceKind(room), id: room.id, name: room.name },
        message_index: e.global_index,
        excerpt: [...text].slice(0, 140).join(""),
        by: e.sender,
        at_ms: e.timestamp_ms,
      });
    }
  }
  return found;
}

export function registerDocuments(router: Router, svc: Service): void {
  const state = () => documentsOf(svc.world);

  router.get("/v1/spaces/:space/documents", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    return json(200, {
      documents: readableDocs(svc, who).map(indexEntry),
      collections: collectionsIn(state(), who.space).map(collectionView),
    });
  });

  const docOf = (ctx: Ctx) => {
    const found = memberAndRoom(svc, { ...ctx, params: { ...ctx.params, room: ctx.params.doc! } });
    if ("status" in found) return found;
    if (found.room.kind.type !== "doc") return engineError(404, "not_found", "Document not found");
    return found;
  };

  router.get("/v1/spaces/:space/documents/:doc", (ctx) => {
    const found = docOf(ctx);
    if ("status" in found) return found;
    return json(200, {
      ...indexEntry(found.room),
      backlinks: backlinks(svc, found.who, found.room),
    });
  });

  router.patch("/v1/spaces/:space/documents/:doc", (ctx) => {
    const found = docOf(ctx);
    if ("status" in found) return found;
    const { room, who } = found;
    const collection = field(ctx.body, "collection_id");
    if (collection !== undefined) {
      if (typeof collection !== "string")
        return engineError(400, "bad_request", "collection_id must be a text");
      const known = state().collections.get(collection);
      if (collection !== "" && (!known || known.space !== who.space))
        return engineError(404, "not_found", "No such collection");
      if (collection === "") delete room.kind.collection_id;
      else room.kind.collection_id = collection;
    }
    const parent = field(ctx.body, "parent_id");
    if (parent !== undefined) {
      if (typeof parent !== "string")
        return engineError(400, "bad_request", "parent_id must be a text");
      if (parent === room.id) return engineError(400, "bad_request", "A doc can't be its own page");
      const target = svc.world.rooms.get(parent);
      if (parent !== "" && (!target || target.space !== who.space || target.kind.type !== "doc"))
        return engineError(404, "not_found", "No such document");
      if (parent === "") delete room.kind.parent_id;
      else room.kind.parent_id = parent;
    }
    const position = field(ctx.body, "position");
    if (position !== undefined) {
      if (typeof position !== "number" || !Number.isInteger(position))
        return engineError(400, "bad_request", "position must be a whole number");
      room.kind.position = position;
    }
    return json(200, indexEntry(room));
  });

  router.post("/v1/spaces/:space/doc-collections", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const name = (textField(ctx.body, "name") ?? "").trim();
    if (name === "") return engineError(400, "bad_request", "A collection needs a name");
    const position = field(ctx.body, "position");
    const s = state();
    const rec: CollectionRec = {
      id: `col-${s.nextCollection++}-${Date.now().toString(36)}`,
      space: who.space,
      name,
      description: textField(ctx.body, "description") ?? "",
      position: typeof position === "number" ? position : collectionsIn(s, who.space).length + 1,
      created_by: who.agentId,
    };
    s.collections.set(rec.id, rec);
    return json(201, collectionView(rec));
  });

  const collectionOf = (who: Member, id: string) => {
    const rec = state().collections.get(id);
    if (!rec || rec.space !== who.space) return engineError(404, "not_found", "No such collection");
    if (rec.created_by !== who.agentId && !isAdmin(svc, who))
      return engineError(403, "forbidden", "Only its creator or an admin can change a collection");
    return rec;
  };

  router.patch("/v1/spaces/:space/doc-collections/:collection", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const rec = collectionOf(who, ctx.params.collection!);
    if ("status" in rec) return rec;
    const name = textField(ctx.body, "name");
    if (name !== null) {
      if (name.trim() === "") return engineError(400, "bad_request", "The name can't be empty");
      rec.name = name.trim();
    }
    const description = textField(ctx.body, "description");
    if (description !== null) rec.description = description;
    return json(200, collectionView(rec));
  });

  router.delete("/v1/spaces/:space/doc-collections/:collection", (ctx) => {
    const who = requireMember(svc, ctx);
    if ("status" in who) return who;
    const rec = collectionOf(who, ctx.params.collection!);
    if ("status" in rec) return rec;
    const holds = svc.world
      .roomsOf(who.space)
      .some(
        (r) => r.kind.type === "doc" && r.status !== "deleted" && r.kind.collection_id === rec.id,
      );
    if (holds) return engineError(409, "conflict", "The collection still holds documents");
    state().collections.delete(rec.id);
    return noContent();
  });

  router.get("/v1/spaces/:space/rooms/:room/documents", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { who, room } = found;
    const s = state();
    const documents = s.links
      .filter((l) => l.room === room.id)
      .map((l) => ({ link: l, doc: svc.world.rooms.get(l.doc) }))
      .filter(({ doc }) => doc && doc.status !== "deleted" && canRead(svc, doc, who.agentId))
      .map(({ link, doc }) => {
        const entry = indexEntry(doc!);
        const collection = s.collections.get(String(entry.collection_id ?? ""));
        return {
          document: entry,
          collection_name: collection?.name ?? "",
          linked_at_ms: link.linked_at_ms,
        };
      });
    return json(200, { documents });
  });

  router.post("/v1/spaces/:space/documents/:doc/links", (ctx) => {
    const found = docOf(ctx);
    if ("status" in found) return found;
    const roomId = textField(ctx.body, "room_id");
    const target = roomId ? svc.world.rooms.get(roomId) : undefined;
    if (!target || target.space !== found.who.space || !canRead(svc, target, found.who.agentId))
      return engineError(404, "not_found", "Room not found");
    const s = state();
    if (!s.links.some((l) => l.doc === found.room.id && l.room === target.id))
      s.links.push({ doc: found.room.id, room: target.id, linked_at_ms: Date.now() });
    return noContent();
  });

  router.delete("/v1/spaces/:space/documents/:doc/links/:target", (ctx) => {
    const found = docOf(ctx);
    if ("status" in found) return found;
    const s = state();
    const before = s.links.length;
    s.links = s.links.filter((l) => !(l.doc === found.room.id && l.room === ctx.params.target));
    if (s.links.length === before) return engineError(404, "not_found", "No such link");
    return noContent();
  });
}
