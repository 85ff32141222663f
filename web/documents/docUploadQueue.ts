// The per-editor queue of document image uploads into the document's room:
// each entry uploads, finishes with its upload id or fails with a text; a
// failed one may be retried, and the editor cancels all when it goes away.

import { rememberBlobUrl, uploadAttachment } from "../core/uploads";
import { docImageRefusal } from "./docImageRules";

export type DocUploadStatus = "uploading" | "done" | "failed";

export interface DocUploadView {
  status: DocUploadStatus;
  preview: string | null;
  uploadId?: string;
  error?: string;
}

interface Entry {
  view: DocUploadView;
  getFile: () => Promise<File>;
  abort: AbortController;
  ownPreview: boolean;
}

function makePreview(file: File): string | null {
  try {
    return typeof URL.createObjectURL === "function" ? URL.createObjectURL(file) : null;
  } catch {
    return null;
  }
}

export class DocUploadQueue {
  private entries = new Map<string, Entry>();
  private listeners = new Set<() => void>();
  private counter = 0;
  /** How many uploads have finished. */
  finished = 0;

  constructor(
    readonly space: string,
    readonly room: string,
    private readonly onDone: () => void,
  ) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  get(id: string): DocUploadView | undefined {
    return this.entries.get(id)?.view;
  }

  addFile(file: File): string {
    const preview = makePreview(file);
    return this.add(() => Promise.resolve(file), preview, preview !== null);
  }

  add(getFile: () => Promise<File>, preview: string | null, ownPreview = false): string {
    const id = `local-${++this.counter}`;
    const entry: Entry = {
      view: { status: "uploading", preview },
      getFile,
      abort: new AbortController(),
      ownPreview,
    };
    this.entries.set(id, entry);
    this.changed();
    void this.run(id, entry);
    return id;
  }

  retry(id: string): void {
    const entry = this.entries.get(id);
    if (!entry || entry.view.status !== "failed") return;
    entry.abort = new AbortController();
    entry.view = { status: "uploading", preview: entry.view.preview };
    this.changed();
    void this.run(id, entry);
  }

  cancelAll(): void {
    for (const entry of this.entries.values()) {
      entry.abort.abort();
      if (entry.ownPreview && entry.view.status !== "done" && entry.view.preview)
        URL.revokeObjectURL(entry.view.preview);
    }
    this.entries.clear();
    this.changed();
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private fail(id: string, entry: Entry, error: string): void {
    if (this.entries.get(id) !== entry) return;
    entry.view = { status: "failed", preview: entry.view.preview, error };
    this.changed();
  }

  private async run(id: string, entry: Entry): Promise<void> {
    const signal = entry.abort.signal;
    try {
      const file = await entry.getFile();
      if (signal.aborted) return;
      const refusal = docImageRefusal(file);
      if (refusal) return this.fail(id, entry, refusal);
      const ref = await uploadAttachment(this.space, this.room, file, signal);
      if (signal.aborted || this.entries.get(id) !== entry) return;
      const preview = entry.view.preview;
      if (preview?.startsWith("blob:")) {
        rememberBlobUrl(ref.upload_id, preview);
        // The blob cache owns the preview now.
        entry.ownPreview = false;
      }
      this.finished += 1;
      entry.view = { status: "done", preview, uploadId: ref.upload_id };
      this.changed();
      this.onDone();
    } catch (error) {
      if (signal.aborted) return;
      this.fail(
        id,
        entry,
        error instanceof Error && error.message ? error.message : "Upload failed",
      );
    }
  }
}
