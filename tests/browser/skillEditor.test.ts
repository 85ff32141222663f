// The skill editor, the skill-set editor and the Skills tab in the real web
// build, in Chromium against the local service: the prompt typed into the
// code editor and saved with Ctrl+S, the editor's files all from the page's
// own origin, version changes that ask before dropping edits, a pinned save,
// and the set editor's saving rules and keyboard reordering.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import type { ServiceControl, SignIn } from "../service/controlClient";
import { buildWeb, startBrowserRoad, type BrowserRoad } from "./harness";

let road: BrowserRoad;
let control: ServiceControl;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  road = await startBrowserRoad(buildWeb);
  control = road.control;
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await control.reset();
});

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});

async function signedIn(email = "alice@northwind.test"): Promise<{ page: Page; member: SignIn }> {
  const member = await control.signIn(email);
  const stored = {
    ovela_token: member.token,
    ovela_refresh: member.refreshToken,
    ovela_agent: member.agentId,
    ovela_session: member.sessionToken,
    ovela_space: member.space,
    // The home page's first-visit tour would cover the page.
    ovela_tour_done: "1",
  };
  const context = await road.browser.newContext({
    viewport: { width: 1400, height: 900 },
    storageState: {
      cookies: [],
      origins: [
        {
          origin: road.site.origin,
          localStorage: Object.entries(stored).map(([name, value]) => ({ name, value })),
        },
      ],
    },
  });
  await context.addCookies([
    { name: "ovela_session", value: member.sessionToken, url: road.service.origins.app },
  ]);
  contexts.push(context);
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  return { page, member };
}

/** Opens a path inside the app (a full load, then the in-app route). */
async function open(page: Page, path: string): Promise<void> {
  await page.goto(`${road.site.origin}${path}`);
}

const pane = (page: Page) => page.locator("[data-tab-pane]:not([inert])");
const saveState = (page: Page) => pane(page).locator("[data-save-state]");

const characters = async (page: Page): Promise<number> => {
  const text =
    (await pane(page)
      .getByText(/^Markdown · /)
      .textContent()) ?? "";
  return Number(text.replace(/\D/g, ""));
};

/** Types at the end of the prompt and waits until the page holds every character. */
async function typeInEditor(page: Page, text: string): Promise<void> {
  const editor = pane(page).locator(".monaco-editor").first();
  await editor.waitFor();
  const before = await characters(page);
  await editor.locator(".view-lines").click();
  await page.waitForFunction(() => document.activeElement?.closest(".monaco-editor") != null);
  await page.keyboard.press("Control+End");
  await page.keyboard.type(text, { delay: 15 });
  await expect.poll(() => characters(page)).toBe(before + text.length);
}

describe("the skill editor", () => {
  it("runs the code editor from the page's own files, and Ctrl+S in it saves a version", async () => {
    const { page } = await signedIn();
    const requests: string[] = [];
    const workers: string[] = [];
    const warnings: string[] = [];
    page.on("request", (r) => requests.push(r.url()));
    page.on("worker", (w) => workers.push(w.url()));
    page.on("console", (m) => warnings.push(m.text()));

    await open(page, "/dashboard");
    await page.waitForSelector('[data-tab-pane]:not([inert]) [data-page="Home"]');
    expect(requests.filter((u) => /PromptCodeEditor|editor\.worker/.test(u))).toEqual([]);

    await page.getByRole("link", { name: "Skills", exact: true }).first().click();
    await pane(page).getByRole("heading", { name: "Skills & mandates" }).waitFor();
    await pane(page)
      .getByRole("region", { name: "Skills" })
      .getByRole("link", { name: /^code-review/ })
      .click();
    const line = pane(page).locator("[data-version-line]");
    await line.waitFor();
    const before = await line.textContent();
    expect(await saveState(page).textContent()).toBe("Saved");

    await typeInEditor(page, "\nAlways say thanks.");
    await expect.poll(() => saveState(page).textContent()).toBe("Unsaved changes");
    await page.keyboard.press("Control+s");
    await expect.poll(() => saveState(page).textContent()).toBe("Saved");
    await expect.poll(() => line.textContent()).not.toBe(before);
    const posts = await control.requests({
      method: "POST",
      path: "/v1/spaces/northwind/rooms/skill-code-review/messages",
    });
    expect(posts).toHaveLength(1);
    expect(JSON.stringify(posts[0]!.body)).toContain("Always say thanks.");

    const own = [road.site.origin, ...Object.values(road.service.origins)];
    const foreign = requests.filter(
      (u) => !u.startsWith("data:") && !own.some((origin) => u.startsWith(origin)),
    );
    expect(foreign).toEqual([]);
    expect(requests.some((u) => /PromptCodeEditor/.test(u))).toBe(true);
    expect(workers.length).toBeGreaterThan(0);
    for (const url of workers) expect(url.startsWith(`${road.site.origin}/assets/`)).toBe(true);
    expect(warnings.filter((t) => /Falling back/i.test(t))).toEqual([]);
  });

  it("asks before a version change drops the edits, and Cancel keeps them", async () => {
    const { page } = await signedIn();
    await open(page, "/dashboard/skills/skill-code-review");
    await typeInEditor(page, "\nUnsaved line");
    await expect.poll(() => saveState(page).textContent()).toBe("Unsaved changes");
    const count = pane(page).getByText(/^Markdown · /);
    const typed = await count.textContent();
    await pane(page).locator("[data-version-figure]").click();
    const history = page.getByRole("complementary", { name: "Version History" });
    await history.getByRole("button", { name: "Set as active" }).first().click();
    const ask = page.getByRole("dialog", { name: "Discard your unsaved prompt edits?" });
    await ask.getByText("The version you chose replaces the text you are editing.").waitFor();
    await ask.getByRole("button", { name: "Cancel" }).click();
    await ask.waitFor({ state: "detached" });
    expect(await saveState(page).textContent()).toBe("Unsaved changes");
    expect(await count.textContent()).toBe(typed);
    expect(await control.requests({ method: "PUT", path: "*/active-version" })).toEqual([]);
  });

  it("a save while a version is pinned says so and stays saved", async () => {
    const { page } = await signedIn("bruno@northwind.test");
    await open(page, "/dashboard/skills/skill-release-notes");
    await typeInEditor(page, "\nA newer draft");
    await pane(page).getByRole("button", { name: "Save" }).click();
    await pane(page)
      .getByText(
        "Saved as a new version. Agents keep the pinned version until you reset to the latest one.",
      )
      .waitFor();
    expect(await saveState(page).textContent()).toBe("Saved");
  });
});

async function asOwner(
  path: string,
  method = "GET",
  body?: unknown,
  email = "alice@northwind.test",
): Promise<unknown> {
  const who = await control.signIn(email);
  const res = await fetch(`${road.service.origins.engine}/v1/spaces/northwind${path}`, {
    method,
    headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status}`);
  return res.status === 204 ? undefined : res.json();
}

describe("the skill-set editor", () => {
  it("saves a typed handle normalised", async () => {
    // The seeded set's handle is "reviewer"; a new one shows the change.
    const { page } = await signedIn();
    await open(page, "/dashboard/skill-sets/set-reviewer");
    const handle = pane(page).getByRole("textbox", { name: "Handle" });
    await handle.fill("@Reviewers");
    await pane(page).getByText("Mention @reviewers in a room").waitFor();
    await pane(page).getByRole("button", { name: "Save" }).click();
    await expect.poll(() => saveState(page).textContent()).toBe("Saved");
    const [patch] = await control.requests({ method: "PATCH", path: "*/skill-sets/set-reviewer" });
    expect(patch?.body).toMatchObject({ handle: "reviewers" });
  });

  it("reports another member's save as a conflict with Reload, and writes nothing", async () => {
    const { page } = await signedIn();
    await open(page, "/dashboard/skill-sets/set-reviewer");
    await pane(page).getByRole("textbox", { name: "Name" }).fill("Code reviewer 2");
    const set = (await asOwner("/skill-sets/set-reviewer")) as Record<string, unknown>;
    await asOwner("/skill-sets/set-reviewer", "PATCH", { ...set, description: "changed" });
    const since = await control.mark();
    await pane(page).getByRole("button", { name: "Save" }).click();
    await pane(page)
      .getByText(/This set changed since you opened it \(revision 1 → 2\)/)
      .waitFor();
    await pane(page).getByRole("button", { name: "Reload" }).waitFor();
    expect(await control.requests({ method: "PATCH", since })).toEqual([]);
  });

  it("moves a skill with the arrow keys on its grip and keeps the focus on it", async () => {
    const { page } = await signedIn();
    await open(page, "/dashboard/skill-sets/set-reviewer");
    const grip = pane(page).getByRole("button", { name: /^Move code-review, position 1 of/ });
    await grip.focus();
    await page.keyboard.press("ArrowDown");
    const moved = pane(page).getByRole("button", { name: /^Move code-review, position 2 of/ });
    await moved.waitFor();
    expect(await moved.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await saveState(page).textContent()).toBe("1 unsaved change");
  });

  it("shows a member neither New skill set nor Attach", async () => {
    const { page } = await signedIn("chen@northwind.test");
    await open(page, "/dashboard?tab=skills");
    await pane(page).getByRole("heading", { name: "Skills & mandates" }).waitFor();
    await pane(page).getByRole("button", { name: "New skill" }).waitFor();
    expect(await pane(page).getByRole("button", { name: "New skill set" }).count()).toBe(0);
    expect(await pane(page).getByRole("link", { name: "Attach" }).count()).toBe(0);
    await open(page, "/dashboard/skill-sets/set-reviewer");
    await pane(page).getByText("Code reviewer").first().waitFor();
    expect(await pane(page).getByRole("button", { name: "Save" }).count()).toBe(0);
    expect(await pane(page).getByRole("button", { name: "Attach to an agent" }).count()).toBe(0);
  });

  it("blocks a published set that lists a draft skill until the skill goes", async () => {
    const { page } = await signedIn();
    await open(page, "/dashboard/skill-sets/set-support-playbook");
    await pane(page)
      .getByRole("radio", { name: /^Published/ })
      .click();
    const problems = pane(page).locator("[data-problems]");
    await problems
      .getByText(/"incident-triage" is draft; a published set needs published skills/)
      .waitFor();
    expect(await pane(page).getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await pane(page).getByRole("button", { name: "Remove incident-triage" }).click();
    await problems.waitFor({ state: "detached" });
    expect(await pane(page).getByRole("button", { name: "Save" }).isDisabled()).toBe(false);
  });

  it("keeps a deleted skill in the set and saves it with the set", async () => {
    await asOwner("/rooms/skill-release-notes", "DELETE", undefined, "bruno@northwind.test");
    const { page } = await signedIn();
    await open(page, "/dashboard/skill-sets/set-reviewer");
    await pane(page).getByText("This skill was deleted").waitFor();
    await pane(page).getByRole("textbox", { name: "Name" }).fill("Reviewer, renamed");
    await pane(page).getByRole("button", { name: "Save" }).click();
    await expect.poll(() => saveState(page).textContent()).toBe("Saved");
    const [patch] = await control.requests({ method: "PATCH", path: "*/skill-sets/set-reviewer" });
    const ids = (patch?.body as { skills: { room_id: string }[] }).skills.map((r) => r.room_id);
    expect(ids).toContain("skill-release-notes");
  });

  it("reloads on an attached agent's mandate change only while the copy is clean", async () => {
    const { page } = await signedIn();
    await open(page, "/dashboard/skill-sets/set-reviewer");
    await saveState(page).waitFor();
    await control.waitForStreams(1);
    const gets = () => control.requests({ method: "GET", path: "*/skill-sets/set-reviewer" });
    const first = (await gets()).length;
    await control.pushEvent("mandate_update", { agent_id: "nw-atlas", revision: 2, hash: "h2" });
    await expect.poll(async () => (await gets()).length).toBe(first + 1);
    await pane(page).getByRole("textbox", { name: "Name" }).fill("Edited");
    await control.pushEvent("mandate_update", { agent_id: "nw-atlas", revision: 3, hash: "h3" });
    await page.waitForTimeout(300);
    expect((await gets()).length).toBe(first + 1);
    expect(await pane(page).getByRole("textbox", { name: "Name" }).inputValue()).toBe("Edited");
  });

  it("shows a history that starts at revision 5 as a skill count", async () => {
    const skills = [{ room_id: "skill-code-review", pin: null, required: true }];
    await control.script({
      method: "GET",
      path: "/v1/spaces/northwind/skill-sets/set-reviewer/revisions",
      times: 10,
      status: 200,
      body: {
        revisions: [
          { revision: 5, skills },
          {
            revision: 6,
            skills: [...skills, { room_id: "skill-release-notes", pin: null, required: true }],
          },
        ],
      },
    });
    const { page } = await signedIn();
    await open(page, "/dashboard/skill-sets/set-reviewer");
    const summaries = pane(page).locator("[data-revision-summary]");
    await expect
      .poll(() => summaries.allTextContents())
      .toEqual(["Added \u201crelease-notes\u201d", "1 skill"]);
  });

  it("refuses a 33rd skill until one is removed", async () => {
    const ids: string[] = [];
    for (let i = 0; i < 33; i++) {
      const room = (await asOwner("/rooms", "POST", {
        name: `bulk-${i}`,
        room_type: "skill",
        skill: { status: "draft" },
      })) as { id: string };
      await asOwner(`/rooms/${room.id}`, "PATCH", { skill_status: "published" });
      ids.push(room.id);
    }
    const set = (await asOwner("/skill-sets", "POST", {
      name: "Full",
      status: "draft",
      skills: ids.slice(0, 32).map((room_id) => ({ room_id, pin: null, required: true })),
    })) as { id: string };
    const { page } = await signedIn();
    await open(page, `/dashboard/skill-sets/${set.id}`);
    await pane(page).getByRole("button", { name: "Add skill" }).click();
    await pane(page).getByRole("combobox", { name: "Skill to add" }).selectOption(ids[32]!);
    await pane(page).getByRole("button", { name: "Add", exact: true }).click();
    await pane(page).getByText("A set holds at most 32 skills").waitFor();
    expect(await pane(page).getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await pane(page).getByRole("button", { name: "Remove bulk-0" }).click();
    await pane(page).getByText("A set holds at most 32 skills").waitFor({ state: "detached" });
    expect(await pane(page).getByRole("button", { name: "Save" }).isDisabled()).toBe(false);
  });
});
