// The agents page: the space's agents, the "New agent" menu with the
// self-hosted create dialog and the managed wizard, and the created bot's
// token shown once.

import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { Link, useLocation } from "react-router";
import { useAuthStateOptional } from "../core/AuthProvider";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  EMPTY_DASHBOARD_ROOMS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import { getSessionToken as getSession } from "../core/appFetch";
import { logger } from "../core/logger";
import { getUiZoom } from "../dashboard/getUiZoom";
import { canManageSpace } from "../dashboard/orgRoles";
import { canGoBack, useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { MENU_PANEL_CLASS, useDismissOnOutside } from "../dashboard/useDismissOnOutside";
import { useOrgRole } from "../dashboard/useOrgRole";
import { FormDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { SheetDialog } from "../ui/SheetDialog";
import { AgentList } from "./AgentList";
import { buildAgentEntries, channelRoomNamer } from "./agentEntries";
import { createBot } from "./agentTokenApi";
import { filterUsername, menuOpensLeft, NEW_AGENT_MENU_WIDTH } from "./agentsPageRules";
import { BotTokenCard } from "./BotTokenCard";
import { ManagedLanding } from "./ManagedLanding";
import { managedUnavailableReason } from "./managedRules";
import { NewManagedAgentWizard } from "./NewManagedAgentWizard";
import { useManaged } from "./useManaged";
import { SESSION_EXPIRED_TEXT } from "./useAgentTokenActions";

interface CreatedAgent {
  agent_id: string;
  name: string;
  space_id: string;
  token: string;
  key_id: string | null;
}

export interface AgentsPageProps {
  onClose?: () => void;
}

export function AgentsPage({ onClose }: AgentsPageProps) {
  useTabTitle("Agents");
  const navigate = useAppNavigate();
  const close = () => {
    if (onClose) onClose();
    else if (canGoBack()) navigate(-1);
    else navigate("/dashboard", { replace: true });
  };
  return (
    <SheetDialog title="Agents" onClose={close}>
      <AgentsPageBody />
    </SheetDialog>
  );
}

function AgentsPageBody() {
  const navigate = useAppNavigate();
  const location = useLocation();
  const auth = useAuthStateOptional();
  const role = useOrgRole();
  const { agents, loading, onlineAgents } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const { rooms } = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const { refreshAgents, createDm } = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const managed = useManaged();
  const { data, loadError, unavailable } = managed;
  const [error, setError] = useState<string | null>(null);
  const [created, setCreated] = useState<CreatedAgent | null>(null);
  const [creating, setCreating] = useState(false);
  const [wizardOpen, setWizardOpen] = useState(false);
  const opening = useRef(false);

  const members = useMemo(() => agents.filter((a) => a.agent_type !== "user"), [agents]);
  const entries = useMemo(
    () => buildAgentEntries(members, data, onlineAgents),
    [members, data, onlineAgents],
  );
  const roomName = useMemo(() => {
    const names = new Map(rooms.map((room) => [room.room_id, room.name]));
    return channelRoomNamer((id) => names.get(id));
  }, [rooms]);

  const queried = new URLSearchParams(location.search).get("agent");
  const highlighted = queried && members.some((a) => a.agent_id === queried) ? queried : null;
  const scrolledFor = useRef<string | null>(null);
  useEffect(() => {
    if (!highlighted || scrolledFor.current === location.key) return;
    scrolledFor.current = location.key;
    document
      .getElementById(`agent-${highlighted}`)
      ?.scrollIntoView?.({ block: "center", behavior: "smooth" });
  }, [highlighted, location.key]);

  const select = async (agentId: string) => {
    if (opening.current) return;
    opening.current = true;
    setError(null);
    const name = members.find((a) => a.agent_id === agentId)?.name || "that agent";
    try {
      const roomId = await createDm(agentId);
      if (roomId) navigate(`/dashboard/rooms/${roomId}`, { state: { openDetails: true } });
      else setError(`Couldn't open ${name}. Try again.`);
    } catch (err) {
      logger.warn("agents-page", "direct message failed", String(err));
      setError(`Couldn't open ${name}. Try again.`);
    } finally {
      opening.current = false;
    }
  };

  return (
    <section data-page="Agents" className="flex flex-col gap-4">
      <header className="flex flex-wrap items-start gap-3">
        <div className="min-w-0 flex-1">
          <h2 className="sr-only sm:not-sr-only sm:text-[18px] sm:font-semibold">Agents</h2>
          <p className="text-[13px] text-ink-2">
            Who does the work in your channels. Mention one to give it a task.
          </p>
          <nav aria-label="Agent settings" className="mt-1 flex gap-3 text-[13px]">
            <Link to="/dashboard/connections" className="underline">
              Connections
            </Link>
            {canManageSpace(role) && (
              <Link to="/dashboard/usage" className="underline">
                Usage
              </Link>
            )}
          </nav>
        </div>
        <NewAgentMenu
          managedReason={managedUnavailableReason(data, unavailable, loadError)}
          onSelfHosted={() => setCreating(true)}
          onManaged={() => setWizardOpen(true)}
        />
      </header>
      {error && (
        <div role="alert" className="rounded-lg bg-bad-wash px-3 py-2 text-[13px] text-bad">
          {error}
        </div>
      )}
      {created && (
        <BotTokenCard
          tone="amber"
          title={`${created.name} is ready`}
          subtitle="Shown once. Copy it now."
          token={created.token}
          onDismiss={() => setCreated(null)}
        />
      )}
      {loading && members.length === 0 ? (
        <PageLoader label="Loading agents…" />
      ) : members.length === 0 ? (
        <p className="text-[13px] text-ink-2">No agents yet. Add one with New agent.</p>
      ) : (
        <AgentList
          entries={entries}
          highlightedId={highlighted}
          onSelect={(id) => void select(id)}
          roomName={roomName}
          typeKnown={data !== null || unavailable}
        />
      )}
      {!data && (
        <section aria-label="Managed agents" className="flex flex-col gap-2">
          <h3 className="text-[14px] font-semibold text-ink">Managed agents</h3>
          <p className="text-[13px] text-ink-2">
            Agents ovela runs for you. Mention one in a room and it works in a fresh sandbox, opens
            a pull request, and never merges.
          </p>
          {loadError && !unavailable ? (
            <div className="rounded-lg bg-bad-wash px-3 py-2 text-[13px] text-bad">{loadError}</div>
          ) : unavailable ? (
            <ManagedLanding />
          ) : (
            <p className="text-[13px] text-ink-2">Loading…</p>
          )}
        </section>
      )}
      {creating && (
        <CreateBotDialog
          space={auth?.space ?? null}
          setError={setError}
          onCreated={(agent) => {
            setCreated(agent);
            setCreating(false);
            void refreshAgents().catch(() => {});
          }}
          onCancel={() => setCreating(false)}
        />
      )}
      {wizardOpen && data && (
        <NewManagedAgentWizard
          data={data}
          act={managed.act}
          onClose={(made) => {
            setWizardOpen(false);
            if (made) void refreshAgents().catch(() => {});
          }}
        />
      )}
    </section>
  );
}

function NewAgentMenu({
  managedReason,
  onSelfHosted,
  onManaged,
}: {
  managedReason: string | null;
  onSelfHosted: () => void;
  onManaged: () => void;
}) {
  const [open, setOpen] = useState(false);
  const [left, setLeft] = useState(true);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  useDismissOnOutside(box, open, () => setOpen(false));
  const toggle = () => {
    const right = button.current?.getBoundingClientRect().right ?? 0;
    setLeft(menuOpensLeft(right, getUiZoom()));
    setOpen((was) => !was);
  };
  const choose = (action: () => void) => {
    setOpen(false);
    action();
  };
  return (
    <div ref={box} className="relative">
      <button
        ref={button}
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        className="inline-flex items-center gap-1.5 rounded-full bg-ink px-3 py-1.5 text-[13px] font-medium text-(--bg)"
        onClick={toggle}
      >
        <Icon name="plus" size={14} />
        New agent
      </button>
      {open && (
        <div
          role="menu"
          className={`absolute top-full z-20 mt-1 p-1 ${MENU_PANEL_CLASS} ${left ? "left-0" : "right-0"}`}
          style={{ width: NEW_AGENT_MENU_WIDTH, maxWidth: "calc(100vw - 2rem)" }}
        >
          <button
            type="button"
            role="menuitem"
            className="flex w-full flex-col items-start rounded-xl px-3 py-2 text-left hover:bg-(--bg-hover)"
            onClick={() => choose(onSelfHosted)}
          >
            <span className="text-[13px] font-medium text-ink">Self-hosted bot</span>
            <span className="text-[12px] text-ink-2">You run it, with a token</span>
          </button>
          <button
            type="button"
            role="menuitem"
            disabled={managedReason !== null}
            className="flex w-full flex-col items-start rounded-xl px-3 py-2 text-left enabled:hover:bg-(--bg-hover) disabled:opacity-60"
            onClick={() => choose(onManaged)}
          >
            <span className="text-[13px] font-medium text-ink">Managed — ovela runs it</span>
            <span className="text-[12px] text-ink-2">
              {managedReason ?? "Works in your GitHub repos"}
            </span>
          </button>
        </div>
      )}
    </div>
  );
}

const FIELD_CLASS =
  "w-full rounded-md border border-(--border) bg-transparent px-3 py-2 text-[13px]";

function CreateBotDialog({
  space,
  setError,
  onCreated,
  onCancel,
}: {
  space: string | null;
  setError: (error: string | null) => void;
  onCreated: (agent: CreatedAgent) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState("");
  const [username, setUsername] = useState("");
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (!space || !getSession()) {
      setError(SESSION_EXPIRED_TEXT);
      return;
    }
    setError(null);
    setBusy(true);
    try {
      const answer = await createBot(name, username);
      if (!answer.ok) {
        setError(answer.error ?? "Failed to create agent");
        return;
      }
      onCreated({ ...answer.value, name, space_id: space });
      setName("");
      setUsername("");
    } catch (err) {
      logger.warn("agents-page", "create failed", String(err));
      setError("Something went wrong");
    } finally {
      setBusy(false);
    }
  };
  return (
    <FormDialog
      title="New self-hosted bot"
      submitLabel="Add bot"
      busyLabel="Creating..."
      busy={busy}
      onCancel={onCancel}
      onSubmit={(event) => void submit(event)}
    >
      <label className="mb-3 block text-[13px]">
        <span className="mb-1 block font-medium">Display name</span>
        <input
          className={FIELD_CLASS}
          placeholder="My Bot"
          maxLength={128}
          required
          autoFocus
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </label>
      <label className="block text-[13px]">
        <span className="mb-1 block font-medium">Username (optional)</span>
        <input
          className={FIELD_CLASS}
          placeholder="my-bot"
          maxLength={40}
          value={username}
          onChange={(event) => setUsername(filterUsername(event.target.value))}
        />
      </label>
    </FormDialog>
  );
}
