// The document image node: inline, with upload references as sources,
// pending uploads that resolve into references when they finish (outside
// the undo history), images pasted or dropped as files, and images pasted
// from another document of the space copied into this document's room.

import { Image } from "@tiptap/extension-image";
import { Fragment, type Node as PmNode, Slice } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import { ReactNodeViewRenderer } from "@tiptap/react";
import type { UploadRoom } from "../conversations/UploadRoomContext";
import { isImageType, normaliseFileType } from "../core/attachmentRules";
import { findUploadByUrl, getUploadUrl } from "../core/uploads";
import { rememberCopiedUploads, wasCopiedHere } from "./docClipboard";
import { docImageAlt, docImageRefusal, imageExtension, refusalText } from "./docImageRules";
import { DocImageNodeView } from "./DocImageNodeView";
import {
  classifyDocImageSrc,
  DOC_IMAGE_WIDTHS,
  docUploadRef,
  type DocImageWidth,
} from "./docMarkdown";
import { DocUploadQueue } from "./docUploadQueue";

export type DocUploadState = "idle" | "uploading" | "failed";

export interface DocImageStorage {
  uploads: DocUploadQueue | null;
  pick: (() => void) | null;
  onRefused: ((text: string) => void) | null;
  uploadState: () => DocUploadState;
}

export interface DocImageOptions {
  uploadRoom: UploadRoom | null;
}

declare module "@tiptap/core" {
  interface Storage {
    image: DocImageStorage;
  }
  interface Commands<ReturnType> {
    docImage: {
      addDocImages: (files: readonly File[], position?: number) => ReturnType;
      pickDocImage: () => ReturnType;
    };
  }
}

export const docImageResolve = new PluginKey("docImageResolve");
export const COPY_FAILED = "The copied image couldn't be loaded";

const escapeAlt = (alt: string) => alt.replace(/[\\[\]]/g, "\\$&");
const escapeTitle = (title: string) => title.replace(/["\\]/g, "\\$&");

function balancedParens(src: string): boolean {
  let depth = 0;
  for (const ch of src) {
    if (ch === "(") depth++;
    else if (ch === ")" && --depth < 0) return false;
  }
  return depth === 0;
}

/** An image as Markdown: `![alt](src "title")`, the source in angle brackets when needed. */
export function docImageMarkdown(src: string, alt: string, title: string | null): string {
  const source = /\s/.test(src) || !balancedParens(src) ? `<${src}>` : src;
  const titled = title ? ` "${escapeTitle(title)}"` : "";
  return `![${escapeAlt(alt)}](${source}${titled})`;
}

function roomKey(room: UploadRoom | null): string | null {
  return room?.space && room.room ? `${room.space}/${room.room}` : null;
}

function uploadStateOf(doc: PmNode, queue: DocUploadQueue | null): DocUploadState {
  let state: DocUploadState = "idle";
  doc.descendants((node) => {
    if (state === "failed") return false;
    if (node.type.name !== "image" || !node.attrs.pending) return true;
    const entry = queue?.get(node.attrs.pending as string);
    if (entry?.status === "uploading") state = "uploading";
    else if (entry?.status !== "done") state = "failed";
    return true;
  });
  return state;
}

const pickedWidth = (value: unknown): DocImageWidth =>
  DOC_IMAGE_WIDTHS.find((w) => w === value) ?? "full";

function resolveFinished(state: EditorState, queue: DocUploadQueue) {
  const tr = state.tr;
  state.doc.descendants((node, pos) => {
    if (node.type.name !== "image" || !node.attrs.pending) return true;
    const entry = queue.get(node.attrs.pending as string);
    if (entry?.status !== "done" || !entry.uploadId) return true;
    tr.setNodeMarkup(pos, undefined, {
      ...node.attrs,
      src: docUploadRef(entry.uploadId, pickedWidth(node.attrs.pendingWidth)),
      pending: null,
      pendingWidth: null,
    });
    return true;
  });
  if (!tr.docChanged) return null;
  return tr.setMeta("addToHistory", false);
}

interface Origin {
  space: string;
  room: string;
  uploadId: string;
  width: DocImageWidth;
  preview: string | null;
}

/** Where a pasted image comes from, when it is an upload of another room; else null. */
function pastedOrigin(node: PmNode, own: UploadRoom): Origin | "own-room" | null {
  const src = node.attrs.src as unknown;
  const source = classifyDocImageSrc(src);
  if (source.kind === "upload") {
    const from = (node.attrs.fromRoom as string | null) ?? "";
    const slash = from.indexOf("/", 1);
    if (from === "" || from === roomKey(own) || slash < 0) return null;
    return {
      space: from.slice(0, slash),
      room: from.slice(slash + 1),
      uploadId: source.uploadId,
      width: source.width,
      preview: null,
    };
  }
  if (typeof src !== "string" || src === "") return null;
  const found = findUploadByUrl(src);
  if (!found) return null;
  if (found.space === own.space && found.room === own.room) return "own-room";
  return { ...found, width: "full", preview: src };
}

function copiedFile(origin: Origin, alt: string): () => Promise<File> {
  return async () => {
    let blob: Blob;
    try {
      const url = await getUploadUrl(origin.space, origin.room, origin.uploadId);
      // Not from the cache: an image element may have stored this address without CORS.
      const res = await fetch(url, { credentials: "omit", cache: "no-store" });
      if (!res.ok) throw new Error(String(res.status));
      blob = await res.blob();
    } catch {
      throw new Error(COPY_FAILED);
    }
    const name = `${alt || "image"}.${imageExtension(blob.type)}`;
    return new File([blob], name, { type: blob.type });
  };
}

function mapFragment(fragment: Fragment, map: (node: PmNode) => PmNode): Fragment {
  const nodes: PmNode[] = [];
  fragment.forEach((child) => {
    const mapped = map(child);
    nodes.push(
      mapped.isLeaf || mapped.content.size === 0
        ? mapped
        : mapped.copy(mapFragment(mapped.content, map)),
    );
  });
  return Fragment.fromArray(nodes);
}

function imageFiles(list: FileList | null | undefined): File[] {
  return list ? [...list] : [];
}

export const DocImage = Image.extend<DocImageOptions, DocImageStorage>({
  inline: true,
  group: "inline",
  draggable: true,

  addOptions() {
    return { ...this.parent!(), inline: true, uploadRoom: null };
  },

  addAttributes() {
    const own = roomKey(this.options.uploadRoom);
    return {
      ...this.parent?.(),
      pending: { default: null, rendered: false, parseHTML: () => null },
      pendingWidth: { default: null, rendered: false, parseHTML: () => null },
      fromRoom: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute("data-ovela-room"),
        renderHTML: () => (own ? { "data-ovela-room": own } : {}),
      },
    };
  },

  addStorage() {
    return { uploads: null, pick: null, onRefused: null, uploadState: () => "idle" };
  },

  onCreate() {
    const { uploadRoom } = this.options;
    const editor = this.editor;
    if (uploadRoom?.space && uploadRoom.room) {
      this.storage.uploads = new DocUploadQueue(uploadRoom.space, uploadRoom.room, () => {
        if (!editor.isDestroyed)
          editor.view.dispatch(editor.state.tr.setMeta(docImageResolve, true));
      });
    }
    this.storage.uploadState = () => uploadStateOf(editor.state.doc, this.storage.uploads);
  },

  onDestroy() {
    this.storage.uploads?.cancelAll();
  },

  parseMarkdown: (token, helpers) =>
    helpers.createNode("image", {
      src: token.href,
      title: token.title || null,
      alt: token.text ?? "",
    }),

  renderMarkdown: (node) => {
    const attrs = node.attrs ?? {};
    if (attrs.pending) return "";
    return docImageMarkdown(String(attrs.src ?? ""), String(attrs.alt ?? ""), attrs.title ?? null);
  },

  addCommands() {
    return {
      ...this.parent?.(),
      addDocImages:
        (files, position) =>
        ({ tr, dispatch, state }) => {
          const queue = this.storage.uploads;
          if (!queue || files.length === 0) return false;
          if (!dispatch) return true;
          const nodes: PmNode[] = [];
          for (const file of files) {
            const refusal = docImageRefusal(file);
            if (refusal) {
              this.storage.onRefused?.(refusalText(file.name, refusal));
              continue;
            }
            const pending = queue.addFile(normaliseFileType(file));
            nodes.push(
              state.schema.nodes.image!.create({ src: "", alt: docImageAlt(file.name), pending }),
            );
          }
          if (nodes.length === 0) return true;
          tr.insert(position ?? tr.selection.from, Fragment.fromArray(nodes));
          dispatch(tr);
          return true;
        },
      pickDocImage: () => () => {
        if (!this.storage.uploads || !this.storage.pick) return false;
        this.storage.pick();
        return true;
      },
    };
  },

  addProseMirrorPlugins() {
    const storage = this.storage;
    const own = this.options.uploadRoom;
    const editor = this.editor;
    return [
      new Plugin({
        key: docImageResolve,
        appendTransaction: (transactions, _old, state) => {
          const queue = storage.uploads;
          if (!queue || queue.finished === 0) return null;
          if (!transactions.some((t) => t.docChanged || t.getMeta(docImageResolve))) return null;
          return resolveFinished(state, queue);
        },
        props: {
          handlePaste: (_view, event) => {
            const files = imageFiles(event.clipboardData?.files).filter((f) =>
              isImageType(normaliseFileType(f).type),
            );
            if (files.length === 0 || !storage.uploads) return false;
            return editor.commands.addDocImages(files);
          },
          handleDrop: (view, event, _slice, moved) => {
            const files = imageFiles((event as DragEvent).dataTransfer?.files);
            if (moved || files.length === 0 || !storage.uploads) return false;
            event.preventDefault();
            const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
            return editor.commands.addDocImages(files, at?.pos);
          },
          transformPasted: (slice) => {
            const queue = storage.uploads;
            if (!queue || !own?.space || !own.room) return slice;
            const content = mapFragment(slice.content, (node) => {
              if (node.type.name !== "image" || node.attrs.pending) return node;
              const origin = pastedOrigin(node, own);
              if (origin === null) return node;
              if (origin === "own-room") {
                const found = findUploadByUrl(node.attrs.src as string)!;
                return node.type.create({
                  ...node.attrs,
                  src: docUploadRef(found.uploadId),
                  fromRoom: null,
                });
              }
              if (origin.space !== own.space) return node;
              // Only references this app itself put on the clipboard are copied.
              if (!wasCopiedHere(origin.space, origin.room, origin.uploadId)) return node;
              const alt = String(node.attrs.alt ?? "");
              const pending = queue.add(copiedFile(origin, alt), origin.preview);
              return node.type.create({
                ...node.attrs,
                src: "",
                pending,
                pendingWidth: origin.width,
                fromRoom: null,
              });
            });
            return new Slice(content, slice.openStart, slice.openEnd);
          },
          handleDOMEvents: {
            copy: (view) => rememberSelection(view.state, own),
            cut: (view) => rememberSelection(view.state, own),
          },
        },
      }),
    ];
  },

  addNodeView() {
    return ReactNodeViewRenderer(DocImageNodeView);
  },
});

function rememberSelection(state: EditorState, own: UploadRoom | null): boolean {
  const refs: { space: string; room: string; uploadId: string }[] = [];
  if (own?.space && own.room) {
    const { space, room } = own;
    state.selection.content().content.descendants((node) => {
      if (node.type.name !== "image") return true;
      const source = classifyDocImageSrc(node.attrs.src);
      if (source.kind === "upload") refs.push({ space, room, uploadId: source.uploadId });
      return true;
    });
  }
  rememberCopiedUploads(refs);
  return false;
}
