// A production page with the real style sheet that mounts the managed-agent
// settings cards over useManaged for the signed-in member, the way the page
// that hosts them does, with the toasts and the restart question. The tests
// drive it through `window.managedCards`.

import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import "../../../web/ui/styles.css";
import { EngineClient } from "../../../web/core/engineClient";
import { SESSION_TOKEN_KEY } from "../../../web/core/sessionToken";
import { ConnectorsCard } from "../../../web/agents/ConnectorsCard";
import { InternetAccessCard } from "../../../web/agents/InternetAccessCard";
import { useManaged } from "../../../web/agents/useManaged";
import { RestartConfirmHost } from "../../../web/ui/RestartConfirmHost";
import { ToastProvider } from "../../../web/ui/ToastProvider";

function Cards() {
  const { data, unavailable, loadError, act } = useManaged();
  if (unavailable) return <p data-cards="unavailable">Managed agents are not offered here.</p>;
  if (!data) return <p data-cards="loading">{loadError ?? "Loading…"}</p>;
  return (
    <div data-cards="ready">
      {data.connectors && <ConnectorsCard data={data} connectors={data.connectors} act={act} />}
      <InternetAccessCard data={data} />
    </div>
  );
}

let root: Root | null = null;

const managedCards = {
  /** Signs in through the app backend (the browser keeps the session cookie) and configures the clients. */
  async signIn(app: string, email: string): Promise<void> {
    const res = await fetch(`${app}/api/auth/login`, {
      method: "POST",
      credentials: "include",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password: "ovela-demo" }),
    });
    const body = await res.json();
    localStorage.setItem(SESSION_TOKEN_KEY, body.sessionToken);
    EngineClient.configure(
      {
        token: body.membership.ovela_token,
        refreshToken: body.membership.ovela_refresh_token,
        space: body.org.space_id,
      },
      {},
    );
  },
  mount(): void {
    root?.unmount();
    root = createRoot(document.getElementById("root")!);
    root.render(
      <StrictMode>
        <ToastProvider>
          <main className="mx-auto max-w-3xl px-6 py-4">
            <Cards />
          </main>
          <RestartConfirmHost />
        </ToastProvider>
      </StrictMode>,
    );
  },
};

declare global {
  interface Window {
    managedCards: typeof managedCards;
  }
}

window.managedCards = managedCards;
document.body.dataset.ready = "1";
