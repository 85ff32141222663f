// The WhatsApp numbers card in Chromium on a production build with the real
// style sheet, over the local service, as Harbor's owner: connecting a number
// (ids keep digits only, the verify token is shown once), an edit that only
// reorders the staff sends nothing, and removing reloads the list.

import { beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import type { BrowserRoad } from "./harness";
import { openManagedCards, useManagedCardsRoad } from "./managedCards/site";

const lane = useManagedCardsRoad();
let road: BrowserRoad;
let context: BrowserContext;
let consoleLines: string[] = [];

beforeEach(() => {
  road = lane.road();
  context = lane.context();
  consoleLines = [];
});

async function openAsDana(): Promise<Page> {
  const page = await openManagedCards(road, context, "dana@harbor.test");
  page.on("console", (message) => consoleLines.push(message.text()));
  await page.locator('[data-wa-account="wa-acct-1"]').waitFor();
  return page;
}

const waRequests = async (since: number) =>
  (await road.control.requests({ origin: "app", path: "/api/wa/accounts*", since })).filter(
    (r) => r.method !== "OPTIONS",
  );

describe("WhatsApp numbers", () => {
  it("shows the seeded number with its undelivered reply", async () => {
    const page = await openAsDana();
    const card = page.locator('[data-wa-account="wa-acct-1"]');
    const text = await card.textContent();
    expect(text).toContain("109876543210987");
    expect(text).toContain("Answered by Harbor Concierge · updated ");
    expect(text).toContain(
      "Last reply not delivered 2h ago: Message failed to send because more than 24 hours have passed",
    );
    expect(await card.getByText("Alice Martin").count()).toBe(1);
    expect(await card.getByText(`${road.service.origins.app}/wa/webhook/wa-acct-1`).count()).toBe(
      1,
    );
  });

  it("connects a number, shows the verify token once, skips a reordered-staff edit and removes it", async () => {
    const page = await openAsDana();
    await page.getByRole("button", { name: "Connect number" }).first().click();
    const dialog = page.getByRole("dialog", { name: "Connect WhatsApp number" });
    await dialog.waitFor();

    const phone = dialog.getByLabel("Phone number ID");
    await phone.pressSequentially("55a5b12x34 9");
    expect(await phone.inputValue()).toBe("55512349");
    const waba = dialog.getByLabel("WhatsApp Business Account ID");
    await waba.pressSequentially("ab77c88d99");
    expect(await waba.inputValue()).toBe("778899");
    const access = dialog.getByLabel("Access token");
    const secret = dialog.getByLabel("App secret");
    expect(await access.getAttribute("type")).toBe("password");
    expect(await secret.getAttribute("type")).toBe("password");
    await access.fill("EAAG-new-token");
    await secret.fill("new-app-secret");

    const verify = dialog.getByLabel("Verify token");
    const first = await verify.inputValue();
    expect(first).toMatch(/^[A-Za-z0-9]{24}$/);
    await dialog.getByRole("button", { name: "New" }).click();
    const token = await verify.inputValue();
    expect(token).toMatch(/^[A-Za-z0-9]{24}$/);
    expect(token).not.toBe(first);

    const cs = dialog.getByLabel("CS agent");
    const offered = await cs.locator("option").allTextContents();
    expect(offered).toEqual(["Pick the agent that answers", "Harbor Concierge"]);
    await dialog.getByRole("checkbox", { name: "Harbor Concierge" }).check();
    await cs.selectOption("hb-concierge");
    // Choosing the CS agent drops it from the staff.
    expect(await dialog.getByRole("checkbox", { name: "Harbor Concierge" }).count()).toBe(0);
    expect(await dialog.getByRole("checkbox", { name: "WhatsApp bridge" }).count()).toBe(0);
    await dialog.getByRole("checkbox", { name: "Alice Martin" }).check();
    await dialog.getByRole("checkbox", { name: "Dana Okafor" }).check();
    expect(await dialog.textContent()).toContain("· 2/20, join every new chat");

    const mark = await road.control.mark();
    await dialog.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("WhatsApp number connected").waitFor();
    const panel = page.getByRole("region", { name: "Set up in Meta" });
    await panel.waitFor();
    expect(await panel.textContent()).toContain(
      "55512349 is connected. Point Meta's webhook here to start getting messages.",
    );
    expect(await panel.textContent()).toContain(
      "Copy the verify token now: it is not shown again.",
    );
    expect(await panel.getByText(token).count()).toBe(1);
    const [created] = (await waRequests(mark)).filter((r) => r.method === "POST");
    expect(created?.body).toEqual({
      waba_phone_id: "55512349",
      access_token: "EAAG-new-token",
      app_secret: "new-app-secret",
      verify_token: token,
      cs_agent_id: "hb-concierge",
      staff_ids: ["hb-alice", "hb-dana"],
      waba_id: "778899",
    });
    await panel.getByRole("button", { name: "Done" }).click();
    await panel.waitFor({ state: "detached" });
    expect(await page.content()).not.toContain(token);
    const kept = await page.evaluate(() =>
      JSON.stringify([{ ...localStorage }, { ...sessionStorage }]),
    );
    for (const secret of [token, "EAAG-new-token", "new-app-secret"]) {
      expect(kept).not.toContain(secret);
      expect(consoleLines.join("\n")).not.toContain(secret);
    }

    const card = page.locator("[data-wa-account]").filter({ hasText: "55512349" });
    await card.waitFor();
    await card.getByRole("button", { name: "Edit" }).click();
    const edit = page.getByRole("dialog", { name: "Edit 55512349" });
    await edit.getByRole("checkbox", { name: "Alice Martin" }).uncheck();
    await edit.getByRole("checkbox", { name: "Alice Martin" }).check();
    const beforeSave = await road.control.mark();
    await edit.getByRole("button", { name: "Save" }).click();
    await edit.waitFor({ state: "detached" });
    expect((await waRequests(beforeSave)).filter((r) => r.method === "PATCH")).toEqual([]);

    await card.getByRole("button", { name: "Remove" }).click();
    const confirm = page.getByRole("dialog", { name: "Remove 55512349?" });
    expect(await confirm.textContent()).toContain(
      "Replies stop going out and customers' new messages stop reaching ovela.",
    );
    const beforeRemove = await road.control.mark();
    await confirm.getByRole("button", { name: "Remove" }).click();
    await page.getByText("WhatsApp number removed").waitFor();
    await card.waitFor({ state: "detached" });
    const after = (await waRequests(beforeRemove)).map((r) => r.method);
    expect(after.slice(0, 2)).toEqual(["DELETE", "GET"]);
  });
});
