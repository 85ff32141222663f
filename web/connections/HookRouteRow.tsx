// One webhook route: its name, chips, summary line and switch, and the one
// panel its actions open below it.

import { useEffect, useState } from "react";
import { Chip } from "../ui/Chip";
import { formatAgo } from "../ui/time";
import { DANGER_BUTTON_CLASS, SECONDARY_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { hooksAdminApi, type HookDelivery, type HookRoute } from "./hooksAdminApi";
import { HOOK_FORMAT_LABELS, isPastedSecretFormat } from "./hookRouteRules";
import { OUTCOME_CHIPS, hookRouteSummary, roomText, type Named } from "./hookRouteText";
import { SigningSecretForm } from "./HookSetupPanel";
import type { ConnectionAction } from "./useConnectionAction";

export type RowPanel = "deliveries" | "edit" | "rotate" | "remove";

export interface HookRouteRowProps {
  route: HookRoute;
  rooms: readonly Named[];
  agents: readonly Named[];
  run: ConnectionAction;
  busy: boolean;
  setBusy: (busy: boolean) => void;
  /** Reload the list after a change. */
  onChanged: () => void;
  onPasteSecret: () => void;
  onRotated: (route: HookRoute, secret: string | undefined) => void;
  renderEdit: (close: () => void) => React.ReactNode;
}

function Deliveries({ routeId, rooms }: { routeId: string; rooms: readonly Named[] }) {
  const [state, setState] = useState<{ list?: HookDelivery[]; error?: string }>({});
  useEffect(() => {
    let live = true;
    hooksAdminApi.deliveries(routeId).then(
      (list) => live && setState({ list }),
      (e: unknown) =>
        live &&
        setState({
          error: e instanceof Error && e.message ? e.message : "Failed to load deliveries",
        }),
    );
    return () => {
      live = false;
    };
  }, [routeId]);
  if (state.error) return <p className="text-[13px] text-bad">{state.error}</p>;
  if (!state.list) return null;
  if (state.list.length === 0) return <p className="text-[13px]">Nothing delivered yet.</p>;
  return (
    <ul className="flex flex-col gap-1 text-[13px]">
      {state.list.map((d) => {
        const chip = OUTCOME_CHIPS[d.outcome];
        const at = Date.parse(d.created_at);
        return (
          <li key={d.id} className="flex items-center gap-2">
            <Chip tone={chip.tone}>{chip.label}</Chip>
            <code className="font-mono">{d.event_id ?? "no event id"}</code>
            <span className="min-w-0 flex-1 truncate">
              {d.reason ?? (d.room ? roomText(d.room, rooms) : "")}
            </span>
            {!Number.isNaN(at) && <span>{formatAgo(at)}</span>}
          </li>
        );
      })}
    </ul>
  );
}

export function HookRouteRow(props: HookRouteRowProps) {
  const { route, rooms, agents, run, busy, setBusy, onChanged } = props;
  const [panel, setPanel] = useState<RowPanel | null>(null);
  const toggle = (next: RowPanel) => setPanel((open) => (open === next ? null : next));
  const pasted = isPastedSecretFormat(route.format);

  const write = async <T,>(request: () => Promise<T>, success: string) => {
    setBusy(true);
    try {
      return await run(request, success);
    } finally {
      setBusy(false);
    }
  };

  const flip = async () => {
    const done = await write(
      () => hooksAdminApi.update(route.id, { enabled: !route.enabled }),
      route.enabled ? "Webhook paused" : "Webhook resumed",
    );
    if (done) onChanged();
  };

  const rotate = async (secret?: string) => {
    const answer = await write(
      () => hooksAdminApi.rotateSecret(route.id, secret),
      "Secret rotated",
    );
    if (!answer) return;
    setPanel(null);
    props.onRotated(answer.route, answer.secret);
  };

  const remove = async () => {
    const done = await write(
      () => hooksAdminApi.remove(route.id).then(() => true),
      "Webhook removed",
    );
    if (done) onChanged();
  };

  return (
    <li className="flex flex-col gap-2 border-b border-line py-3">
      <div className="flex items-center gap-2">
        <span className="font-medium">{route.name}</span>
        <Chip>{HOOK_FORMAT_LABELS[route.format]}</Chip>
        {!route.has_secret && <Chip tone="warn">Needs secret</Chip>}
        <span className="ml-auto text-[13px]">{route.enabled ? "On" : "Paused"}</span>
        <input
          type="checkbox"
          role="switch"
          aria-label={`Receive ${route.name}`}
          checked={route.enabled}
          disabled={busy || !route.has_secret}
          title={route.has_secret ? undefined : "Paste the signing secret first"}
          onChange={() => void flip()}
        />
      </div>
      <p className="text-[13px] text-(--text-secondary)">
        {hookRouteSummary(route, rooms, agents)}
      </p>
      <div className="flex gap-2">
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => toggle("deliveries")}>
          Deliveries
        </button>
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => toggle("edit")}>
          Edit
        </button>
        {route.has_secret ? (
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => toggle("rotate")}>
            Rotate secret
          </button>
        ) : (
          <button
            type="button"
            className={TEXT_BUTTON_CLASS}
            onClick={() => {
              setPanel(null);
              props.onPasteSecret();
            }}
          >
            Paste secret
          </button>
        )}
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => toggle("remove")}>
          Remove
        </button>
      </div>
      {panel === "deliveries" && <Deliveries routeId={route.id} rooms={rooms} />}
      {panel === "edit" && props.renderEdit(() => setPanel(null))}
      {panel === "rotate" &&
        (pasted ? (
          <SigningSecretForm
            format={route.format}
            submitLabel="Rotate secret"
            busy={busy}
            onSubmit={(secret) => void rotate(secret)}
            onCancel={() => setPanel(null)}
          />
        ) : (
          <div className="flex flex-col gap-2 text-[13px]">
            <p>
              {`ovela makes a new secret and the old one stops working at once. Update the sender${
                route.format === "github" ? " (the GitHub webhook)" : ""
              } right after.`}
            </p>
            <div className="flex gap-2">
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                onClick={() => setPanel(null)}
              >
                Cancel
              </button>
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                disabled={busy}
                onClick={() => void rotate()}
              >
                Rotate secret
              </button>
            </div>
          </div>
        ))}
      {panel === "remove" && (
        <div className="flex items-center gap-2 text-[13px]">
          <p>{`Remove ${route.name}? Its URL stops working at once.`}</p>
          <button
            type="button"
            className={DANGER_BUTTON_CLASS}
            disabled={busy}
            onClick={() => void remove()}
          >
            Remove
          </button>
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => setPanel(null)}>
            Keep
          </button>
        </div>
      )}
    </li>
  );
}
