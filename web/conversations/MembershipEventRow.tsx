// The line of a membership system entry: joined, left, removed, back, closed.

import type { Entry } from "../core/entry";
import { systemEntryText } from "../core/systemEntries";
import { Icon, type IconName } from "../ui/Icon";
import { NoticeLine } from "./NoticeLine";

const MARKS: Record<string, { icon: IconName; className?: string }> = {
  member_joined: { icon: "plus", className: "text-good" },
  member_restored: { icon: "plus", className: "text-good" },
  member_left: { icon: "minus" },
  member_excluded: { icon: "close", className: "text-bad" },
  room_closed: { icon: "lock" },
};

export interface MembershipEventRowProps {
  msg: Pick<Entry, "payload" | "timestamp_ms">;
  nameOf: (agentId: string) => string;
  roomNoun?: string;
}

export function MembershipEventRow({ msg, nameOf, roomNoun = "channel" }: MembershipEventRowProps) {
  const text = systemEntryText(msg, nameOf, roomNoun);
  const mark = MARKS[msg.payload?.kind ?? ""];
  if (text === null || !mark) return null;
  const name = msg.payload.agent_id ? nameOf(msg.payload.agent_id) : "Someone";
  const bold = msg.payload.kind !== "room_closed" && text.startsWith(name);
  return (
    <div data-membership-event={msg.payload.kind}>
      <NoticeLine
        timestamp={msg.timestamp_ms}
        mark={<Icon name={mark.icon} size={12} className={mark.className} />}
      >
        {bold ? (
          <>
            <strong className="font-semibold text-ink">{name}</strong>
            {text.slice(name.length)}
          </>
        ) : (
          text
        )}
      </NoticeLine>
    </div>
  );
}
