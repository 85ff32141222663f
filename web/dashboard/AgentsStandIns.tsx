// The agents page where the dashboard mounts it: "/dashboard/agents" (over
// the home page, closing back or home) and the Agents overlay of the sidebar.

import { AgentsPage } from "../agents/AgentsPage";

/** "/dashboard/agents". */
export default function AgentsRoute() {
  return <AgentsPage />;
}

/** The Agents overlay that the sidebar's agents entry opens. */
export function AgentsOverlay({ onClose }: { onClose: () => void }) {
  return <AgentsPage onClose={onClose} />;
}
