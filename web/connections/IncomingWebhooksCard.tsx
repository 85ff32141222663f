// The incoming webhooks section: the space's routes, the add form and the
// setup panel. Every change reads the list again. A secret that create or
// rotate answered is held only in the open setup panel's state.

import { useCallback, useEffect, useRef, useState } from "react";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { logger } from "../core/logger";
import { TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { routableRooms } from "../agents/routableRooms";
import { DASHED_CARD_CLASS, SettingsSection } from "../agents/SettingsSection";
import { INCOMING_ICON } from "../agents/sectionIcons";
import { hooksAdminApi, HooksAdminError, type HookRoute } from "./hooksAdminApi";
import { HookRouteFormView } from "./HookRouteFormView";
import { HookRouteRow } from "./HookRouteRow";
import { hasChanges, hookRouteChanges, hookRouteFormOf, newHookRouteForm } from "./hookRouteRules";
import { HookSetupPanel } from "./HookSetupPanel";
import { useConnectionAction } from "./useConnectionAction";

export interface IncomingWebhooksCardProps {
  rooms: readonly RoomListEntry[];
  agents: readonly Agent[];
  onUnavailable?: () => void;
}

interface Setup {
  routeId: string;
  secret?: string;
  afterRotate: boolean;
}

export function IncomingWebhooksCard({ rooms, agents, onUnavailable }: IncomingWebhooksCardProps) {
  const run = useConnectionAction();
  const [routes, setRoutes] = useState<HookRoute[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [unavailable, setUnavailable] = useState(false);
  const [adding, setAdding] = useState(false);
  const [busy, setBusy] = useState(false);
  const [setup, setSetup] = useState<Setup | null>(null);
  const unavailableRef = useRef(onUnavailable);
  unavailableRef.current = onUnavailable;
  const generation = useRef(0);

  const offered = routableRooms(rooms).map((r) => ({ id: r.room_id, name: r.name }));
  const people = agents.map((a) => ({ id: a.agent_id, name: a.name }));

  const load = useCallback(async () => {
    const mine = ++generation.current;
    try {
      const list = await hooksAdminApi.list();
      if (mine !== generation.current) return;
      setRoutes(list);
      setError(null);
    } catch (e) {
      if (mine !== generation.current) return;
      if (e instanceof HooksAdminError && e.status === 404) {
        setUnavailable(true);
        unavailableRef.current?.();
        return;
      }
      logger.warn(
        "webhooks",
        "route list failed",
        e instanceof HooksAdminError ? e.status : "network",
      );
      setError(e instanceof Error && e.message ? e.message : "Failed to load incoming webhooks");
    }
  }, []);

  useEffect(() => {
    void load();
    return () => {
      generation.current += 1;
    };
  }, [load]);

  const write = async <T,>(request: () => Promise<T>, success?: string) => {
    setBusy(true);
    try {
      return await run(request, success);
    } finally {
      setBusy(false);
    }
  };

  if (unavailable) {
    return onUnavailable ? null : (
      <SettingsSection title="Incoming webhooks" icon={INCOMING_ICON}>
        <p className={DASHED_CARD_CLASS}>Incoming webhooks are not available on this server yet.</p>
      </SettingsSection>
    );
  }

  const setupRoute = setup ? routes?.find((r) => r.id === setup.routeId) : undefined;

  return (
    <SettingsSection
      title="Incoming webhooks"
      icon={INCOMING_ICON}
      count={routes?.length}
      action={
        adding || routes === null ? undefined : (
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => setAdding(true)}>
            Add webhook
          </button>
        )
      }
    >
      {error && <p className="text-[13px] text-bad">{error}</p>}
      {adding && (
        <HookRouteFormView
          initial={newHookRouteForm(offered[0]?.id)}
          creating
          rooms={offered}
          agents={people}
          busy={busy}
          onCancel={() => setAdding(false)}
          onSubmit={async (value, form) => {
            const answer = await write(
              () => hooksAdminApi.create({ ...value, format: form.format }),
              "Webhook created",
            );
            if (!answer) return;
            setAdding(false);
            setSetup({ routeId: answer.route.id, secret: answer.secret, afterRotate: false });
            await load();
          }}
        />
      )}
      {setup && setupRoute && (
        <HookSetupPanel
          route={setupRoute}
          secret={setup.secret}
          afterRotate={setup.afterRotate}
          busy={busy}
          onDone={() => setSetup(null)}
          onPasteSecret={async (secret) => {
            const answer = await write(
              () => hooksAdminApi.rotateSecret(setupRoute.id, secret),
              "Secret saved",
            );
            if (answer) await load();
          }}
          onTurnOn={async () => {
            const done = await write(
              () => hooksAdminApi.update(setupRoute.id, { enabled: true }),
              "Webhook turned on",
            );
            if (done) await load();
          }}
        />
      )}
      {routes !== null && routes.length === 0 && !adding && (
        <p className={DASHED_CARD_CLASS}>
          Let a script, CI, Sentry, Stripe or GitHub post to a room. Each webhook gets its own URL
          and secret, and wakes only the agents you pick.
        </p>
      )}
      {routes !== null && routes.length > 0 && (
        <ul>
          {routes.map((route) => (
            <HookRouteRow
              key={route.id}
              route={route}
              rooms={offered}
              agents={people}
              run={run}
              busy={busy}
              setBusy={setBusy}
              onChanged={() => void load()}
              onPasteSecret={() => setSetup({ routeId: route.id, afterRotate: false })}
              onRotated={(next, secret) => {
                if (secret !== undefined || !next.enabled) {
                  setSetup({ routeId: next.id, secret, afterRotate: true });
                } else {
                  setSetup(null);
                }
                void load();
              }}
              renderEdit={(close) => (
                <HookRouteFormView
                  initial={hookRouteFormOf(route)}
                  creating={false}
                  rooms={offered}
                  agents={people}
                  busy={busy}
                  onCancel={close}
                  onSubmit={async (value) => {
                    const changes = hookRouteChanges(route, value);
                    if (!hasChanges(changes)) return close();
                    const done = await write(
                      () => hooksAdminApi.update(route.id, changes),
                      "Webhook saved",
                    );
                    if (!done) return;
                    close();
                    await load();
                  }}
                />
              )}
            />
          ))}
        </ul>
      )}
    </SettingsSection>
  );
}
