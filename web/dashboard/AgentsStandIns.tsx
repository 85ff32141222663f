// The agents page and the Agents overlay until the agents page lands: on a
// server that does not offer managed agents both show the early-access
// landing, else the plain stand-ins.

import { ManagedLanding } from "../agents/ManagedLanding";
import { useManaged } from "../agents/useManaged";
import { Dialog } from "../ui/Dialog";
import { NotYetAvailableOverlay, NotYetAvailablePage } from "./NotYetAvailable";
import { useTabTitle } from "./useAppNavigate";

function LandingPage() {
  useTabTitle("Agents");
  return <ManagedLanding />;
}

/** "/dashboard/agents". */
export default function AgentsRouteStandIn() {
  const { unavailable } = useManaged();
  return unavailable ? <LandingPage /> : <NotYetAvailablePage screen="Agents" />;
}

/** The Agents overlay that the sidebar's agents entry opens. */
export function AgentsOverlayStandIn({ onClose }: { onClose: () => void }) {
  const { unavailable } = useManaged();
  if (!unavailable) return <NotYetAvailableOverlay screen="Agents" onClose={onClose} />;
  return (
    <Dialog size="lg" title="Agents" onClose={onClose}>
      <ManagedLanding />
    </Dialog>
  );
}
