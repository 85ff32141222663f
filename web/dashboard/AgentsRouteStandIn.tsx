// "/dashboard/agents" until the agents page lands: the early-access landing
// on a server that does not offer managed agents, else the stand-in page.

import { ManagedLanding } from "../agents/ManagedLanding";
import { useManaged } from "../agents/useManaged";
import { NotYetAvailablePage } from "./NotYetAvailable";
import { useTabTitle } from "./useAppNavigate";

function LandingPage() {
  useTabTitle("Agents");
  return <ManagedLanding />;
}

export default function AgentsRouteStandIn() {
  const { unavailable } = useManaged();
  return unavailable ? <LandingPage /> : <NotYetAvailablePage screen="Agents" />;
}
