// The message input of rooms, threads and document discussions: a growing
// text area with a per-room draft, the mention picker, the implicit-target
// chip, the reply bar and files that upload before the message is sent. It
// posts nothing itself: `onSend` gets the text and the ready references.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
} from "react";
import { ATTACHMENT_ACCEPT } from "../core/attachmentRules";
import { getComposerDraft, setComposerDraft } from "../core/composerStore";
import type { FileRef } from "../core/entry";
import { extractMentions } from "../core/mentions";
import { rememberBlobUrl } from "../core/uploads";
import { subscribePendingShare, takePendingShare } from "../dashboard/shareTarget";
import { nameColour } from "../ui/avatarLook";
import { Icon } from "../ui/Icon";
import { Spinner } from "../ui/Spinner";
import { cx } from "../ui/styleClasses";
import { useFileDrop } from "../ui/useFileDrop";
import { useMessageLayout, type MessageLayout } from "./MessageLayoutContext";
import { QuoteButton, type Quote } from "./MessageParts";
import { MentionPicker, type MentionPickerHandle } from "./MentionPicker";
import { insertMention, mentionAtCaret } from "./mentionRules";
import { useAttachmentDrafts, type AttachmentDraft } from "./useAttachmentDrafts";

export const LINE_PX = 21;
export const MAX_LINES = 8;

export interface SendExtras {
  implicit: boolean;
}

export interface MessageComposerProps {
  space: string | null | undefined;
  room: string | null | undefined;
  onChange?: (text: string) => void;
  /** Resolving false means the send failed: the composer gives the text and files back. */
  onSend: (
    text: string,
    files: FileRef[],
    extras: SendExtras,
  ) => Promise<boolean | void> | boolean | void;
  placeholder?: string;
  implicitTo?: string | null;
  replyTo?: Quote | null;
  onCancelReply?: () => void;
  initialDraft?: string;
  layout?: MessageLayout;
  dropZone?: HTMLElement | null;
}

const coarsePointer = () =>
  typeof window.matchMedia === "function" && window.matchMedia("(pointer: coarse)").matches;

const fileExtension = (name: string) => {
  const dot = name.lastIndexOf(".");
  const ext = dot === -1 ? "" : name.slice(dot + 1);
  return ext !== "" && ext.length <= 4 ? ext : "file";
};

function setViewportLock(on: boolean): void {
  const meta = document.querySelector<HTMLMetaElement>('meta[name="viewport"]');
  if (!meta) return;
  const parts = meta.content
    .split(",")
    .map((p) => p.trim())
    .filter((p) => p !== "" && !p.startsWith("maximum-scale"));
  if (on) parts.push("maximum-scale=1");
  meta.content = parts.join(", ");
}

function AttachmentTile({
  item,
  onRemove,
  onRetry,
}: {
  item: AttachmentDraft;
  onRemove: () => void;
  onRetry: () => void;
}) {
  const name = item.file.name;
  return (
    <div
      data-attachment-tile={item.status}
      title={item.error ?? name}
      className="relative size-16 shrink-0 overflow-hidden rounded-lg border border-line bg-surface-2"
    >
      <div className={cx("size-full", item.status !== "ready" && "opacity-50")}>
        {item.previewUrl ? (
          <img src={item.previewUrl} alt="" className="size-full object-cover" />
        ) : (
          <div className="flex size-full flex-col items-center justify-center gap-0.5 text-[10px] text-ink-2">
            <Icon name="page" size={18} />
            {fileExtension(name)}
          </div>
        )}
      </div>
      {item.status === "uploading" && (
        <span
          role="status"
          aria-label="Uploading"
          className="absolute inset-0 flex items-center justify-center"
        >
          <Spinner className="size-5" />
        </span>
      )}
      {item.status === "error" && (
        <button
          type="button"
          aria-label={`Retry ${name}`}
          onClick={onRetry}
          className="absolute inset-0 flex items-center justify-center bg-bad/30 text-[11px] font-semibold text-white"
        >
          Retry
        </button>
      )}
      <button
        type="button"
        aria-label={`Remove ${name}`}
        onClick={onRemove}
        className="absolute top-0.5 right-0.5 rounded-full bg-black/60 p-0.5 text-white"
      >
        <Icon name="close" size={10} />
      </button>
    </div>
  );
}

export function MessageComposer(props: MessageComposerProps) {
  const { space, room, onChange, onSend, implicitTo = null, replyTo = null } = props;
  const layout = useMessageLayout(props.layout);
  const area = useRef<HTMLTextAreaElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const picker = useRef<MentionPickerHandle>(null);
  const [text, setTextState] = useState(() => props.initialDraft || getComposerDraft(room));
  const textRef = useRef(text);
  const [focused, setFocused] = useState(false);
  const [caret, setCaret] = useState(0);
  const [dismissedStart, setDismissedStart] = useState<number | null>(null);
  const [activeOption, setActiveOption] = useState<string | null>(null);
  const [chipDismissed, setChipDismissed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [boxEl, setBoxEl] = useState<HTMLDivElement | null>(null);
  const chip = useRef<HTMLSpanElement>(null);
  const [chipWidth, setChipWidth] = useState(0);
  const drafts = useAttachmentDrafts(space, room);
  const roomRef = useRef(room);

  const setText = useCallback((next: string) => {
    textRef.current = next;
    setTextState(next);
    if (roomRef.current) setComposerDraft(roomRef.current, next);
  }, []);

  // A new room brings its own draft.
  useEffect(() => {
    if (roomRef.current === room) return;
    roomRef.current = room;
    const draft = getComposerDraft(room);
    textRef.current = draft;
    setTextState(draft);
    setError(null);
  }, [room]);

  // A non-empty draft handed in later replaces the text.
  useEffect(() => {
    if (props.initialDraft) setText(props.initialDraft);
  }, [props.initialDraft, setText]);

  useEffect(() => setChipDismissed(false), [implicitTo]);

  useEffect(() => {
    if (replyTo) area.current?.focus();
  }, [replyTo?.index]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => () => setViewportLock(false), []);

  const addFiles = useCallback(
    (files: readonly File[]) => {
      if (files.length === 0) return;
      setError(drafts.add(files));
    },
    [drafts],
  );

  // A share handed to this room from the Android share sheet.
  useEffect(() => {
    if (!room) return;
    const intake = () => {
      const share = takePendingShare(room);
      if (!share) return;
      const shared = share.text.trim();
      if (shared !== "") {
        const current = textRef.current;
        setText(current.trim() === "" ? shared : `${current}\n${shared}`);
      }
      if (share.files.length > 0) {
        if (!space) setError("This room can't take attachments");
        else setError(drafts.add(share.files));
      }
      area.current?.focus();
    };
    intake();
    return subscribePendingShare(intake);
  }, [room, space, drafts, setText]);

  const outer = props.dropZone ?? null;
  const draggingOuter = useFileDrop(outer, addFiles, !!outer);
  const draggingBox = useFileDrop(outer ? null : boxEl, addFiles, !outer);
  const dragging = draggingOuter || draggingBox;

  // Grows with its lines up to 8, then scrolls.
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${Math.min(Math.max(el.scrollHeight, LINE_PX), LINE_PX * MAX_LINES)}px`;
  }, [text]);

  const named = extractMentions(text).length > 0;
  const showChip = !!implicitTo && !chipDismissed && !named;
  useLayoutEffect(() => {
    setChipWidth(showChip && chip.current ? chip.current.getBoundingClientRect().width : 0);
  }, [showChip, implicitTo]);

  const found = focused ? mentionAtCaret(text, caret) : null;
  const mention = found && found.start !== dismissedStart ? found : null;
  useEffect(() => {
    if (found && dismissedStart !== null && found.start !== dismissedStart) setDismissedStart(null);
  }, [found?.start, dismissedStart]); // eslint-disable-line react-hooks/exhaustive-deps

  const change = (next: string, at: number) => {
    setText(next);
    setCaret(at);
    onChange?.(next);
  };

  const pick = (handle: string) => {
    if (!mention) return;
    const result = insertMention(text, mention, caret, handle);
    change(result.text, result.caret);
    requestAnimationFrame(() => {
      const el = area.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(result.caret, result.caret);
    });
  };

  const readyCount = drafts.items.filter((i) => i.status === "ready").length;
  const canSend = (text.trim() !== "" || readyCount > 0) && !drafts.uploading && !drafts.failed;

  const send = async () => {
    if (!canSend) return;
    const trimmed = text.trim();
    const { refs, items } = drafts.take();
    for (const item of items)
      if (item.previewUrl && item.ref) rememberBlobUrl(item.ref.upload_id, item.previewUrl);
    const implicit = !chipDismissed;
    setText("");
    setError(null);
    onChange?.("");
    setChipDismissed(false);
    const sentRoom = room;
    const ok = await onSend(trimmed, refs, { implicit });
    if (ok !== false || roomRef.current !== sentRoom) return;
    // A failed post gives back what the member wrote.
    if (textRef.current === "") setText(trimmed);
    drafts.restore(items);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    // An Enter that ends an input-method composition neither sends nor picks.
    if (e.nativeEvent.isComposing || e.keyCode === 229) return;
    if (picker.current?.handleKey(e)) return;
    if (e.key === "Escape" && replyTo) {
      e.preventDefault();
      props.onCancelReply?.();
      return;
    }
    if (e.key === "Enter" && !e.shiftKey && !coarsePointer()) {
      e.preventDefault();
      void send();
    }
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = Array.from(e.clipboardData?.files ?? []);
    if (files.length === 0) return;
    e.preventDefault();
    addFiles(files);
  };

  const canAttach = !!space && !!room;
  const colour = implicitTo ? nameColour(implicitTo) : "";

  return (
    <div
      data-composer=""
      className={cx("relative", layout === "phone" ? "px-2 pb-2" : "px-4 pb-3")}
    >
      {replyTo && (
        <div
          data-reply-bar=""
          className="mb-1 flex items-start gap-2 rounded-lg bg-surface-2 px-2 py-1"
        >
          <span className="sr-only">Replying to</span>
          <div className="min-w-0 flex-1">
            <QuoteButton quote={replyTo} />
          </div>
          <button
            type="button"
            aria-label="Cancel reply"
            onClick={props.onCancelReply}
            className="rounded p-1 text-ink-3 hover:text-ink"
          >
            <Icon name="close" size={12} />
          </button>
        </div>
      )}
      <div
        ref={(el) => {
          box.current = el;
          setBoxEl(el);
        }}
        onClick={() => area.current?.focus()}
        className={cx(
          "relative rounded-2xl border bg-surface px-3 py-2",
          dragging && !outer ? "border-accent" : focused ? "border-line-strong" : "border-line",
        )}
      >
        <MentionPicker
          mention={mention}
          handleRef={picker}
          onPick={pick}
          onDismiss={() => mention && setDismissedStart(mention.start)}
          onActive={setActiveOption}
        />
        {drafts.items.length > 0 && (
          <div aria-label="Attached files" role="group" className="mb-2 flex flex-wrap gap-2">
            {drafts.items.map((item) => (
              <AttachmentTile
                key={item.key}
                item={item}
                onRemove={() => drafts.remove(item.key)}
                onRetry={() => drafts.retry(item.key)}
              />
            ))}
          </div>
        )}
        <div className="relative flex items-end gap-2">
          {canAttach && (
            <>
              <button
                type="button"
                title="Attach files"
                aria-label="Attach files"
                onClick={(e) => {
                  e.stopPropagation();
                  fileInput.current?.click();
                }}
                className="rounded-md p-1 text-ink-3 hover:text-ink"
              >
                <Icon name="plus" size={18} />
              </button>
              <input
                ref={fileInput}
                type="file"
                multiple
                hidden
                accept={ATTACHMENT_ACCEPT}
                data-testid="composer-file-input"
                onChange={(e) => {
                  addFiles(Array.from(e.target.files ?? []));
                  e.target.value = "";
                }}
              />
            </>
          )}
          <div className="relative min-w-0 flex-1">
            {showChip && (
              <span
                ref={chip}
                title={`Goes to ${implicitTo}. Type an @name to address someone else, or remove it.`}
                className="absolute top-0 left-0 z-10 inline-flex items-center gap-1 rounded-md px-1.5 text-xs leading-[21px]"
                style={{
                  background: `color-mix(in srgb, ${colour} 14%, transparent)`,
                  color: `color-mix(in srgb, ${colour} 70%, var(--ink))`,
                }}
              >
                @{implicitTo}
                <span className="sr-only">(this message goes to {implicitTo})</span>
                <button
                  type="button"
                  aria-label={`Don't send to ${implicitTo}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    setChipDismissed(true);
                    area.current?.focus();
                  }}
                >
                  <Icon name="close" size={10} />
                </button>
              </span>
            )}
            <textarea
              ref={area}
              rows={1}
              value={text}
              placeholder={props.placeholder}
              aria-label={props.placeholder ?? "Message"}
              aria-activedescendant={mention && activeOption ? activeOption : undefined}
              onChange={(e) =>
                change(e.target.value, e.target.selectionStart ?? e.target.value.length)
              }
              onSelect={(e) => setCaret(e.currentTarget.selectionStart ?? 0)}
              onKeyDown={onKeyDown}
              onPaste={onPaste}
              onFocus={() => {
                setFocused(true);
                setViewportLock(true);
              }}
              onTouchStart={() => setViewportLock(true)}
              onBlur={() => {
                setFocused(false);
                setViewportLock(false);
              }}
              style={{
                lineHeight: `${LINE_PX}px`,
                maxHeight: LINE_PX * MAX_LINES,
                textIndent: chipWidth > 0 ? chipWidth + 6 : undefined,
              }}
              className="block w-full resize-none bg-transparent text-sm outline-none placeholder:truncate placeholder:text-ink-3"
            />
          </div>
          <button
            type="button"
            aria-label="Send message"
            title={drafts.uploading ? "Waiting for files to upload" : undefined}
            disabled={!canSend}
            onClick={(e) => {
              e.stopPropagation();
              void send();
            }}
            className="rounded-full bg-accent p-1.5 text-on-accent disabled:opacity-40"
          >
            <Icon name="send" size={16} />
          </button>
        </div>
      </div>
      {error && (
        <p role="alert" className="mt-1 text-xs text-bad">
          {error}
        </p>
      )}
      {dragging && <DropOverlay over={outer} />}
    </div>
  );
}

function DropOverlay({ over }: { over: HTMLElement | null }) {
  const [rect, setRect] = useState<DOMRect | null>(null);
  useLayoutEffect(() => setRect(over ? over.getBoundingClientRect() : null), [over]);
  return (
    <div
      data-drop-overlay=""
      style={
        rect
          ? {
              position: "fixed",
              left: rect.left,
              top: rect.top,
              width: rect.width,
              height: rect.height,
            }
          : undefined
      }
      className={cx(
        "pointer-events-none z-40 flex items-center justify-center rounded-2xl border-2 border-dashed border-accent bg-accent-wash/70 text-sm font-medium text-accent",
        !rect && "absolute inset-0",
      )}
    >
      Drop files to attach
    </div>
  );
}
