import { describe, expect, it } from "vitest";
import { LogStreamFramer, readLogStream } from "./logStreamFraming";

const SAMPLE =
  'event: entry\r\ndata: {"global_index":1,"payload":{"type":"message","parts":[{"kind":"text","text":"Grüße ✓"}]}}\r\n\r\n' +
  ": keep-alive\n\n" +
  'event:entry\ndata:{"global_index":\ndata: 2}\n\n' +
  'event: presence\ndata: {"global_index":3}\n\n' +
  "event: entry\ndata: not json\n\n" +
  'event: entry\ndata: {"global_index":"4"}\n\n' +
  "event: entry\n\n" +
  'data: {"global_index":5}\n\n' +
  'event: entry\ndata: {"global_index":6}\n\n';

const indexes = (entries: { global_index: number }[]) => entries.map((e) => e.global_index);

/** A body that hands over the UTF-8 bytes of `text` in the given pieces. */
function bodyOf(pieces: Uint8Array[]) {
  let cancelled = false;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      const next = pieces.shift();
      if (next) controller.enqueue(next);
      else controller.close();
    },
    cancel() {
      cancelled = true;
    },
  });
  return { body, cancelled: () => cancelled };
}

describe("LogStreamFramer", () => {
  it("hands on only entry events with a numeric index, joining data lines and dropping CR", () => {
    const framer = new LogStreamFramer();
    const entries = framer.push(SAMPLE);
    expect(indexes(entries)).toEqual([1, 2, 6]);
    expect(entries[0]).toMatchObject({ payload: { parts: [{ text: "Grüße ✓" }] } });
  });

  it("keeps an unfinished line for the next chunk", () => {
    const framer = new LogStreamFramer();
    expect(framer.push('event: entry\ndata: {"global_index":9}\n')).toEqual([]);
    expect(indexes(framer.push("\n"))).toEqual([9]);
  });

  it("reads the same entries wherever the bytes are split, inside characters too", async () => {
    const bytes = new TextEncoder().encode(SAMPLE);
    for (let cut = 1; cut < bytes.length; cut += 1) {
      const { body } = bodyOf([bytes.slice(0, cut), bytes.slice(cut)]);
      const seen: { global_index: number }[] = [];
      await readLogStream(body, (e) => seen.push(e));
      expect(indexes(seen), `split at byte ${cut}`).toEqual([1, 2, 6]);
      expect(JSON.stringify(seen[0])).toContain("Grüße ✓");
    }
  });
});

describe("readLogStream", () => {
  it("tells of the first delivered event once", async () => {
    const { body } = bodyOf([
      new TextEncoder().encode(": hello\n\nevent: ping\n\n"),
      new TextEncoder().encode('event: entry\ndata: {"global_index":1}\n\n'),
    ]);
    let delivered = 0;
    await readLogStream(
      body,
      () => {},
      () => (delivered += 1),
    );
    expect(delivered).toBe(1);
  });

  it("does not count a comment alone as delivered, and cancels when a handler throws", async () => {
    const quiet = bodyOf([new TextEncoder().encode(": keep-alive\n\n")]);
    let delivered = false;
    await readLogStream(
      quiet.body,
      () => {},
      () => (delivered = true),
    );
    expect(delivered).toBe(false);

    const failing = bodyOf([
      new TextEncoder().encode('event: entry\ndata: {"global_index":1}\n\n'),
      new TextEncoder().encode('event: entry\ndata: {"global_index":2}\n\n'),
    ]);
    await expect(
      readLogStream(failing.body, () => {
        throw new Error("handler");
      }),
    ).rejects.toThrow("handler");
    expect(failing.cancelled()).toBe(true);
  });
});
