// The agent details in a sheet of their own, for places that list agents
// without a side panel to show them in.

import { SheetDialog } from "../ui/SheetDialog";
import { AgentDetails } from "./AgentDetails";

export interface AgentDetailsSheetProps {
  agentId: string;
  name: string;
  onClose: () => void;
}

export function AgentDetailsSheet({ agentId, name, onClose }: AgentDetailsSheetProps) {
  return (
    <SheetDialog title={name} onClose={onClose}>
      <AgentDetails agentId={agentId} />
    </SheetDialog>
  );
}

export default AgentDetailsSheet;
