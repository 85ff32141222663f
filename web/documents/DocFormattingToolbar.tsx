// The editor's formatting toolbar (headings, marks, lists, blocks,
// alignment), the link control and, inside a table, the table toolbar.
// Buttons keep the editor's selection.

import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import {
  useEffect,
  useRef,
  useState,
  type FormEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import { cx } from "../ui/styleClasses";
import { insertMermaid, insertTable } from "./docBlockItems";
import { DOC_LINK_EVENT } from "./docExtensions";
import { safeLinkHref, type DocAlignValue } from "./docMarkdown";
import { currentDocAlign } from "./docTextAlign";

export { DOC_LINK_EVENT };

const keepSelection = (event: MouseEvent) => event.preventDefault();

function ToolButton({
  title,
  label,
  pressed,
  bad,
  onClick,
}: {
  title: string;
  label: ReactNode;
  pressed?: boolean;
  bad?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-pressed={pressed}
      onMouseDown={keepSelection}
      onClick={onClick}
      className={cx(
        "min-w-7 rounded-md px-1.5 py-0.5 text-xs font-medium hover:bg-surface-2",
        pressed ? "bg-accent/15 text-accent" : bad ? "text-bad" : "text-ink-2",
      )}
    >
      {label}
    </button>
  );
}

function Group({ label, children }: { label: string; children: ReactNode }) {
  return (
    <span role="group" aria-label={label} className="flex items-center gap-0.5">
      {children}
    </span>
  );
}

interface Item {
  title: string;
  label: ReactNode;
  active?: (editor: Editor) => boolean;
  run: (editor: Editor) => void;
  available?: (editor: Editor) => boolean;
}

const chain = (editor: Editor) => editor.chain().focus();

const HEADINGS: Item[] = ([1, 2, 3] as const).map((level) => ({
  title: `Heading ${level}`,
  label: `H${level}`,
  active: (e) => e.isActive("heading", { level }),
  run: (e) => chain(e).toggleHeading({ level }).run(),
}));

const MARKS: Item[] = [
  {
    title: "Bold (⌘B)",
    label: <b>B</b>,
    active: (e) => e.isActive("bold"),
    run: (e) => chain(e).toggleBold().run(),
  },
  {
    title: "Italic (⌘I)",
    label: <i>I</i>,
    active: (e) => e.isActive("italic"),
    run: (e) => chain(e).toggleItalic().run(),
  },
  {
    title: "Inline code",
    label: "</>",
    active: (e) => e.isActive("code"),
    run: (e) => chain(e).toggleCode().run(),
  },
];

const LISTS: Item[] = [
  {
    title: "Bulleted list",
    label: "•",
    active: (e) => e.isActive("bulletList"),
    run: (e) => chain(e).toggleBulletList().run(),
  },
  {
    title: "Numbered list",
    label: "1.",
    active: (e) => e.isActive("orderedList"),
    run: (e) => chain(e).toggleOrderedList().run(),
  },
  {
    title: "Checklist",
    label: "☑",
    active: (e) => e.isActive("taskList"),
    run: (e) => chain(e).toggleTaskList().run(),
  },
];

const BLOCKS: Item[] = [
  {
    title: "Quote",
    label: "❝",
    active: (e) => e.isActive("blockquote"),
    run: (e) => chain(e).toggleBlockquote().run(),
  },
  {
    title: "Code block",
    label: "{ }",
    active: (e) => e.isActive("codeBlock"),
    run: (e) => chain(e).toggleCodeBlock().run(),
  },
  { title: "Diagram (Mermaid)", label: "◇", run: insertMermaid },
  { title: "Table", label: "▦", run: insertTable },
  {
    title: "Image",
    label: "▣",
    run: (e) => e.commands.pickDocImage(),
    available: (e) => e.storage.image?.uploads != null && e.storage.image.pick != null,
  },
];

const ALIGNS: [DocAlignValue, string, string][] = [
  ["left", "Align left (⌘⇧L)", "⇤"],
  ["center", "Center (⌘⇧E)", "↔"],
  ["right", "Align right (⌘⇧R)", "⇥"],
  ["justify", "Justify (⌘⇧J)", "☰"],
];

function Items({ editor, items }: { editor: Editor; items: Item[] }) {
  return (
    <>
      {items
        .filter((item) => !item.available || item.available(editor))
        .map((item) => (
          <ToolButton
            key={item.title}
            title={item.title}
            label={item.label}
            pressed={item.active?.(editor)}
            onClick={() => item.run(editor)}
          />
        ))}
    </>
  );
}

export function AlignButtons({ editor }: { editor: Editor }) {
  const current = currentDocAlign(editor.state);
  return (
    <Group label="Alignment">
      {ALIGNS.map(([value, title, label]) => (
        <ToolButton
          key={value}
          title={title}
          label={label}
          pressed={current === value}
          onClick={() => editor.chain().focus().setDocTextAlign(value).run()}
        />
      ))}
    </Group>
  );
}

/** The link button and its address form. */
export function DocLinkControl({ editor, listen = false }: { editor: Editor; listen?: boolean }) {
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState("");
  const [invalid, setInvalid] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const inLink = editor.isActive("link");

  useEffect(() => {
    if (!listen) return;
    const onEvent = () => setOpen(true);
    window.addEventListener(DOC_LINK_EVENT, onEvent);
    return () => window.removeEventListener(DOC_LINK_EVENT, onEvent);
  }, [listen]);

  useEffect(() => {
    if (open) field.current?.focus();
  }, [open]);

  const close = () => {
    setOpen(false);
    setValue("");
    setInvalid(false);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const href = safeLinkHref(value);
    if (href === null) {
      if (value.trim() !== "") {
        setInvalid(true);
        return;
      }
      close();
      return;
    }
    editor.chain().focus().extendMarkRange("link").setLink({ href }).run();
    close();
  };

  return (
    <span className="relative flex items-center">
      <ToolButton
        title={inLink ? "Remove link" : "Link (⌘⇧U)"}
        label="🔗"
        pressed={inLink}
        onClick={() =>
          inLink ? editor.chain().focus().extendMarkRange("link").unsetLink().run() : setOpen(true)
        }
      />
      {open && (
        <form
          onSubmit={submit}
          className="absolute top-full left-0 z-20 mt-1 flex items-start gap-1 rounded-lg border border-line bg-surface p-1.5 shadow-lg"
        >
          <span className="flex flex-col">
            <input
              ref={field}
              type="text"
              value={value}
              placeholder="https://"
              aria-label="Link address"
              aria-invalid={invalid}
              onChange={(e) => {
                setValue(e.target.value);
                setInvalid(false);
              }}
              onKeyDown={(e) => {
                if (e.key !== "Escape") return;
                e.preventDefault();
                close();
                editor.commands.focus();
              }}
              className={cx(
                "w-56 rounded-md border bg-surface px-2 py-1 text-sm",
                invalid ? "border-bad" : "border-line",
              )}
            />
            {invalid && <span className="mt-0.5 text-xs text-bad">Use a web or email address</span>}
          </span>
          <button type="submit" className="rounded-md bg-accent px-2 py-1 text-sm text-white">
            Add
          </button>
        </form>
      )}
    </span>
  );
}

export function DocTableToolbar({ editor }: { editor: Editor }) {
  const run = (apply: (c: ReturnType<Editor["chain"]>) => ReturnType<Editor["chain"]>) =>
    apply(editor.chain().focus()).run();
  return (
    <span role="toolbar" aria-label="Table" className="flex items-center gap-2">
      <Group label="Row">
        <ToolButton
          title="Add a row above"
          label="+ Above"
          onClick={() => run((c) => c.addRowBefore())}
        />
        <ToolButton
          title="Add a row below"
          label="+ Below"
          onClick={() => run((c) => c.addRowAfter())}
        />
        <ToolButton
          title="Delete this row"
          label="Delete"
          bad
          onClick={() => run((c) => c.deleteRow())}
        />
      </Group>
      <Group label="Column">
        <ToolButton
          title="Add a column to the left"
          label="+ Left"
          onClick={() => run((c) => c.addColumnBefore())}
        />
        <ToolButton
          title="Add a column to the right"
          label="+ Right"
          onClick={() => run((c) => c.addColumnAfter())}
        />
        <ToolButton
          title="Delete this column"
          label="Delete"
          bad
          onClick={() => run((c) => c.deleteColumn())}
        />
      </Group>
      <ToolButton
        title="Delete the whole table"
        label="Delete table"
        bad
        onClick={() => run((c) => c.deleteTable())}
      />
    </span>
  );
}

/** Re-renders on every change of the editor's state. */
export function useEditorTick(editor: Editor): void {
  useEditorState({ editor, selector: (s) => s.transactionNumber });
}

export function DocFormattingToolbar({
  editor,
  compact = false,
}: {
  editor: Editor;
  compact?: boolean;
}) {
  useEditorTick(editor);
  return (
    <div role="toolbar" aria-label="Formatting" className="flex flex-wrap items-center gap-2">
      <Group label="Headings">
        <Items editor={editor} items={HEADINGS} />
      </Group>
      <Group label="Marks">
        <Items editor={editor} items={MARKS} />
      </Group>
      {!compact && (
        <>
          <Group label="Lists">
            <Items editor={editor} items={LISTS} />
          </Group>
          <Group label="Blocks">
            <Items editor={editor} items={BLOCKS} />
          </Group>
        </>
      )}
      <AlignButtons editor={editor} />
      <DocLinkControl editor={editor} listen={!compact} />
      {!compact && editor.isActive("table") && <DocTableToolbar editor={editor} />}
    </div>
  );
}
