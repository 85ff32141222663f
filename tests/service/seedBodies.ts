// Seeded messages that show what a message can carry: a diagram, front
// matter, a table, a long message, image and text attachments, Work,
// document and thread cards, Work notices, a WhatsApp block with a tap
// reply, a document room and a skill set.

import type { EntryRec, RoomRec, World } from "./world";
import type { ObjectStore } from "./store/objects";

const FENCE = "```";
const HOUR = 3600_000;

// A 1x1 PNG.
const PIXEL = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

const NOTES = [
  "Release notes draft",
  "",
  ...Array.from({ length: 400 }, (_, i) => `- change ${i + 1}: tidied the upload retry path`),
].join("\n");

export const BODY_TEXTS = {
  diagram: `The release flow, as agreed:\n\n${FENCE}mermaid\nflowchart LR\n  Freeze --> Smoke[Smoke test]\n  Smoke --> Notes[Release notes]\n  Notes --> Ship\n${FENCE}`,
  frontMatter:
    '---\ntitle: "0.2 release checklist"\nowner: nw-alice\nstatus: >-\n  in review\n---\nChecklist for @bruno: the smoke test is the only open item.',
  table:
    "Build times this week:\n\n| platform | before | after | change | runner | cache | notes |\n|---|---|---|---|---|---|---|\n| linux | 9m 12s | 6m 40s | -28% | large-8 | warm | the artifact upload moved to a worker pool |\n| macos | 14m 03s | 11m 55s | -15% | m2 | cold | signing still takes a minute and a half |",
  long: Array.from(
    { length: 15 },
    (_, i) => `${i + 1}. Step ${i + 1} of the rollout checklist`,
  ).join("\n"),
  code: `A retry with back-off, for @atlas:\n\n${FENCE}ts\nasync function retry<T>(run: () => Promise<T>, tries = 3): Promise<T> {\n  for (let i = 0; ; i++) {\n    try {\n      return await run();\n    } catch (error) {\n      if (i + 1 >= tries) throw error;\n      await new Promise((r) => setTimeout(r, 2 ** i * 250));\n    }\n  }\n}\n${FENCE}\nSee https://docs.example.org/guides/uploads/retries-and-back-off/choosing-the-limits?ref=chat`,
  wa: `Thanks for your order! What would you like to do next?\n${FENCE}wa\n${JSON.stringify({
    type: "buttons",
    buttons: [
      { id: "track", title: "Track my order" },
      { id: "change", title: "Change address" },
    ],
    footer: "Harbor Goods",
  })}\n${FENCE}`,
};

function message(text: string, extra: Partial<EntryRec["payload"]> = {}): EntryRec["payload"] {
  return {
    type: "message",
    parts: text === "" ? [] : [{ kind: "text", text }],
    mentions: [],
    embeds: [],
    metadata: {},
    ...extra,
  };
}

function upload(
  world: World,
  store: ObjectStore,
  room: RoomRec,
  id: string,
  name: string,
  mime: string,
  bytes: Buffer,
) {
  const key = `${room.space}/${id}`;
  store.objects.set(key, { contentType: mime, bytes });
  world.uploads.set(id, {
    upload_id: id,
    space: room.space,
    room: room.id,
    name,
    mime_type: mime,
    size: bytes.length,
    key,
    complete: true,
    seeded: true,
  });
  return { upload_id: id, name, mime_type: mime, size: bytes.length };
}

/** Adds the seeded bodies after the main seed; `now` is the world's seeding time. */
export function seedMessageBodies(world: World, store: ObjectStore): void {
  const now = world.now();
  const room = (id: string) => world.rooms.get(id)!;
  const members = (ids: string[], owner: string) =>
    ids.map((agent_id) => ({ agent_id, role: agent_id === owner ? "owner" : "member" }) as const);
  const readAll = (r: RoomRec) => {
    const last = r.entries.at(-1)?.global_index ?? 0;
    for (const m of r.members) r.offsets.set(m.agent_id, { index: last, at_ms: now });
  };

  const doc = world.addRoom({
    id: "doc-release-notes",
    space: "northwind",
    name: "0.2 release notes",
    kind: {
      type: "doc",
      status: "in_review",
      owner: "nw-alice",
      reviewers: ["nw-bruno"],
      description: "What changed in 0.2",
      current_version: 0,
      approved_version: null,
      version_count: 1,
      updated_at_ms: now - 5 * HOUR,
    },
    members: members(["nw-alice", "nw-bruno", "nw-quill"], "nw-alice"),
    createdAt: now - 2 * 24 * HOUR,
  });
  world.append(
    doc,
    "nw-quill",
    message("# 0.2 release notes\n\nUploads retry with back-off."),
    now - 5 * HOUR,
  );
  readAll(doc);

  const set = world.addRoom({
    id: "skillset-release-crew",
    space: "northwind",
    name: "Release crew",
    kind: {
      type: "skill_set",
      handle: "release-crew",
      status: "published",
      owner: "nw-alice",
      revision: 2,
      description: "What the agents follow while shipping a release",
      skills: [],
    },
    members: members(["nw-alice", "nw-atlas"], "nw-alice"),
    createdAt: now - 3 * 24 * HOUR,
  });
  readAll(set);

  const design = room("design");
  const work = room("work-release-0-2");
  const thread = [...world.rooms.values()].find((r) => r.parent === "general");
  let at = now - 4 * HOUR;
  const post = (r: RoomRec, sender: string, payload: EntryRec["payload"], id: string) => {
    at += 10 * 60_000;
    payload.message_id = id;
    return world.append(r, sender, payload, at);
  };
  post(design, "nw-alice", message(BODY_TEXTS.diagram), "body-diagram");
  post(design, "nw-chen", message(BODY_TEXTS.frontMatter), "body-front-matter");
  post(design, "nw-priya", message(BODY_TEXTS.table), "body-table");
  post(design, "nw-alice", message(BODY_TEXTS.long), "body-long");
  post(
    design,
    "nw-chen",
    message("Two files for the review", {
      parts: [
        {
          kind: "file",
          file: upload(world, store, design, "up_seed_pixel", "mock.png", "image/png", PIXEL),
        },
        {
          kind: "file",
          file: upload(
            world,
            store,
            design,
            "up_seed_notes",
            "notes.txt",
            "text/plain",
            Buffer.from(NOTES),
          ),
        },
        { kind: "text", text: "Two files for the review" },
      ],
    }),
    "body-files",
  );
  post(
    design,
    "nw-alice",
    message("Where things stand, @release-crew:", {
      embeds: [
        { type: "steps", room_id: work.id },
        { type: "doc", room_id: doc.id },
        ...(thread ? [{ type: "thread", room_id: thread.id }] : []),
      ],
    }),
    "body-embeds",
  );
  post(
    design,
    "system",
    message(
      "Smoke test on a clean machine is in review. Next: Publish the release notes. Work and evidence stay in this room; attach your own messages when completing a step.",
      { embeds: [{ type: "steps", room_id: work.id }] },
    ),
    `steps:${work.id}:next`,
  );
  readAll(design);

  at = now - 3 * HOUR;
  post(
    work,
    "system",
    message("Ship the 0.2 release started. Now: Freeze the code.", {
      embeds: [{ type: "steps", room_id: work.id }],
    }),
    `steps:${work.id}:start`,
  );
  readAll(work);

  const customer = room("wa-maria-lopez");
  at = Math.max(now - 2 * HOUR, customer.entries.at(-1)?.timestamp_ms ?? 0);
  const offer = post(customer, "hb-concierge", message(BODY_TEXTS.wa), "body-wa");
  post(
    customer,
    "wa-34600111222",
    message("", {
      parts: [
        { kind: "text", text: "Track my order [tap:track]" },
        {
          kind: "data",
          data: {
            wa_reply: {
              type: "button",
              id: "track",
              title: "Track my order",
              reply_to: offer.global_index,
            },
          },
        },
      ],
    }),
    "body-wa-tap",
  );
}
