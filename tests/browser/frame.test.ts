// The signed-in frame in Chromium on the web build: the dashboard route
// table for both editions, in-app tabs opened by modifier clicks, the tab
// shortcuts with the unsaved-changes question, tabs restored after a reload,
// and pages that keep their scroll and inputs across tab switches.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { FRONT_PAGE, frontPage, signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
let context: BrowserContext;

beforeAll(async () => {
  site = await startFrameSite();
});

afterAll(async () => {
  await site?.close();
});

beforeEach(async () => {
  await site.control.reset();
  await context?.close();
  context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
});

/** A signed-in page of the frame at `path`, once the page in front has drawn. */
async function openFrame(path: string, email = "alice@northwind.test"): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}${path}`);
  await page.waitForSelector(FRONT_PAGE);
  return page;
}

const pathOf = (page: Page) => page.evaluate(() => location.pathname + location.search);
const historyLength = (page: Page) => page.evaluate(() => history.length);
const frontScreen = frontPage;
// The tab strip's tabs (pages have tab lists of their own).
const TAB_STRIP = '[role="tablist"][aria-label="Open tabs"]';
const tabLabels = (page: Page) =>
  page.locator(`${TAB_STRIP} [role="tab"]`).evaluateAll((tabs) => tabs.map((t) => t.textContent));
const selectedLabel = (page: Page) =>
  page.locator(`${TAB_STRIP} [role="tab"][aria-selected="true"]`).textContent();

/**
 * Puts a link into the page in front (as any screen's link would be), fixed
 * in the window so that clicking it scrolls nothing.
 */
async function addLink(page: Page, href: string): Promise<void> {
  await page.evaluate((href) => {
    for (const old of document.querySelectorAll("a[data-test-link]")) old.remove();
    const pane = document.querySelector("[data-tab-pane]:not([inert])")!;
    const link = document.createElement("a");
    link.style.cssText = "position: fixed; top: 50%; left: 50%; z-index: 100";
    link.href = href;
    link.textContent = `to ${href}`;
    link.dataset.testLink = href;
    pane.prepend(link);
  }, href);
}

async function ctrlClick(page: Page, href: string): Promise<void> {
  await addLink(page, href);
  await page.locator(`[data-tab-pane]:not([inert]) a[data-test-link="${href}"]`).click({
    modifiers: ["Control"],
  });
}

describe("the route table", () => {
  it.each([
    ["alice@northwind.test", "/dashboard", "/dashboard", "Home"],
    ["alice@northwind.test", "/dashboard?tab=rooms", "/dashboard?tab=rooms", "Home"],
    ["alice@northwind.test", "/dashboard/works", "/dashboard/works", "Works"],
    ["alice@northwind.test", "/dashboard/rooms/general", "/dashboard/rooms/general", "Room"],
    ["alice@northwind.test", "/dashboard/usage", "/dashboard/usage", "Usage"],
    [
      "alice@northwind.test",
      "/dashboard/marketplace/new",
      "/dashboard/marketplace/new",
      "Template editor",
      "Publish a skill set",
    ],
    [
      "alice@northwind.test",
      "/dashboard/marketplace/t1/edit",
      "/dashboard/marketplace/t1/edit",
      "Template editor",
      "Edit template",
    ],
    ["dana@harbor.test", "/dashboard", "/dashboard", "Customer inbox"],
    ["dana@harbor.test", "/dashboard?tab=rooms", "/dashboard?tab=rooms", "Home"],
    ["dana@harbor.test", "/dashboard/customers", "/dashboard/customers", "Customer inbox"],
  ])("%s on %s stays at %s and shows %s", async (email, path, landed, screen, heading?: string) => {
    const page = await openFrame(path, email);
    expect(await pathOf(page)).toBe(landed);
    await expect.poll(() => frontScreen(page)).toBe(screen);
    // A screen of its own, not the stand-in of one still to come.
    if (heading !== undefined) {
      const front = page.locator("[data-tab-pane]:not([inert])");
      await front.getByRole("heading", { name: heading, level: 1 }).waitFor();
      expect(await front.locator("[data-not-yet-available]").count()).toBe(0);
    }
  });

  it.each([
    ["/dashboard/docs/a%20b", "/dashboard/documents/a%20b", "Docs"],
    ["/dashboard/getting-started", "/dashboard", "Home"],
    ["/dashboard/threads", "/dashboard", "Home"],
    ["/dashboard/managed", "/dashboard/agents", "Agents"],
    ["/dashboard/workflows", "/dashboard/works", "Works"],
    ["/dashboard/no/such/page", "/dashboard", "Home"],
  ])("%s lands on %s in place of its own history entry", async (from, to, screen) => {
    const page = await openFrame("/dashboard/works");
    const entries = await historyLength(page);
    await page.evaluate((from) => {
      history.pushState({ idx: 1, key: "x", usr: null }, "", from);
      dispatchEvent(new PopStateEvent("popstate"));
    }, from);
    await page.waitForFunction((to) => location.pathname + location.search === to, to);
    await expect.poll(() => frontScreen(page)).toBe(screen);
    // The redirect replaced the entry it landed on: one entry more, not two.
    expect(await historyLength(page)).toBe(entries + 1);
  });

  it("shows the Space sheet over a business inbox and leaves /dashboard when it closes", async () => {
    const page = await openFrame("/dashboard?tab=space", "dana@harbor.test");
    await expect.poll(() => frontScreen(page)).toBe("Customer inbox");
    const sheet = page.getByRole("dialog", { name: "Space" });
    await sheet.getByRole("button", { name: "Close" }).first().click();
    await page.waitForFunction(() => location.pathname + location.search === "/dashboard");
    await expect.poll(() => sheet.count()).toBe(0);
  });

  it("lists the space's people from the dashboard store in the Space sheet", async () => {
    const page = await openFrame("/dashboard?tab=space", "dana@harbor.test");
    const sheet = page.getByRole("dialog", { name: "Space" });
    await sheet.getByRole("tab", { name: "People" }).click();
    const people = sheet.getByRole("list", { name: "People" });
    await expect
      .poll(() => people.getByRole("listitem").allTextContents())
      .toContainEqual(expect.stringContaining("Alice Martin"));
    expect(await people.getByRole("listitem").first().textContent()).toContain("Dana Okafor (you)");
  });

  it("removes a person from the People tab after the typed confirmation", async () => {
    const page = await openFrame("/dashboard?tab=space", "dana@harbor.test");
    const sheet = page.getByRole("dialog", { name: "Space" });
    await sheet.getByRole("tab", { name: "People" }).click();
    const people = sheet.getByRole("list", { name: "People" });
    const alice = people.getByRole("listitem").filter({ hasText: "Alice Martin" });
    await alice.getByRole("button", { name: "Remove" }).click();
    const confirm = page.getByRole("dialog", { name: "Delete Alice Martin?" });
    await confirm.getByPlaceholder("Type agent ID to confirm").fill("hb-alice");
    await confirm.getByRole("button", { name: "Delete permanently" }).click();
    await expect.poll(() => confirm.count()).toBe(0);
    await expect
      .poll(() => people.getByRole("listitem").allTextContents())
      .not.toContainEqual(expect.stringContaining("Alice Martin"));
    // Gone from the service too: the people list of the space no longer holds her.
    const dana = await site.control.signIn("dana@harbor.test");
    const answer = await fetch(`${site.control.origins.app}/api/agents`, {
      headers: { Authorization: `Bearer ${dana.sessionToken}` },
    });
    const { agents } = (await answer.json()) as { agents: { agent_id: string }[] };
    expect(agents.map((a) => a.agent_id)).not.toContain("hb-alice");
    expect(agents.map((a) => a.agent_id)).toContain("hb-dana");
  });

  it("closes the inbox popover of a fresh tab onto /dashboard in place", async () => {
    const page = await openFrame("/dashboard/inbox");
    const entries = await historyLength(page);
    await page.getByRole("dialog", { name: "Inbox" }).waitFor();
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => location.pathname === "/dashboard");
    expect(await historyLength(page)).toBe(entries);
  });
});

describe("in-app tabs", () => {
  it("opens a Ctrl-clicked dashboard link behind the current page, once", async () => {
    const page = await openFrame("/dashboard/works");
    await ctrlClick(page, "/dashboard/rooms/general");
    // The room's tab reads its name from the room list.
    await expect.poll(() => tabLabels(page)).toEqual(["Works", "general"]);
    await expect.poll(() => selectedLabel(page)).toBe("Works");
    expect(await pathOf(page)).toBe("/dashboard/works");
    // The room's page renders only when its tab is first shown.
    expect(await page.locator("[data-tab-pane]").count()).toBe(1);

    await ctrlClick(page, "/dashboard/rooms/general");
    await ctrlClick(page, "/dashboard/works");
    await expect.poll(() => tabLabels(page)).toEqual(["Works", "general"]);
  });

  it("switches with Ctrl+1 and Ctrl+9 and closes with Ctrl+W", async () => {
    const page = await openFrame("/dashboard");
    await ctrlClick(page, "/dashboard/usage");
    await ctrlClick(page, "/dashboard/works");
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Works", "Usage"]);

    await page.keyboard.press("Control+9");
    await page.waitForFunction(() => location.pathname === "/dashboard/usage");
    await expect.poll(() => selectedLabel(page)).toBe("Usage");
    await expect.poll(() => frontScreen(page)).toBe("Usage");

    await page.keyboard.press("Control+1");
    await page.waitForFunction(() => location.pathname === "/dashboard");
    await expect.poll(() => frontScreen(page)).toBe("Home");

    await page.keyboard.press("Control+2");
    await page.waitForFunction(() => location.pathname === "/dashboard/works");
    await page.keyboard.press("Control+w");
    await page.waitForFunction(() => location.pathname === "/dashboard/usage");
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Usage"]);
  });

  it("asks before Ctrl+W closes a tab with unsaved changes", async () => {
    const page = await openFrame("/dashboard");
    await ctrlClick(page, "/dashboard/works");
    await page.keyboard.press("Control+2");
    await page.waitForFunction(() => location.pathname === "/dashboard/works");
    await page.evaluate(() => {
      const { activeId } = window.frame.getTabsState();
      window.frame.holdTabBusy(activeId!);
    });
    await expect.poll(() => page.getByRole("img", { name: "Unsaved changes" }).count()).toBe(1);

    const questions: string[] = [];
    page.once("dialog", (dialog) => {
      questions.push(dialog.message());
      void dialog.dismiss();
    });
    await page.keyboard.press("Control+w");
    await expect
      .poll(() => questions)
      .toEqual(["This tab has unsaved changes. Close it and lose them?"]);
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Works"]);

    page.once("dialog", (dialog) => void dialog.accept());
    await page.keyboard.press("Control+w");
    await page.waitForFunction(() => location.pathname === "/dashboard");
    // Down to one tab: solo mode, the one page without a close button.
    await expect.poll(() => page.locator("[data-tab-close]").count()).toBe(0);
  });

  it("restores the open tabs and the one in front after a reload", async () => {
    const page = await openFrame("/dashboard");
    await ctrlClick(page, "/dashboard/works");
    await ctrlClick(page, "/dashboard/logs");
    await page.keyboard.press("Control+3");
    await page.waitForFunction(() => location.pathname === "/dashboard/works");

    await page.reload();
    await page.waitForSelector(FRONT_PAGE);
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Logs", "Works"]);
    await expect.poll(() => selectedLabel(page)).toBe("Works");
    // Restored tabs stay unrendered until first shown.
    expect(await page.locator("[data-tab-pane]").count()).toBe(1);
  });

  it("keeps each page's scroll position and inputs across tab switches", async () => {
    const page = await openFrame("/dashboard");
    await page.evaluate(() => {
      const pane = document.querySelector("[data-tab-pane]:not([inert])")!;
      const tall = document.createElement("div");
      tall.style.height = "4000px";
      const input = document.createElement("input");
      input.dataset.draft = "";
      pane.append(input, tall);
    });
    await page.locator("input[data-draft]").fill("half-written note");
    await page.evaluate(() => {
      document.querySelector("[data-tab-pane]:not([inert])")!.scrollTop = 1234;
    });
    const scrollTop = () =>
      page.locator("[data-tab-pane]:not([inert])").evaluate((pane) => Math.round(pane.scrollTop));
    await ctrlClick(page, "/dashboard/works");
    // The modifier click left the page in front where it was.
    await expect.poll(() => scrollTop()).toBe(1234);

    await page.getByRole("tab", { name: "Works" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard/works");
    await page.getByRole("tab", { name: "Home" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard");

    await expect.poll(() => scrollTop()).toBe(1234);
    expect(await page.locator("[data-tab-pane]:not([inert]) input[data-draft]").inputValue()).toBe(
      "half-written note",
    );
  });
});

describe("the tab strip", () => {
  /** Three tabs: Home, Logs and Works, with Home in front. */
  async function threeTabs(): Promise<Page> {
    const page = await openFrame("/dashboard");
    await ctrlClick(page, "/dashboard/works");
    await ctrlClick(page, "/dashboard/logs");
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Logs", "Works"]);
    return page;
  }

  it.each([["alice@northwind.test"], ["dana@harbor.test"]])(
    "takes a press on the first tab's left edge beside the sidebar (%s)",
    async (email) => {
      const page = await openFrame("/dashboard", email);
      await ctrlClick(page, "/dashboard/works");
      await page.keyboard.press("Control+2");
      await expect.poll(() => selectedLabel(page)).toBe("Works");
      const first = page.locator(`${TAB_STRIP} [role="tab"]`).first();
      const box = (await first.boundingBox())!;
      await page.mouse.click(box.x + 3, box.y + box.height / 2);
      await expect.poll(() => selectedLabel(page)).not.toBe("Works");
      expect(await pathOf(page)).toBe("/dashboard");
    },
  );

  it("opens the account menu from the sidebar's foot and signs out to /login", async () => {
    const page = await openFrame("/dashboard");
    const sidebar = page.getByRole("navigation", { name: "Sidebar" });
    await sidebar.getByRole("button", { name: "Account menu" }).click();
    await page
      .getByRole("menu", { name: "Account" })
      .getByRole("menuitem", { name: "Log out" })
      .click();
    await page.waitForSelector("[data-login]");
    expect(await pathOf(page)).toBe("/login");
    expect(await page.evaluate(() => localStorage.getItem("ovela_token"))).toBeNull();
  });

  it("opens the sidebar's New menu inside the window", async () => {
    const page = await openFrame("/dashboard");
    await page
      .getByRole("navigation", { name: "Sidebar" })
      .getByRole("button", { name: "New", exact: true })
      .click();
    const menu = (await page.getByRole("menu", { name: "New" }).boundingBox())!;
    expect(menu.x).toBeGreaterThanOrEqual(0);
    expect(menu.x + menu.width).toBeLessThanOrEqual(1280);
  });

  it("moves focus with the arrows, wrapping, and moves the tab itself with Alt, not wrapping", async () => {
    const page = await threeTabs();
    const focused = () => page.evaluate(() => document.activeElement?.textContent ?? "");
    await page.getByRole("tab", { name: "Home" }).focus();
    await page.keyboard.press("ArrowLeft");
    expect(await focused()).toBe("Works");
    await page.keyboard.press("ArrowRight");
    expect(await focused()).toBe("Home");
    await page.keyboard.press("End");
    await page.keyboard.press("Alt+ArrowRight");
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Logs", "Works"]);
    await page.keyboard.press("Alt+Home");
    await expect.poll(() => tabLabels(page)).toEqual(["Works", "Home", "Logs"]);
    expect(await focused()).toBe("Works");
  });

  it("reorders by dragging past the threshold; a shorter drag is a press", async () => {
    const page = await threeTabs();
    const box = async (label: string) =>
      (await page.getByRole("tab", { name: label }).boundingBox())!;
    const home = await box("Home");
    const logs = await box("Logs");
    const y = home.y + home.height / 2;

    // Less than 5 px: a press on Logs, which comes to the front.
    await page.mouse.move(logs.x + logs.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(logs.x + logs.width / 2 + 3, y);
    await page.mouse.up();
    await page.waitForFunction(() => location.pathname === "/dashboard/logs");
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Logs", "Works"]);

    // The first tab dragged far to the left stays first.
    await page.mouse.move(home.x + home.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(home.x - 300, y, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Logs", "Works"]);

    // Two steps to the right puts it last.
    const step = logs.x - home.x;
    await page.mouse.move(home.x + home.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(home.x + home.width / 2 + step * 2, y, { steps: 8 });
    await page.mouse.up();
    await expect.poll(() => tabLabels(page)).toEqual(["Logs", "Works", "Home"]);
  });

  it("asks before a middle click closes a busy tab", async () => {
    const page = await threeTabs();
    await page.evaluate(() => {
      const works = window.frame.getTabsState().tabs.find((t) => t.path === "/dashboard/works")!;
      window.frame.holdTabBusy(works.id);
    });
    const questions: string[] = [];
    page.once("dialog", (dialog) => {
      questions.push(dialog.message());
      void dialog.dismiss();
    });
    await page.getByRole("tab", { name: "Works" }).click({ button: "middle" });
    await expect.poll(() => questions).toHaveLength(1);
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Logs", "Works"]);

    await page.getByRole("tab", { name: "Logs" }).click({ button: "middle" });
    await expect.poll(() => tabLabels(page)).toEqual(["Home", "Works"]);
    expect(await pathOf(page)).toBe("/dashboard");
  });

  it("disables New tab at 12 tabs", async () => {
    const page = await openFrame("/dashboard");
    const newTab = page.getByRole("button", { name: "New tab" });
    for (let i = 0; i < 11; i++) await newTab.click();
    await expect.poll(() => tabLabels(page).then((l) => l.length)).toBe(12);
    expect(await newTab.isDisabled()).toBe(true);
    expect(await newTab.getAttribute("title")).toBe("Up to 12 tabs");
  });
});

describe("narrow layouts", () => {
  it("show no strip and take no tab shortcuts", async () => {
    await context.close();
    context = await site.browser.newContext({ viewport: { width: 800, height: 700 } });
    const page = await openFrame("/dashboard");
    await page.evaluate(() =>
      localStorage.setItem(
        `ovela_tabs:${localStorage.getItem("ovela_space")}:${localStorage.getItem("ovela_agent")}`,
        JSON.stringify({
          tabs: [
            { id: "ta", path: "/dashboard" },
            { id: "tb", path: "/dashboard/works" },
          ],
          activeId: "ta",
        }),
      ),
    );
    await page.reload();
    await page.waitForSelector(FRONT_PAGE);
    expect(await page.locator("[data-tab-strip]").count()).toBe(0);
    await page.keyboard.press("Control+2");
    await page.keyboard.press("Control+w");
    expect(await pathOf(page)).toBe("/dashboard");
    expect(await page.evaluate(() => window.frame.getTabsState().tabs.length)).toBe(2);
  });
});

describe("scroll on narrow layouts", () => {
  it("brings the home page back to where it was after a room and back", async () => {
    await context.close();
    context = await site.browser.newContext({ viewport: { width: 800, height: 700 } });
    const page = await openFrame("/dashboard");
    await page.evaluate(() => {
      const tall = document.createElement("div");
      tall.id = "tall";
      tall.style.height = "5000px";
      document.querySelector("[data-tab-pane]")!.append(tall);
    });
    await page.mouse.move(400, 400);
    await page.mouse.wheel(0, 900);
    await page.waitForFunction(() => window.scrollY >= 900);
    const offset = await page.evaluate(() => window.scrollY);

    await page.evaluate(() => {
      history.pushState({ idx: 1, key: "room", usr: null }, "", "/dashboard/rooms/general");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await expect.poll(() => frontScreen(page)).toBe("Room");
    // The room is short; the home page's content comes back a moment after it does.
    await page.evaluate(() => document.getElementById("tall")!.remove());
    await page.evaluate(() => {
      history.back();
      setTimeout(() => {
        const tall = document.createElement("div");
        tall.style.height = "5000px";
        document.querySelector("[data-tab-pane]")!.append(tall);
      }, 300);
    });
    await page.waitForFunction(() => location.pathname === "/dashboard");
    await page.waitForFunction((offset) => window.scrollY === offset, offset);
  });
});

describe("the create dialogs", () => {
  it("creates a channel with the ticked members and stays on the page", async () => {
    const page = await openFrame("/dashboard/works");
    const since = await site.control.mark();
    await page.getByRole("button", { name: "New" }).first().click();
    await page.getByRole("menuitem", { name: "Channel" }).click();
    const dialog = page.getByRole("dialog", { name: "New channel" });
    await dialog.getByLabel("Channel name").fill("launch-room");
    await dialog.getByLabel("Atlas").check();
    await expect.poll(() => dialog.getByText("1 agent selected").count()).toBe(1);
    await dialog.getByRole("button", { name: "Create channel" }).click();
    await expect.poll(() => dialog.count()).toBe(0);

    const created = await site.control.waitForRequests({
      method: "POST",
      path: "/v1/spaces/northwind/rooms",
      since,
    });
    expect(created[0]!.body).toEqual({ name: "launch-room", room_type: "group" });
    const invited = await site.control.waitForRequests({
      method: "POST",
      path: "/v1/spaces/northwind/rooms/*/invite/batch",
      since,
    });
    expect(invited[0]!.body).toEqual({ invites: [{ agent_id: "nw-atlas", role: "member" }] });
    expect(await pathOf(page)).toBe("/dashboard/works");
  });
});

describe("the command palette", () => {
  it("opens on Ctrl+K over the frame, and choosing a channel opens its room", async () => {
    const page = await openFrame("/dashboard/works");
    await page.keyboard.press("Control+k");
    const palette = page.getByRole("dialog", { name: "Search" });
    const input = palette.getByPlaceholder("Search channels, docs, skills, people...");
    await expect.poll(() => input.evaluate((el) => el === document.activeElement)).toBe(true);
    await input.pressSequentially("engin");
    const channel = palette.locator('[role="option"][data-kind="channel"]', {
      hasText: "engineering",
    });
    await channel.waitFor();
    await channel.click();
    await page.waitForFunction(() => location.pathname === "/dashboard/rooms/engineering");
    await expect.poll(() => palette.count()).toBe(0);
    await expect.poll(() => frontScreen(page)).toBe("Room");
  });

  it("opens from the sidebar's search button and closes on Escape", async () => {
    const page = await openFrame("/dashboard/works");
    await page.getByRole("button", { name: "Search", exact: true }).first().click();
    const palette = page.getByRole("dialog", { name: "Search" });
    await palette.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => palette.count()).toBe(0);
    expect(await pathOf(page)).toBe("/dashboard/works");
  });
});
