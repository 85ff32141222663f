// A page of the web build that mounts the agent list and the details panel
// of the chosen agent ("?agent=<id>") over the signed-in stores the way the
// frame does (session, stream, dashboard store, toasts, the restart
// confirmation), and an agent's status button at the bottom of the page.
// The page's own layout is inline: the style sheet knows only web/'s classes.

import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../web/ui/styles.css";
import { AuthProvider, useAuthState } from "../../../web/core/AuthProvider";
import {
  DashboardProvider,
  useDashboardAgents,
  useDashboardRooms,
} from "../../../web/core/DashboardProvider";
import { RestartConfirmHost } from "../../../web/ui/RestartConfirmHost";
import { SSEManagerProvider } from "../../../web/core/SSEManagerProvider";
import { ToastProvider } from "../../../web/ui/ToastProvider";
import { AgentDetails } from "../../../web/agents/AgentDetails";
import { AgentList } from "../../../web/agents/AgentList";
import { AgentStatusButton } from "../../../web/agents/AgentStatus";
import { buildAgentEntries, channelRoomNamer } from "../../../web/agents/agentEntries";
import { useManaged } from "../../../web/agents/useManaged";

function AgentsPage() {
  const { agents, onlineAgents } = useDashboardAgents();
  const { rooms } = useDashboardRooms();
  const managed = useManaged();
  const [selected, setSelected] = useState(
    () => new URLSearchParams(location.search).get("agent") ?? "",
  );
  const bots = agents.filter((a) => a.agent_type !== "user");
  const roomName = channelRoomNamer((id) => rooms.find((r) => r.room_id === id)?.name);
  return (
    <div style={{ display: "flex", height: "100vh" }}>
      <div style={{ width: 420, flexShrink: 0, overflowY: "auto", padding: 16 }}>
        <AgentList
          entries={buildAgentEntries(bots, managed.data, onlineAgents)}
          highlightedId={selected}
          onSelect={setSelected}
          roomName={roomName}
          typeKnown={managed.data !== null || managed.unavailable}
        />
      </div>
      <main style={{ minWidth: 0, flex: 1, overflowY: "auto" }} data-details-pane="">
        {selected && <AgentDetails agentId={selected} />}
      </main>
      <footer style={{ position: "fixed", left: 600, bottom: 8 }}>
        <AgentStatusButton agentId="nw-scout" agentName="Scout" />
      </footer>
    </div>
  );
}

function SignedIn() {
  const { token, space, user, org } = useAuthState();
  if (!token || !space) return <p data-login="">Sign in</p>;
  return (
    <SSEManagerProvider key={space}>
      <DashboardProvider user={user} org={org}>
        <AgentsPage />
      </DashboardProvider>
    </SSEManagerProvider>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ToastProvider>
      <RestartConfirmHost />
      <AuthProvider>
        <SignedIn />
      </AuthProvider>
    </ToastProvider>
  </StrictMode>,
);
document.body.dataset.ready = "1";
