// The built page of the signed-in frame served beside the local service,
// and a sign-in from the page: shared by the frame's browser tests.

import tailwindcss from "@tailwindcss/vite";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "../chromium.mjs";
import { buildSite, removeDir, serve } from "../harness";
import { ServiceControl } from "../../service/controlClient";
import { startService, type Service } from "../../service/service";

/** Builds the frame page (or the page in `root`) against the service's origins; answers its folder. */
export function buildFramePage(service: Service, root = import.meta.dirname): Promise<string> {
  return buildSite(service.origins, {
    configFile: false,
    root,
    envPrefix: "OVELA_",
    plugins: [tailwindcss()],
    build: { target: "es2022", modulePreload: { polyfill: false } },
  });
}

/**
 * Signs `email` in from `page` (so the browser keeps the session cookie) and
 * stores the session keys as the session store does.
 */
export async function signIn(
  site: Pick<FrameSite, "service">,
  page: Page,
  email: string,
  { tourDone = true }: { tourDone?: boolean } = {},
): Promise<void> {
  await page.evaluate(
    async ({ app, email, tourDone }) => {
      const res = await fetch(`${app}/api/auth/login`, {
        method: "POST",
        credentials: "include",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email, password: "ovela-demo" }),
      });
      const body = await res.json();
      const keys: Record<string, string> = {
        ovela_token: body.membership.ovela_token,
        ovela_refresh: body.membership.ovela_refresh_token,
        ovela_space: body.org.space_id,
        ovela_agent: body.membership.ovela_agent_id,
        ovela_session: body.sessionToken,
        ovela_user: JSON.stringify(body.user),
        ovela_org: JSON.stringify(body.org),
        ovela_orgs: JSON.stringify(body.orgs),
      };
      for (const [key, value] of Object.entries(keys)) localStorage.setItem(key, value);
      // The first-visit tour would cover the page; only the tour's own tests see it.
      if (tourDone) localStorage.setItem("ovela_tour_done", "1");
    },
    { app: site.service.origins.app, email, tourDone },
  );
}

/** The local service, the built frame page served beside it, and Chromium. */
export interface FrameSite {
  service: Service;
  control: ServiceControl;
  origin: string;
  browser: Browser;
  close: () => Promise<void>;
}

/** Starts the service and serves the frame page, or the page of another folder `root`. */
export async function startFrameSite(root?: string): Promise<FrameSite> {
  const service = await startService({ heartbeatMs: 0 });
  let pageDir: string | undefined;
  let site: { origin: string; close: () => Promise<void> } | undefined;
  let browser: Browser | undefined;
  const close = async () => {
    await browser?.close();
    await site?.close();
    await service.close();
    if (pageDir) removeDir(pageDir);
  };
  try {
    pageDir = await buildFramePage(service, root);
    site = await serve(pageDir);
    browser = await launchChromium();
  } catch (error) {
    await close();
    throw error;
  }
  return {
    service,
    control: new ServiceControl(service.origins),
    origin: site.origin,
    browser,
    close,
  };
}

/** The page in front of the active tab: a screen, a room, or a sheet drawn over the pane. */
export const FRONT_PAGE =
  "[data-tab-pane]:not([inert]) :is(section[data-page], [data-room]), " +
  "[data-tab-portal]:not([inert]) section[data-page]";

/**
 * The name of the page in front: a page drawn over the pane (a sheet in the
 * open tab's portal), "Room" for a room, else the screen's own.
 */
export function frontPage(page: Page): Promise<string | null> {
  return page.evaluate((selector) => {
    const found = [...document.querySelectorAll(selector)];
    const over = found.find((el) => el.closest("[data-tab-portal]") !== null);
    const el = over ?? found[0];
    if (el?.hasAttribute("data-room")) return "Room";
    return el?.getAttribute("data-page") ?? null;
  }, FRONT_PAGE);
}
