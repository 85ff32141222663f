// The Connections page ("Settings" in the business edition): the list of
// sections the member gets on this server and the content of the one shown.
// Every available section stays mounted, hidden while another is shown, so
// a half-filled form survives switching sections.

import { useCallback, useMemo, useState, type ReactNode } from "react";
import { Link, useParams } from "react-router";
import { useProduct } from "../core/AuthProvider";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  EMPTY_DASHBOARD_ROOMS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { MobileHeader } from "../ui/MobileHeader";
import { cx } from "../ui/styleClasses";
import { ApiKeysCard } from "../agents/ApiKeysCard";
import { ConnectorsCard } from "../agents/ConnectorsCard";
import { GithubCard } from "../agents/GithubCard";
import { GithubRoutesCard } from "../agents/GithubRoutesCard";
import { InternetAccessCard } from "../agents/InternetAccessCard";
import { ManagedLanding } from "../agents/ManagedLanding";
import { managedUnavailableReason } from "../agents/managedRules";
import { NewManagedAgentWizard } from "../agents/NewManagedAgentWizard";
import {
  CHIP_ICON,
  GITHUB_MARK,
  GLOBE_ICON,
  INCOMING_ICON,
  KEY_ICON,
  PHONE_ICON,
  PLUG_ICON,
  UNAVAILABLE_ICON,
} from "../agents/sectionIcons";
import { useManaged } from "../agents/useManaged";
import { editionConfig } from "../dashboard/navRules";
import { canGoBack, useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { useWideLayout } from "../dashboard/useLayoutWidth";
import {
  apiKeysKey,
  apiKeysOf,
  availableSections,
  CONNECTIONS_PAGE,
  hasApiKeys,
  listNames,
  routeSectionBeforeLoad,
  SECTION_INFO,
  withMissing,
  type SectionId,
  type SectionInfo,
} from "./connectionsPageRules";
import { IncomingWebhooksCard } from "./IncomingWebhooksCard";
import { McpServersCard } from "./McpServersCard";
import { WhatsAppNumbersCard } from "./WhatsAppNumbersCard";

export { availableSections, CONNECTIONS_PAGE, listNames } from "./connectionsPageRules";

const ICONS: Readonly<Record<SectionId, ReactNode>> = {
  whatsapp: PHONE_ICON,
  github: GITHUB_MARK,
  webhooks: INCOMING_ICON,
  connectors: PLUG_ICON,
  mcp: CHIP_ICON,
  keys: KEY_ICON,
  internet: GLOBE_ICON,
};

export const SECTIONS: readonly (SectionInfo & { icon: ReactNode })[] = SECTION_INFO.map((s) => ({
  ...s,
  icon: ICONS[s.id],
}));

const LABELS = new Map(SECTIONS.map((s) => [s.id, s.label]));

export default function ConnectionsPage() {
  const business = useProduct() === "business";
  const edition = editionConfig(business ? "business" : "teams");
  const title = business ? "Settings" : "Connections";
  useTabTitle(title);
  const navigate = useAppNavigate();
  const wide = useWideLayout();
  const { section: routeSection } = useParams();
  const { agents } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const { rooms } = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const { refreshAgents } = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const { data, loadError, unavailable, act } = useManaged();
  const [missing, setMissing] = useState<readonly string[]>([]);
  const [wizardOpen, setWizardOpen] = useState(false);

  const markMissing = useCallback(
    (name: string) => setMissing((list) => withMissing(list, name)),
    [],
  );
  const available = useMemo(
    () =>
      data
        ? availableSections(
            edition.whatsapp,
            data.can_manage,
            data.connectors !== undefined,
            hasApiKeys(data),
            missing,
          )
        : [],
    [data, edition.whatsapp, missing],
  );
  const selected: SectionId | null = data
    ? (available.find((id) => id === routeSection) ?? null)
    : routeSectionBeforeLoad(routeSection, edition.whatsapp);
  const shown = data ? (selected ?? available[0] ?? null) : null;

  const back = () => {
    if (canGoBack()) navigate(-1);
    else navigate(CONNECTIONS_PAGE, { replace: true });
  };
  const reason = managedUnavailableReason(data, unavailable, loadError);
  const keys = data ? apiKeysOf(data) : [];

  const content = (id: SectionId): ReactNode => {
    if (!data) return null;
    switch (id) {
      case "whatsapp":
        return (
          <WhatsAppNumbersCard agents={agents} onUnavailable={() => markMissing("WhatsApp")} />
        );
      case "github":
        return (
          <>
            <GithubCard
              data={data}
              act={act}
              onUseToken={reason === null ? () => setWizardOpen(true) : undefined}
            />
            {data.installations.length > 0 && (
              <GithubRoutesCard data={data} rooms={rooms} agents={agents} act={act} />
            )}
          </>
        );
      case "webhooks":
        return (
          <IncomingWebhooksCard
            rooms={rooms}
            agents={agents}
            onUnavailable={() => markMissing("incoming webhooks")}
          />
        );
      case "connectors":
        return <ConnectorsCard data={data} connectors={data.connectors ?? []} act={act} />;
      case "mcp":
        return (
          <McpServersCard agents={data.agents} onUnavailable={() => markMissing("MCP servers")} />
        );
      case "keys":
        return (
          <ApiKeysCard
            key={apiKeysKey(keys)}
            data={data}
            llmKeys={keys}
            named={data.llm_keys !== undefined}
            act={act}
          />
        );
      case "internet":
        return (
          <InternetAccessCard data={data} onUnavailable={() => markMissing("internet access")} />
        );
    }
  };

  let body: ReactNode;
  if (!data) {
    body = loadError ? (
      <div role="alert" className="rounded-lg bg-bad-wash px-3 py-2 text-[13px] text-bad">
        {loadError}
      </div>
    ) : unavailable ? (
      <ManagedLanding />
    ) : (
      <PageLoader />
    );
  } else {
    body = available.map((id) => (
      <div
        key={id}
        data-section-panel={id}
        hidden={id !== shown}
        className={cx(
          // Narrow, the header names the section: its card's own first title
          // stays for screen readers only, its icon goes.
          "max-lg:[&>section:first-child_[data-tab-icon]]:hidden",
          "max-lg:[&>section:first-child_[data-tab-title]]:sr-only",
        )}
      >
        {content(id)}
      </div>
    ));
  }

  // Narrow layouts show the list or the content, never both.
  const listHidden = !wide && selected !== null;
  const contentHidden = !wide && selected === null && data !== null;
  const phoneBar = edition.phone.length > 0;

  return (
    <section data-page={title} className="lg:h-full">
      <main
        aria-label={title}
        className={cx("flex flex-col lg:h-full lg:flex-row", phoneBar && "max-sm:pb-20")}
      >
        {!wide &&
          (selected !== null ? (
            <MobileHeader lead="back" onBack={back} title={LABELS.get(selected)} sub={title} />
          ) : (
            <MobileHeader
              lead="drawer"
              title={title}
              sub={
                business ? "WhatsApp and what your agents can reach" : "What your agents can reach"
              }
            />
          ))}
        {!listHidden && (
          <nav
            aria-label={`${title} sections`}
            className="flex shrink-0 flex-col gap-1 px-3 py-4 lg:w-[260px] lg:overflow-y-auto lg:border-r lg:border-line"
          >
            {wide && (
              <header className="px-2 pb-3">
                <h1 className="text-[18px] font-semibold text-ink">{title}</h1>
                <p className="text-[13px] text-ink-3">
                  {business
                    ? "Your WhatsApp number, and what your agents can reach."
                    : "What your agents can reach, and the keys they use to get there."}
                </p>
              </header>
            )}
            {SECTIONS.filter((s) => available.includes(s.id)).map((s) => {
              const current = (wide ? shown : selected) === s.id;
              return (
                <Link
                  key={s.id}
                  to={`${CONNECTIONS_PAGE}/${s.id}`}
                  aria-current={current ? "page" : undefined}
                  className={cx(
                    "flex items-center gap-3 rounded-lg px-2 py-2 text-[14px] text-ink",
                    current ? "bg-(--bg-active) font-medium" : "hover:bg-(--bg-hover)",
                  )}
                >
                  <span aria-hidden="true" className="flex size-5 items-center justify-center">
                    {s.icon}
                  </span>
                  <span className="min-w-0 flex-1 truncate">{s.label}</span>
                  {!wide && <Icon name="chevronRight" size={16} />}
                </Link>
              );
            })}
            {missing.length > 0 && (
              <p role="note" className="mt-3 flex items-start gap-2 px-2 text-[12.5px] text-ink-3">
                <span aria-hidden="true" className="mt-0.5 shrink-0">
                  {UNAVAILABLE_ICON}
                </span>
                {`Not on this server yet: ${listNames(missing)}.`}
              </p>
            )}
          </nav>
        )}
        <div
          hidden={contentHidden}
          data-connections-content=""
          className="min-w-0 flex-1 px-4 pb-6 lg:overflow-y-auto"
        >
          <div className="max-w-[760px]">{body}</div>
        </div>
        {wizardOpen && data && (
          <NewManagedAgentWizard
            data={data}
            act={act}
            initialVia="token"
            onClose={(made) => {
              // A created agent is in the member list before the wizard goes.
              const refreshed = made ? refreshAgents().catch(() => {}) : Promise.resolve();
              void refreshed.then(() => setWizardOpen(false));
            }}
          />
        )}
      </main>
    </section>
  );
}
