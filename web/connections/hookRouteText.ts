// The texts of an incoming webhook route: its summary line, the setup
// panel's title and steps, and the outcome chips of its deliveries.

import { formatAgo } from "../ui/time";
import { HOOK_FORMAT_LABELS, isPastedSecretFormat, type HookFormat } from "./hookRouteRules";

export interface Named {
  id: string;
  name: string;
}

export interface SummaryRoute {
  format: HookFormat;
  default_room: string;
  allowed_rooms: readonly string[];
  mentions: readonly string[];
  rate_per_hour: number;
  has_secret: boolean;
  last_delivery_at?: string;
}

export const roomText = (roomId: string, rooms: readonly Named[]) =>
  `#${rooms.find((r) => r.id === roomId)?.name ?? roomId}`;

export function hookRouteSummary(
  route: SummaryRoute,
  rooms: readonly Named[],
  agents: readonly Named[],
  now = Date.now(),
): string {
  const parts = [roomText(route.default_room, rooms)];
  const extra = route.allowed_rooms.filter((r) => r !== route.default_room).length;
  if (extra > 0) parts.push(`+${extra} rooms`);
  parts.push(
    route.mentions.length === 0
      ? "mentions nobody"
      : `mentions ${route.mentions.map((id) => agents.find((a) => a.id === id)?.name ?? id).join(", ")}`,
  );
  parts.push(`${route.rate_per_hour}/h`);
  const last = route.last_delivery_at ? Date.parse(route.last_delivery_at) : NaN;
  parts.push(Number.isNaN(last) ? "no deliveries yet" : `last ${formatAgo(last, now)}`);
  return parts.join(" · ");
}

export function setupTitle(
  name: string,
  route: { format: HookFormat; has_secret: boolean },
  afterRotate: boolean,
): string {
  if (afterRotate) return `New secret for ${name}`;
  if (isPastedSecretFormat(route.format) && !route.has_secret)
    return `${name}: paste the signing secret`;
  return `${name} is ready`;
}

export const SETUP_STEPS: Record<HookFormat, readonly string[]> = {
  ovela: [
    "Store the secret where the sender keeps secrets (CI secret, n8n credential).",
    "POST JSON with a unique event_id and the text to post; a retry with the same event_id is not posted twice.",
    'Add "room" to the body to post to one of the allowed rooms instead of the default.',
  ],
  github: [
    "In the repo or org on GitHub: Settings → Webhooks → Add webhook.",
    "Payload URL: the URL above. Content type: application/json.",
    "Secret: the secret above. Pick the events to send, then save.",
  ],
  sentry: [
    "In Sentry: Settings → Developer Settings → Custom Integrations → New Internal Integration.",
    "Webhook URL: the URL above. Turn on the resources to send (Issue, Error, …) and save.",
    "Copy the Client Secret it shows and paste it below.",
  ],
  stripe: [
    "In Stripe: Developers → Webhooks → Add endpoint, with the URL above.",
    "Pick the events to send and save.",
    "Reveal the endpoint's signing secret (whsec_…) and paste it below.",
  ],
};

export const signingSecretPlaceholder = (format: HookFormat) =>
  format === "stripe" ? "whsec_…" : "Client Secret";

export const signingSecretLabel = (format: HookFormat) =>
  `${HOOK_FORMAT_LABELS[format]} signing secret`;

export const OUTCOME_CHIPS = {
  posted: { label: "Posted", tone: "good" },
  duplicate: { label: "Duplicate", tone: "neutral" },
  rejected: { label: "Rejected", tone: "warn" },
  failed: { label: "Failed", tone: "bad" },
} as const;
