// The framing of a log room's stream: lines end at a line feed (one carriage
// return before it is dropped), "event:" names the event, "data:" lines add
// to its data (joined by line feeds), and a blank line ends it. Only "entry"
// events whose JSON data has a numeric `global_index` are handed on.

import { isNumber, isObject } from "../core/jsonValues";

export type LogStreamEntry = Record<string, unknown> & { global_index: number };

export class LogStreamFramer {
  private buffer = "";
  private name = "";
  private data: string[] = [];
  /** Events completed so far, entries or not. */
  completed = 0;

  /** Feeds decoded text; answers the entries it completed, in order. */
  push(text: string): LogStreamEntry[] {
    this.buffer += text;
    const lines = this.buffer.split("\n");
    this.buffer = lines.pop() ?? "";
    const out: LogStreamEntry[] = [];
    for (const raw of lines) {
      const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
      if (line === "") {
        const entry = this.end();
        if (entry) out.push(entry);
      } else if (line.startsWith("event:")) this.name = line.slice(6).trim();
      else if (line.startsWith("data:")) {
        const rest = line.slice(5);
        this.data.push(rest.startsWith(" ") ? rest.slice(1) : rest);
      }
    }
    return out;
  }

  private end(): LogStreamEntry | null {
    const { name, data } = this;
    this.name = "";
    this.data = [];
    if (name !== "" || data.length > 0) this.completed += 1;
    if (name !== "entry" || data.length === 0) return null;
    try {
      const value: unknown = JSON.parse(data.join("\n"));
      return isObject(value) && isNumber(value.global_index) ? (value as LogStreamEntry) : null;
    } catch {
      return null;
    }
  }
}

/**
 * Reads a stream body to its end, handing each entry on as it completes and
 * telling `onDelivered` when the first event of any kind completed. The
 * reader is cancelled however the reading ends.
 */
export async function readLogStream(
  body: ReadableStream<Uint8Array>,
  onEntry: (entry: LogStreamEntry) => void,
  onDelivered: () => void = () => {},
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const framer = new LogStreamFramer();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const before = framer.completed;
      const entries = framer.push(decoder.decode(value, { stream: true }));
      if (before === 0 && framer.completed > 0) onDelivered();
      for (const entry of entries) onEntry(entry);
    }
  } finally {
    void reader.cancel().catch(() => {});
  }
}
