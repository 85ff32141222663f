import { CopyButton } from "./CopyButton";

/** Code to copy: a window-like header with the title and a copy button, then the code. */
export function CodeBlock({ title, code }: { title?: string; code: string }) {
  return (
    <div className="overflow-hidden rounded-xl border border-line bg-(--code-bg) text-[#e4e4e7]">
      <div className="flex items-center gap-2 border-b border-white/10 py-1 pr-1 pl-3">
        <span className="flex gap-1.5" aria-hidden="true">
          <span className="size-2.5 rounded-full bg-white/20" />
          <span className="size-2.5 rounded-full bg-white/20" />
          <span className="size-2.5 rounded-full bg-white/20" />
        </span>
        <span className="min-w-0 flex-1 truncate font-mono text-[11px] text-[#a1a1aa]">
          {title}
        </span>
        <CopyButton
          text={code}
          className="text-[#a1a1aa] hover:bg-white/10 hover:text-white active:bg-white/15 focus-visible:ring-white"
        />
      </div>
      <pre className="overflow-x-auto px-3 py-2.5 font-mono text-[12px] leading-[1.6]">
        <code>{code}</code>
      </pre>
    </div>
  );
}
