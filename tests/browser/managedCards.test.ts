// The managed-agent settings cards in Chromium on a production build with the
// real style sheet, over useManaged and the local service: an owner adds a
// database connector and removes it, the Allowlist question, and a member's
// read-only view.

import { beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import type { BrowserRoad } from "./harness";
import { openManagedCards, useManagedCardsRoad } from "./managedCards/site";

const lane = useManagedCardsRoad();
let road: BrowserRoad;
let context: BrowserContext;

beforeEach(() => {
  road = lane.road();
  context = lane.context();
});

/** The cards page signed in as `email`, once both cards have loaded. */
async function openCards(email = "alice@northwind.test"): Promise<Page> {
  const page = await openManagedCards(road, context, email);
  await page.getByText("Let managed agents reach the public internet").waitFor();
  return page;
}

const writes = async (path: string, since: number) =>
  (await road.control.requests({ origin: "app", path, since })).filter(
    (r) => r.method !== "GET" && r.method !== "OPTIONS",
  );

describe("the connectors card", () => {
  it("adds a PostgreSQL connector once the password leaves the string, and removes it", async () => {
    const page = await openCards();
    await page.getByRole("button", { name: "Add connector" }).click();
    await page
      .getByRole("group", { name: "Service" })
      .getByRole("button", { name: "PostgreSQL" })
      .click();
    await page
      .getByLabel("Connection string")
      .fill("postgres://app:hunter2@db.northwind.test:5432/app");
    await page.getByLabel("Database password").fill("s3cret-pw");
    expect(await page.getByLabel("Database password").getAttribute("type")).toBe("password");
    const mark = await road.control.mark();
    await page.getByRole("button", { name: "Add connector" }).click();
    await expect
      .poll(() => page.getByRole("alert").textContent())
      .toBe("Put the password in the field below, not in the URL");
    expect(await writes("/api/managed/connectors/*", mark)).toEqual([]);

    await page.getByLabel("Connection string").fill("postgres://app@db.northwind.test:5432/app");
    await page.getByRole("button", { name: "Add connector" }).click();
    const row = page.locator('[data-connector="postgres"]');
    await row.waitFor();
    expect(await row.textContent()).toContain("PostgreSQL · db.northwind.test:5432/app");
    expect(await row.locator("[data-brand]").getAttribute("data-brand")).toBe("postgres");
    expect(await page.getByText("Postgres connected").count()).toBe(1);
    expect((await road.control.connectorBodies("northwind")).postgres).toEqual({
      upstream_url: "postgres://app@db.northwind.test:5432/app",
      read_only: true,
      secret: "s3cret-pw",
      auth_header: "",
      auth_prefix: "",
      kind: "postgres",
    });

    await page.getByRole("button", { name: "Remove postgres" }).click();
    await page
      .getByText("Remove postgres? Agents lose access right away, even mid-task.")
      .waitFor();
    await page.getByRole("button", { name: "Keep" }).click();
    expect(await row.count()).toBe(1);
    await page.getByRole("button", { name: "Remove postgres" }).click();
    await row.getByRole("button", { name: "Remove", exact: true }).click();
    await row.waitFor({ state: "detached" });
    const removed = await writes("/api/managed/connectors/postgres", mark);
    expect(removed.map((r) => r.method)).toEqual(["PUT", "DELETE"]);
  });
});

describe("the internet access card", () => {
  it("asks before switching to an empty allowlist, and Cancel keeps Open", async () => {
    const page = await openCards();
    const mark = await road.control.mark();
    await page.getByRole("radio", { name: "Allowlist" }).click();
    const dialog = page.getByRole("dialog", { name: "Switch to Allowlist?" });
    await dialog.waitFor();
    expect(await dialog.textContent()).toContain(
      "Nothing allowed yet. Agents can't reach any site until a domain is added.",
    );
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await page.getByRole("radio", { name: "Open" }).isChecked()).toBe(true);
    expect(await page.getByText("Blocked domains").count()).toBe(1);
    expect(await writes("/api/managed/egress*", mark)).toEqual([]);

    await page.getByRole("radio", { name: "Allowlist" }).click();
    await dialog.getByRole("button", { name: "Switch" }).click();
    await page.getByText("Allowed domains").waitFor();
    const [put] = await writes("/api/managed/egress", mark);
    expect(put?.body).toEqual({ mode: "allowlist" });
  });
});

describe("a member", () => {
  it("sees both cards without controls", async () => {
    const page = await openCards("chen@northwind.test");
    await page.locator('[data-connector="sentry"]').waitFor();
    await page.getByText("pastebin.com").waitFor();
    expect(await page.getByRole("button").count()).toBe(0);
    expect(await page.getByRole("switch").count()).toBe(0);
    expect(await page.getByRole("textbox").count()).toBe(0);
    expect(await page.getByRole("radio", { name: "Open" }).isDisabled()).toBe(true);
  });
});
