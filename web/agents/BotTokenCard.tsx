// A new bot token, shown once with the commands that start the runner with
// it. The token lives only in this card's props and is gone once dismissed.

import { useState } from "react";
import { openExternal } from "../core/externalLink";
import { CodeBlock } from "../ui/CodeBlock";
import { CopyButton } from "../ui/CopyButton";
import { Icon } from "../ui/Icon";
import {
  buildMcpClientConfig,
  buildRunCommand,
  DEFAULT_HARNESS,
  HARNESSES,
  RUNNER_INSTALL_COMMAND,
  RUNNER_INSTALL_GUIDE,
} from "./runnerTexts";

export interface BotTokenCardProps {
  title: string;
  subtitle: string;
  token: string;
  tone: "amber" | "violet";
  onDismiss: () => void;
}

const TONES = {
  amber: {
    card: "border-amber-500/40 bg-amber-500/5",
    tile: "bg-gradient-to-br from-amber-300 to-amber-500 text-amber-950",
    icon: "key",
  },
  violet: {
    card: "border-violet-500/40 bg-violet-500/5",
    tile: "bg-gradient-to-br from-violet-300 to-violet-500 text-violet-950",
    icon: "refresh",
  },
} as const;

export function BotTokenCard({ title, subtitle, token, tone, onDismiss }: BotTokenCardProps) {
  const [harness, setHarness] = useState(DEFAULT_HARNESS);
  const look = TONES[tone];
  const label = HARNESSES.find((h) => h.id === harness)?.label ?? harness;
  return (
    <section
      className={`flex flex-col gap-4 rounded-xl border p-4 ${look.card}`}
      aria-label={title}
      data-bot-token-card=""
    >
      <header className="flex items-start gap-3">
        <span
          className={`flex size-9 shrink-0 items-center justify-center rounded-lg ${look.tile}`}
          aria-hidden="true"
        >
          <Icon name={look.icon} size={18} />
        </span>
        <div className="min-w-0 flex-1">
          <h3 className="text-[14px] font-semibold text-ink">{title}</h3>
          <p className="text-[12px] text-ink-2">{subtitle}</p>
        </div>
        <button
          type="button"
          className="rounded-md px-2 py-1 text-[12px] text-ink-2 hover:bg-(--bg-hover)"
          onClick={onDismiss}
        >
          Dismiss
        </button>
      </header>
      <div>
        <div className="mb-1 text-[12px] font-medium text-ink-2">Token</div>
        <div className="flex items-center gap-2 rounded-md border border-line px-2 py-1">
          <code className="min-w-0 flex-1 truncate font-mono text-[12px]" title={token}>
            {token}
          </code>
          <CopyButton text={token} ariaLabel="Copy token" />
        </div>
      </div>
      <div className="flex flex-col gap-2">
        <div>
          <div className="text-[13px] font-medium text-ink">Run it with ovela-agent</div>
          <p className="text-[12px] text-ink-2">
            It answers DMs and @mentions using the CLI you pick.
          </p>
        </div>
        <div role="tablist" aria-label="Coding CLI" className="flex flex-wrap gap-1">
          {HARNESSES.map((h) => (
            <button
              key={h.id}
              type="button"
              role="tab"
              aria-selected={h.id === harness}
              className={`rounded-full px-2.5 py-1 text-[12px] ${
                h.id === harness ? "bg-ink text-(--bg)" : "text-ink-2 hover:bg-(--bg-hover)"
              }`}
              onClick={() => setHarness(h.id)}
            >
              {h.label}
            </button>
          ))}
        </div>
        <CodeBlock title="terminal" code={buildRunCommand(token, harness)} />
        <p className="text-[12px] text-ink-2">
          First time? Install it with <code className="font-mono">{RUNNER_INSTALL_COMMAND}</code>,
          and have {label} installed and signed in.{" "}
          <a
            href={`${RUNNER_INSTALL_GUIDE}#${harness}`}
            className="underline"
            onClick={(event) => {
              event.preventDefault();
              void openExternal(`${RUNNER_INSTALL_GUIDE}#${harness}`);
            }}
          >
            Install guide
          </a>
        </p>
      </div>
      <details>
        <summary className="cursor-pointer text-[12px] text-ink-2">
          Use it from another MCP client instead
        </summary>
        <div className="mt-2">
          <CodeBlock title=".mcp.json" code={buildMcpClientConfig(token)} />
        </div>
      </details>
    </section>
  );
}
