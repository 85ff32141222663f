import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { PageConfig, Row } from "./page/main";
import { openSuite } from "./browser.mjs";

let suite: Awaited<ReturnType<typeof openSuite>>;
let page: Page;

beforeAll(async () => {
  suite = await openSuite(fileURLToPath(new URL("./page", import.meta.url)));
});
afterAll(async () => {
  await suite?.close();
});

/** Uneven heights from 30 to 200 px, the same on every run. */
function rowsOf(count: number, prefix = "r", from = 0): Row[] {
  return Array.from({ length: count }, (_, k) => {
    const i = from + k;
    return { id: `${prefix}${i}`, h: 30 + ((i * 7919) % 171) };
  });
}

async function mount(config: PageConfig): Promise<void> {
  page = await suite.newPage();
  await page.evaluate((c) => window.vlistTest.mount(c), config);
  await settle();
}

/** Waits until no command runs and nothing on screen moved for three frames. */
async function settle(): Promise<void> {
  await page.evaluate(
    () =>
      new Promise<void>((done) => {
        let last = "";
        let still = 0;
        const started = performance.now();
        const step = () => {
          const t = window.vlistTest;
          const now = JSON.stringify(t.probe());
          still = now === last && !t.list().scrollState ? still + 1 : 0;
          last = now;
          if (still >= 3 || performance.now() - started > 6000) done();
          else requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
}

const probe = () => page.evaluate(() => window.vlistTest.probe());

/** The first row whose top is inside the viewport. */
async function topRow(): Promise<{ id: string; top: number }> {
  const p = await probe();
  const row = p.rows.find((r) => r.top >= 0)!;
  return { id: row.id, top: row.top };
}

async function userScroll(top: number): Promise<void> {
  await page.evaluate((t) => {
    document.getElementById("scroller")!.scrollTop = t;
  }, top);
  await page.waitForTimeout(250); // the scrolling flag resets
  await settle();
}

describe("keeping the visible row in place", () => {
  test("rows above the viewport that grow after measurement", async () => {
    await mount({ rows: rowsOf(1000), estimate: 60, viewport: 500, overscan: 6 });
    await userScroll(20000);
    const before = await topRow();
    // rows wholly above the viewport (a row cut by its top edge is not above it)
    const above = (await probe()).rows.filter((r) => r.top + r.height <= 0).map((r) => r.id);
    expect(above.length).toBeGreaterThan(2);
    await page.evaluate((ids) => {
      for (const id of ids) {
        const row = window.vlistTest.rows().find((r) => r.id === id)!;
        window.vlistTest.setHeight(id, row.h + 45);
      }
    }, above);
    await settle();
    const after = (await probe()).rows.find((r) => r.id === before.id)!;
    expect(Math.abs(after.top - before.top)).toBeLessThanOrEqual(1);
  });

  test.each([20, 200])("%i older rows prepended", async (n) => {
    await mount({ rows: rowsOf(300, "r", 1000), estimate: 60, viewport: 500, anchorTo: "end" });
    await userScroll(15000);
    const before = await topRow();
    await page.evaluate(
      (older) => {
        window.vlistTest.setRows([...older, ...window.vlistTest.rows()]);
      },
      rowsOf(n, "r", 1000 - n),
    );
    await settle();
    const after = (await probe()).rows.find((r) => r.id === before.id);
    expect(after).toBeDefined();
    expect(Math.abs(after!.top - before.top)).toBeLessThanOrEqual(1);
  });
});

describe("sticking to the bottom", () => {
  const atBottom = async () => {
    const p = await probe();
    const last = p.rows[p.rows.length - 1]!;
    return {
      gap: p.max - p.scrollTop,
      lastBottom: last.top + last.height,
      height: p.height,
      id: last.id,
    };
  };

  test("appended rows and a last row that grows keep the view at the end", async () => {
    await mount({
      rows: rowsOf(100),
      estimate: 60,
      viewport: 500,
      anchorTo: "end",
      followOnAppend: true,
    });
    await page.evaluate(() => window.vlistTest.list().scrollToEnd());
    await settle();
    expect((await atBottom()).gap).toBeLessThanOrEqual(1);

    await page.evaluate(
      (more) => {
        window.vlistTest.setRows([...window.vlistTest.rows(), ...more]);
      },
      rowsOf(5, "r", 100),
    );
    await settle();
    let end = await atBottom();
    expect(end.id).toBe("r104");
    expect(end.gap).toBeLessThanOrEqual(1);
    expect(Math.abs(end.lastBottom - end.height)).toBeLessThanOrEqual(1);

    await page.evaluate(() => window.vlistTest.setHeight("r104", 260));
    await settle();
    end = await atBottom();
    expect(end.gap).toBeLessThanOrEqual(1);
    expect(Math.abs(end.lastBottom - end.height)).toBeLessThanOrEqual(1);
  });

  test("appending while the member reads higher up leaves the view alone", async () => {
    await mount({
      rows: rowsOf(100),
      estimate: 60,
      viewport: 500,
      anchorTo: "end",
      followOnAppend: "smooth",
    });
    await userScroll(3000);
    const before = await topRow();
    await page.evaluate(
      (more) => {
        window.vlistTest.setRows([...window.vlistTest.rows(), ...more]);
      },
      rowsOf(5, "r", 100),
    );
    await settle();
    const after = (await probe()).rows.find((r) => r.id === before.id)!;
    expect(Math.abs(after.top - before.top)).toBeLessThanOrEqual(1);
  });
});

describe("scroll commands", () => {
  test.each([
    { align: "start", behavior: "auto" },
    { align: "center", behavior: "smooth" },
    { align: "end", behavior: "instant" },
  ] as const)(
    "scrollToIndex far into estimated rows ($align, $behavior) lands on the row",
    async ({ align, behavior }) => {
      await mount({ rows: rowsOf(5000), estimate: 60, viewport: 500 });
      await page.evaluate(
        ([a, b]) => window.vlistTest.list().scrollToIndex(4000, { align: a, behavior: b }),
        [align, behavior] as const,
      );
      await settle();
      const p = await probe();
      const row = p.rows.find((r) => r.id === "r4000")!;
      const expected = {
        start: 0,
        center: (p.height - row.height) / 2,
        end: p.height - row.height,
      }[align];
      expect(Math.abs(row.top - expected)).toBeLessThanOrEqual(1);
    },
  );

  test("scrollToEnd reaches the true end of rows taller than their estimate", async () => {
    await mount({ rows: rowsOf(3000), estimate: 20, viewport: 500 });
    await page.evaluate(() => window.vlistTest.list().scrollToEnd({ behavior: "smooth" }));
    await settle();
    const p = await probe();
    const last = p.rows[p.rows.length - 1]!;
    expect(last.id).toBe("r2999");
    expect(p.max - p.scrollTop).toBeLessThanOrEqual(1);
    expect(Math.abs(last.top + last.height - p.height)).toBeLessThanOrEqual(1);
  });

  test("scrollBy moves the content by the amount, rows measured on the way included", async () => {
    await mount({ rows: rowsOf(1000), estimate: 60, viewport: 500 });
    await userScroll(5000);
    const before = (await probe()).rows.filter((r) => r.top >= 0 && r.top < 150);
    await page.evaluate(() => window.vlistTest.list().scrollBy(-333));
    await settle();
    const after = (await probe()).rows;
    expect(before.length).toBeGreaterThan(0);
    for (const row of before) {
      const now = after.find((r) => r.id === row.id)!;
      expect(Math.abs(now.top - (row.top + 333))).toBeLessThanOrEqual(1);
    }
  });
});

describe("direct DOM updates", () => {
  test("rows are placed edge to edge without React positioning them", async () => {
    await mount({ rows: rowsOf(2000), estimate: 60, viewport: 500, directDomUpdates: true });
    await userScroll(40000);
    const p = await probe();
    expect(p.rows.length).toBeGreaterThan(2);
    for (let i = 1; i < p.rows.length; i++) {
      const prev = p.rows[i - 1]!;
      expect(Math.abs(p.rows[i]!.top - (prev.top + prev.height))).toBeLessThanOrEqual(1);
    }
    expect(p.rows[0]!.top).toBeLessThanOrEqual(0);
    const last = p.rows[p.rows.length - 1]!;
    expect(last.top + last.height).toBeGreaterThanOrEqual(p.height);
  });
});
