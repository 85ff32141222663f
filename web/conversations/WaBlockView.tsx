// A WhatsApp interactive message drawn as the customer sees it (chips that
// do nothing when tapped), and the chip of a customer's tap reply.

import { useState } from "react";
import { Icon } from "../ui/Icon";
import { waListRowCount, type WaBlock, type WaReply } from "./waBlock";

const CHIP =
  "inline-flex max-w-full items-center gap-1.5 rounded-full border border-line bg-surface px-3 py-1 text-xs font-medium text-accent";

function hostOf(address: string): string {
  try {
    return new URL(address).host.replace(/^www\./, "");
  } catch {
    return address;
  }
}

export function WaBlockView({ block }: { block: WaBlock }) {
  const [listOpen, setListOpen] = useState(false);
  return (
    <div data-wa-block={block.type} className="mt-2 flex flex-col items-start gap-1.5">
      {block.type === "buttons" && (
        <div className="flex flex-wrap gap-1.5">
          {block.buttons.map((button) => (
            <span key={button.id} className={CHIP}>
              <Icon name="reply" size={12} />
              <span className="truncate">{button.title}</span>
            </span>
          ))}
        </div>
      )}
      {block.type === "cta_url" && (
        <span className={CHIP} title={block.url}>
          <Icon name="link" size={12} />
          <span className="truncate">{block.text}</span>
          <span className="truncate font-normal text-ink-2">{hostOf(block.url)}</span>
        </span>
      )}
      {block.type === "list" && (
        <>
          <button
            type="button"
            className={CHIP}
            aria-expanded={listOpen}
            title={waListRowCount(block) === 1 ? "1 option" : `${waListRowCount(block)} options`}
            onClick={() => setListOpen((open) => !open)}
          >
            <Icon name="list" size={12} />
            <span className="truncate">{block.button}</span>
            <Icon name="more" size={12} className={listOpen ? "rotate-180" : undefined} />
          </button>
          {listOpen && (
            <div
              data-wa-list=""
              className="w-full max-w-[360px] rounded-xl border border-line bg-surface p-2"
            >
              {block.sections.map((section, i) => (
                <div key={i} className="py-1">
                  {section.title && (
                    <p className="px-1 text-[10px] font-semibold tracking-wide text-ink-2 uppercase">
                      {section.title}
                    </p>
                  )}
                  {section.rows.map((row) => (
                    <div key={row.id} className="rounded-lg px-1 py-1">
                      <p className="text-sm text-ink">{row.title}</p>
                      {row.description && <p className="text-xs text-ink-2">{row.description}</p>}
                    </div>
                  ))}
                </div>
              ))}
            </div>
          )}
        </>
      )}
      {block.footer && <p className="text-[11px] text-ink-2">{block.footer}</p>}
    </div>
  );
}

export function WaReplyChip({ reply }: { reply: WaReply }) {
  const kind = reply.type === "list" ? "List pick" : "Button tap";
  const title = `${kind}: ${reply.title}${reply.reply_to !== undefined ? ` (answers #${reply.reply_to})` : ""}`;
  return (
    <span
      data-wa-reply={reply.type}
      title={title}
      className="inline-flex items-center gap-1 rounded-full bg-accent-wash px-2 py-0.5 text-[11px] font-medium text-accent"
    >
      <Icon name={reply.type === "list" ? "list" : "reply"} size={11} />
      {kind}
    </span>
  );
}
