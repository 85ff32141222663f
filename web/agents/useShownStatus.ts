// The status an agent row or header shows: its own live line when that wins
// over what the managed overview says, else the entry's state and text.

import { formatAgentStatus } from "../core/agentStatus";
import { entryText, shownStatus, type AgentEntry, type ShownStatus } from "./agentEntries";
import { useAgentStatusLine, useRoomLabel } from "./useAgentStatusLine";

export function useShownStatus(
  entry: AgentEntry,
  roomName: (roomId: string) => string,
): ShownStatus {
  const line = useAgentStatusLine(entry.agent.agent_id);
  const label = useRoomLabel(entry.agent.agent_id);
  return shownStatus(
    entry,
    line,
    (l) => formatAgentStatus(l, label),
    (e) => entryText(e, roomName),
  );
}
