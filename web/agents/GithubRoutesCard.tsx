// Routes that post code-hosting events (pull requests, pushes, check suites)
// into rooms as messages. The card reads the routes itself and reads them
// again after every change; a server without routes (404) shows none.

import { useCallback, useEffect, useRef, useState } from "react";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { PageLoader } from "../ui/MascotLoader";
import {
  BRAND_BUTTON_CLASS,
  cx,
  DANGER_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  ICON_BUTTON_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { Icon } from "../ui/Icon";
import {
  routeBody,
  routeDetail,
  routeRoomText,
  routeTitle,
  type RouteForm,
} from "./githubRouteRules";
import { githubRoutesApi, ManagedError } from "./managedApi";
import type { GithubRoute, ManagedOverview } from "./managedRecords";
import { routableRooms } from "./routableRooms";
import { CARD_CLASS, DASHED_CARD_CLASS, SettingsSection } from "./SettingsSection";
import { GITHUB_MARK, ROUTE_ICON } from "./sectionIcons";
import type { ManagedState } from "./useManaged";

export interface GithubRoutesCardProps {
  data: ManagedOverview;
  rooms: RoomListEntry[];
  agents: Agent[];
  act: ManagedState["act"];
}

type Load =
  | { kind: "loading" }
  | { kind: "ready"; routes: GithubRoute[] }
  | { kind: "failed"; message: string };

export function GithubRoutesCard({ data, rooms, agents, act }: GithubRoutesCardProps) {
  const canManage = data.can_manage;
  const [load, setLoad] = useState<Load>({ kind: "loading" });
  const [formOpen, setFormOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState<string | null>(null);
  const gen = useRef(0);

  const list = useCallback(async () => {
    const current = ++gen.current;
    const space = EngineClient.getSession().space;
    try {
      const routes = await githubRoutesApi.list();
      if (gen.current === current && EngineClient.getSession().space === space) {
        setLoad({ kind: "ready", routes });
      }
    } catch (error) {
      if (gen.current !== current || EngineClient.getSession().space !== space) return;
      if (error instanceof ManagedError && error.status === 404) {
        setLoad({ kind: "ready", routes: [] });
        return;
      }
      logger.warn(
        "managed",
        "webhook routes failed to load",
        error instanceof ManagedError ? error.status : "network",
      );
      setLoad({
        kind: "failed",
        message: (error instanceof Error && error.message) || "Failed to load webhook routes",
      });
    }
  }, []);

  useEffect(() => {
    void list();
    return () => {
      gen.current += 1;
    };
  }, [list]);

  const change = async (operation: () => Promise<unknown>, text: string) => {
    setBusy(true);
    const ok = await act(operation, text);
    setBusy(false);
    if (ok) await list();
    return ok;
  };

  const targets = routableRooms(rooms);
  const routes = load.kind === "ready" ? load.routes : [];

  return (
    <SettingsSection
      title="Webhook routes"
      icon={ROUTE_ICON}
      count={routes.length}
      action={
        canManage && !formOpen ? (
          <button
            type="button"
            className={SECONDARY_BUTTON_CLASS}
            onClick={() => setFormOpen(true)}
          >
            Add route
          </button>
        ) : undefined
      }
    >
      <div className="space-y-3" data-card="routes">
        {load.kind === "loading" && <PageLoader />}
        {load.kind === "failed" && <p className="text-sm text-bad">{load.message}</p>}
        {load.kind === "ready" && routes.length === 0 && !formOpen && (
          <p className={DASHED_CARD_CLASS}>
            Route GitHub events (PRs, pushes, check suites) to ovela rooms. Events arrive as
            messages so agents and people can see what happens in repos.
          </p>
        )}
        {formOpen && (
          <RouteFormCard
            data={data}
            rooms={targets}
            agents={agents}
            busy={busy}
            onCancel={() => setFormOpen(false)}
            onCreate={async (form) => {
              const ok = await change(
                () => githubRoutesApi.create(routeBody(form)),
                "Webhook route created",
              );
              if (ok) setFormOpen(false);
            }}
          />
        )}
        {routes.map((route) => {
          const title = routeTitle(route, data.installations, rooms);
          const detail = routeDetail(route, agents);
          const locked = busy || confirming !== null;
          return (
            <div key={route.id} className={cx(CARD_CLASS, "p-4")} data-route={route.id}>
              <div className="flex items-center gap-3">
                {GITHUB_MARK}
                <div className="min-w-0 flex-1">
                  <p className="font-medium text-ink">{title}</p>
                  <p className="truncate text-xs text-ink-3" title={detail}>
                    {detail}
                  </p>
                </div>
                <span className="text-xs text-ink-2">{route.enabled ? "On" : "Paused"}</span>
                {canManage && (
                  <>
                    <button
                      type="button"
                      role="switch"
                      aria-checked={route.enabled}
                      aria-label={`Send ${title}`}
                      disabled={locked}
                      onClick={() =>
                        void change(
                          () => githubRoutesApi.update(route.id, { enabled: !route.enabled }),
                          route.enabled ? "Route paused" : "Route resumed",
                        )
                      }
                      className={cx(
                        "relative inline-flex h-6 w-10 shrink-0 items-center rounded-full disabled:opacity-50",
                        route.enabled ? "bg-accent" : "bg-surface-3",
                      )}
                    >
                      <span
                        aria-hidden
                        className={cx(
                          "inline-block size-5 rounded-full bg-white shadow",
                          route.enabled ? "translate-x-[18px]" : "translate-x-0.5",
                        )}
                      />
                    </button>
                    <button
                      type="button"
                      className={ICON_BUTTON_CLASS}
                      aria-label="Remove route"
                      disabled={locked}
                      onClick={() => setConfirming(route.id)}
                    >
                      <Icon name="trash" size={16} />
                    </button>
                  </>
                )}
              </div>
              {confirming === route.id && (
                <div className="mt-3 rounded-lg bg-bad-wash p-3 text-sm">
                  <p className="text-ink">
                    Remove this route? GitHub events stop going to{" "}
                    {routeRoomText(route.room_id, rooms)}.
                  </p>
                  <div className="mt-2 flex gap-2">
                    <button
                      type="button"
                      className={DANGER_BUTTON_CLASS}
                      disabled={busy}
                      onClick={async () => {
                        const ok = await change(
                          () => githubRoutesApi.remove(route.id),
                          "Route removed",
                        );
                        if (ok) setConfirming(null);
                      }}
                    >
                      Remove
                    </button>
                    <button
                      type="button"
                      className={TEXT_BUTTON_CLASS}
                      disabled={busy}
                      onClick={() => setConfirming(null)}
                    >
                      Keep
                    </button>
                  </div>
                </div>
              )}
            </div>
          );
        })}
      </div>
    </SettingsSection>
  );
}

function RouteFormCard({
  data,
  rooms,
  agents,
  busy,
  onCancel,
  onCreate,
}: {
  data: ManagedOverview;
  rooms: RoomListEntry[];
  agents: Agent[];
  busy: boolean;
  onCancel: () => void;
  onCreate: (form: RouteForm) => Promise<void>;
}) {
  const [form, setForm] = useState<RouteForm>(() => ({
    installationId: data.installations[0]?.installation_id ?? 0,
    roomId: rooms[0]?.room_id ?? "",
    repoFilter: "",
    eventFilter: "",
    mentionAgentId: "",
    enabled: true,
  }));
  const set = (change: Partial<RouteForm>) => setForm((f) => ({ ...f, ...change }));
  const ready = form.installationId !== 0 && form.roomId !== "";
  const bots = agents.filter((a) => a.agent_type === "bot");

  return (
    <form
      className={cx(CARD_CLASS, "space-y-3 p-4")}
      onSubmit={(e) => {
        e.preventDefault();
        if (ready && !busy) void onCreate(form);
      }}
    >
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="route-installation">
          GitHub installation
        </label>
        <select
          id="route-installation"
          className={INPUT_CLASS}
          value={form.installationId}
          onChange={(e) => set({ installationId: Number(e.target.value) })}
        >
          {data.installations.length === 0 && <option value={0}>No installations</option>}
          {data.installations.map((i) => (
            <option key={i.installation_id} value={i.installation_id}>
              {i.account_login}
            </option>
          ))}
        </select>
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="route-room">
          Room
        </label>
        <select
          id="route-room"
          className={INPUT_CLASS}
          value={form.roomId}
          onChange={(e) => set({ roomId: e.target.value })}
        >
          {rooms.length === 0 && <option value="">No rooms</option>}
          {rooms.map((r) => (
            <option key={r.room_id} value={r.room_id}>
              {r.name}
            </option>
          ))}
        </select>
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="route-repos">
          Repo filter (optional)
        </label>
        <input
          id="route-repos"
          className={INPUT_CLASS}
          placeholder="acme/web"
          value={form.repoFilter}
          onChange={(e) => set({ repoFilter: e.target.value })}
        />
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="route-events">
          Event filter (optional)
        </label>
        <input
          id="route-events"
          className={INPUT_CLASS}
          placeholder="pull_request,push"
          value={form.eventFilter}
          onChange={(e) => set({ eventFilter: e.target.value })}
        />
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="route-mention">
          Mention an agent (optional)
        </label>
        <select
          id="route-mention"
          className={INPUT_CLASS}
          value={form.mentionAgentId}
          onChange={(e) => set({ mentionAgentId: e.target.value })}
        >
          <option value="">Nobody</option>
          {bots.map((a) => (
            <option key={a.agent_id} value={a.agent_id}>
              {a.name}
            </option>
          ))}
        </select>
      </div>
      <label className="flex items-center gap-2 text-sm text-ink">
        <input
          type="checkbox"
          checked={form.enabled}
          onChange={(e) => set({ enabled: e.target.checked })}
        />
        Enabled
      </label>
      <div className="flex gap-2">
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={onCancel} disabled={busy}>
          Cancel
        </button>
        <button type="submit" className={BRAND_BUTTON_CLASS} disabled={busy || !ready}>
          {busy ? "Creating…" : "Add route"}
        </button>
      </div>
    </form>
  );
}
