// A production page with the real style sheet that mounts the managed-agent
// settings cards over useManaged for the signed-in member (for owners and
// admins also the incoming webhooks and MCP servers cards) and the WhatsApp
// numbers card of a Business space, the way the pages that host them do,
// with the toasts and the restart question. The tests drive it through
// `window.managedCards`.

import { StrictMode, useEffect, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import "../../../web/ui/styles.css";
import { EngineClient } from "../../../web/core/engineClient";
import { SESSION_TOKEN_KEY } from "../../../web/core/sessionToken";
import { normaliseAgents, type Agent, type RoomListEntry } from "../../../web/core/dashboardRules";
import { fetchAgents, listRooms } from "../../../web/core/roomCalls";
import { ApiKeysCard } from "../../../web/agents/ApiKeysCard";
import { ConnectorsCard } from "../../../web/agents/ConnectorsCard";
import { GithubCard } from "../../../web/agents/GithubCard";
import { GithubRoutesCard } from "../../../web/agents/GithubRoutesCard";
import { InternetAccessCard } from "../../../web/agents/InternetAccessCard";
import { NewManagedAgentWizard } from "../../../web/agents/NewManagedAgentWizard";
import { SpendCard } from "../../../web/agents/SpendCard";
import { useManaged } from "../../../web/agents/useManaged";
import { IncomingWebhooksCard } from "../../../web/connections/IncomingWebhooksCard";
import { McpServersCard } from "../../../web/connections/McpServersCard";
import { WhatsAppNumbersCard } from "../../../web/connections/WhatsAppNumbersCard";
import { RestartConfirmHost } from "../../../web/ui/RestartConfirmHost";
import { ToastProvider } from "../../../web/ui/ToastProvider";

/** The space's rooms and agents, as the page that hosts the routes card has them. */
function useSpaceLists() {
  const [lists, setLists] = useState<{ rooms: RoomListEntry[]; agents: Agent[] } | null>(null);
  useEffect(() => {
    const space = EngineClient.getSession().space ?? "";
    void Promise.all([listRooms(space, undefined), fetchAgents(space)]).then(([rooms, agents]) =>
      setLists({
        rooms: rooms.map((r) => {
          const room = r as { id: string; name?: string; kind?: Record<string, unknown> };
          return {
            room_id: room.id,
            name: room.name ?? room.id,
            kind: room.kind ?? null,
            muted: false,
            is_member: true,
            unread_count: 0,
            thread_unread_count: 0,
          };
        }),
        agents: normaliseAgents(agents),
      }),
    );
  }, []);
  return lists;
}

function Cards() {
  const { data, unavailable, loadError, act } = useManaged();
  const [wizard, setWizard] = useState<"app" | "token" | null>(null);
  const lists = useSpaceLists();
  if (unavailable) return <p data-cards="unavailable">Managed agents are not offered here.</p>;
  if (!data) return <p data-cards="loading">{loadError ?? "Loading…"}</p>;
  const keys = data.llm_keys ?? (data.llm_key ? [data.llm_key] : []);
  const keysKey = keys.map((k) => `${k.key_id ?? ""}:${k.set_ms}`).join(",");
  return (
    <div data-cards="ready">
      {data.can_manage && (
        <button type="button" onClick={() => setWizard("app")}>
          New managed agent
        </button>
      )}
      <p data-cards="agents">{data.agents.map((a) => a.name).join(", ")}</p>
      {wizard && (
        <NewManagedAgentWizard
          key={wizard}
          data={data}
          act={act}
          initialVia={wizard}
          onClose={() => setWizard(null)}
        />
      )}
      <SpendCard data={data} act={act} />
      <GithubCard
        data={data}
        act={act}
        onUseToken={data.can_manage ? () => setWizard("token") : undefined}
      />
      {lists && (
        <GithubRoutesCard data={data} rooms={lists.rooms} agents={lists.agents} act={act} />
      )}
      <ApiKeysCard
        key={keysKey}
        data={data}
        llmKeys={keys}
        named={data.llm_keys !== undefined}
        act={act}
      />
      {data.connectors && <ConnectorsCard data={data} connectors={data.connectors} act={act} />}
      <InternetAccessCard data={data} />
      {data.can_manage && lists && (
        <IncomingWebhooksCard rooms={lists.rooms} agents={lists.agents} />
      )}
      {data.can_manage && <McpServersCard agents={data.agents} />}
    </div>
  );
}

/** The WhatsApp numbers of a Business space, for owners and admins; nothing where the server has none. */
function WhatsAppCard() {
  const lists = useSpaceLists();
  const [unavailable, setUnavailable] = useState(false);
  if (!lists || unavailable) return null;
  return <WhatsAppNumbersCard agents={lists.agents} onUnavailable={() => setUnavailable(true)} />;
}

let root: Root | null = null;

const managedCards = {
  /** Signs in through the app backend (the browser keeps the session cookie) and configures the clients. */
  async signIn(app: string, email: string): Promise<void> {
    const res = await fetch(`${app}/api/auth/login`, {
      method: "POST",
      credentials: "include",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password: "ovela-demo" }),
    });
    const body = await res.json();
    localStorage.setItem(SESSION_TOKEN_KEY, body.sessionToken);
    EngineClient.configure(
      {
        token: body.membership.ovela_token,
        refreshToken: body.membership.ovela_refresh_token,
        space: body.org.space_id,
      },
      {},
    );
  },
  mount(): void {
    root?.unmount();
    root = createRoot(document.getElementById("root")!);
    root.render(
      <StrictMode>
        <ToastProvider>
          <main className="mx-auto max-w-3xl px-6 py-4">
            <Cards />
            <WhatsAppCard />
          </main>
          <RestartConfirmHost />
        </ToastProvider>
      </StrictMode>,
    );
  },
};

declare global {
  interface Window {
    managedCards: typeof managedCards;
  }
}

window.managedCards = managedCards;
document.body.dataset.ready = "1";
