// Stands in for the navigation frame until it lands: it binds the tabs to
// the member, the router and the keyboard, and draws the tab strip above
// the page with a plain column of links. It takes the frame's own props.

import type { ReactNode } from "react";
import { Link } from "react-router";
import type { Org, User } from "../core/sessionKeys";
import { TabStrip } from "./TabStrip";
import { useTabsBinding } from "./useTabsBinding";

export interface AppShellProps {
  user: User;
  org: Org;
  active: string;
  children: ReactNode;
  onRefresh: () => void;
  onCreateRoom?: () => void;
  onCreateTask?: () => void;
  onCreateSkill?: () => void;
  onCreateSkillSet?: () => void;
  onCreateDoc?: () => void;
  sseStatus: string;
  sseError: string | null;
  onOpenPalette?: () => void;
  onSearch?: () => void;
  onOpenInbox?: () => void;
  inboxOpen: boolean;
  onOpenAgents?: () => void;
  agentsOpen: boolean;
  onOpenSpace?: () => void;
  spaceOpen: boolean;
  showUsage: boolean;
}

const LINKS: [to: string, label: string][] = [
  ["/dashboard", "Home"],
  ["/dashboard/inbox", "Inbox"],
  ["/dashboard/works", "Works"],
  ["/dashboard/documents", "Docs"],
  ["/dashboard/agents", "Agents"],
];

export function AppShellStandIn({
  org,
  active,
  children,
  onCreateRoom,
  onCreateTask,
  onCreateDoc,
}: AppShellProps) {
  useTabsBinding();
  return (
    <div
      data-app-shell-stand-in=""
      data-active-section={active}
      className="flex h-[calc(100*var(--vh))] bg-(--bg-base) text-ink"
    >
      <nav aria-label="Navigation" className="hidden w-[248px] shrink-0 flex-col gap-1 p-3 lg:flex">
        <p className="px-2 pb-2 text-sm font-semibold">{org.name}</p>
        {LINKS.map(([to, label]) => (
          <Link
            key={to}
            to={to}
            className="rounded-lg px-2 py-1.5 text-[13px] hover:bg-(--bg-hover)"
          >
            {label}
          </Link>
        ))}
        <div className="mt-3 flex flex-col gap-1">
          {onCreateRoom && (
            <button
              type="button"
              className="rounded-lg px-2 py-1.5 text-left text-[13px] hover:bg-(--bg-hover)"
              onClick={onCreateRoom}
            >
              New channel
            </button>
          )}
          {onCreateTask && (
            <button
              type="button"
              className="rounded-lg px-2 py-1.5 text-left text-[13px] hover:bg-(--bg-hover)"
              onClick={onCreateTask}
            >
              New task
            </button>
          )}
          {onCreateDoc && (
            <button
              type="button"
              className="rounded-lg px-2 py-1.5 text-left text-[13px] hover:bg-(--bg-hover)"
              onClick={onCreateDoc}
            >
              New doc
            </button>
          )}
        </div>
      </nav>
      <div className="flex min-w-0 flex-1 flex-col">
        <TabStrip />
        <main className="relative flex min-h-0 flex-1 flex-col">{children}</main>
      </div>
    </div>
  );
}
