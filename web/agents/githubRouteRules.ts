// The texts of one code-hosting event route and the body of a new one.

import type { Agent } from "../core/dashboardRules";
import type { GithubInstallation, GithubRoute } from "./managedRecords";

export interface RouteForm {
  installationId: number;
  roomId: string;
  repoFilter: string;
  eventFilter: string;
  /** "" for nobody. */
  mentionAgentId: string;
  enabled: boolean;
}

const orNull = (text: string) => (text.trim() === "" ? null : text.trim());

export function routeBody(form: RouteForm): Omit<GithubRoute, "id"> {
  return {
    installation_id: form.installationId,
    room_id: form.roomId,
    repo_filter: orNull(form.repoFilter),
    event_filter: orNull(form.eventFilter),
    mention_agent_id: form.mentionAgentId === "" ? null : form.mentionAgentId,
    enabled: form.enabled,
  };
}

export function routeRoomText(roomId: string, rooms: readonly { room_id: string; name: string }[]) {
  const name = rooms.find((r) => r.room_id === roomId)?.name;
  return name ? `#${name}` : roomId;
}

export function routeTitle(
  route: GithubRoute,
  installations: readonly GithubInstallation[],
  rooms: readonly { room_id: string; name: string }[],
): string {
  const account =
    installations.find((i) => i.installation_id === route.installation_id)?.account_login ??
    `Installation ${route.installation_id}`;
  return `${account} → ${routeRoomText(route.room_id, rooms)}`;
}

export function routeDetail(
  route: GithubRoute,
  agents: readonly Pick<Agent, "agent_id" | "name">[],
) {
  const parts = [route.repo_filter ?? "all repos", route.event_filter ?? "all events"];
  if (route.mention_agent_id !== null) {
    const name = agents.find((a) => a.agent_id === route.mention_agent_id)?.name;
    parts.push(`mentions ${name ?? route.mention_agent_id}`);
  }
  return parts.join(" · ");
}
