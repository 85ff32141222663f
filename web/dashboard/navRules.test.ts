import { describe, expect, it } from "vitest";
import type { RoomListEntry } from "../core/dashboardRules";
import {
  agentProfilePath,
  BUSINESS_EDITION,
  businessBadges,
  countLabel,
  currentNavItem,
  drawerOpenAction,
  editionConfig,
  filterPath,
  inboxCount,
  isSkillsFilter,
  noteCameFrom,
  pageDrawsOwnHeader,
  parseDashboardQuery,
  sumUnread,
  TEAMS_EDITION,
  type DashboardFilter,
} from "./navRules";

function room(id: string, fields: Partial<RoomListEntry> = {}): RoomListEntry {
  return {
    room_id: id,
    name: id,
    kind: null,
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    ...fields,
  };
}

describe("editionConfig", () => {
  it.each([
    ["business", BUSINESS_EDITION],
    ["teams", TEAMS_EDITION],
    [undefined, TEAMS_EDITION],
    ["Business", TEAMS_EDITION],
    ["", TEAMS_EDITION],
  ])("%s gives its edition", (product, expected) => {
    expect(editionConfig(product)).toBe(expected);
  });

  it("lists the business entries in order and keeps the teams sidebar full", () => {
    const ids = (list: readonly { id: string }[]) => list.map((item) => item.id);
    expect(ids(BUSINESS_EDITION.primary)).toEqual(["inbox", "cs-agent", "team", "settings"]);
    expect(ids(BUSINESS_EDITION.more)).toEqual(["works", "docs", "skills", "marketplace"]);
    expect(ids(BUSINESS_EDITION.phone)).toEqual(["inbox", "team", "settings"]);
    expect(BUSINESS_EDITION).toMatchObject({
      home: "customers",
      newMenuFull: false,
      whatsapp: true,
      sidebar: { works: false, agentsAndSkills: false, docs: false },
    });
    expect(TEAMS_EDITION).toMatchObject({
      home: "dashboard",
      primary: [],
      more: [],
      phone: [],
      newMenuFull: true,
      whatsapp: false,
      sidebar: { works: true, agentsAndSkills: true, docs: true },
    });
  });
});

describe("currentNavItem", () => {
  const business = [...BUSINESS_EDITION.primary, ...BUSINESS_EDITION.more];
  it.each([
    ["/dashboard", "", "inbox"],
    ["/dashboard", "?tab=rooms", "team"],
    ["/dashboard", "?tab=rooms&filter=dms", "team"],
    ["/dashboard", "?tab=skills", "skills"],
    ["/dashboard", "?tab=people", null],
    ["/dashboard/connections", "", "settings"],
    ["/dashboard/connections/whatsapp", "", "settings"],
    ["/dashboard/connectionsx", "", null],
    ["/dashboard/agents", "", "cs-agent"],
    ["/dashboard/customers", "", "inbox"],
    ["/dashboard/works", "?x=1", "works"],
    ["/dashboard/marketplace/t1/edit", "", "marketplace"],
    ["/dashboard/rooms/r1", "", null],
  ])("business %s%s is %s", (pathname, search, expected) => {
    expect(currentNavItem(BUSINESS_EDITION, business, pathname, search)).toBe(expected);
  });

  it("on the business home without an inbox item in the list gives none", () => {
    expect(currentNavItem(BUSINESS_EDITION, BUSINESS_EDITION.more, "/dashboard", "")).toBeNull();
  });

  it("the teams home is no item of any list", () => {
    expect(currentNavItem(TEAMS_EDITION, business, "/dashboard", "")).toBeNull();
    expect(currentNavItem(TEAMS_EDITION, business, "/dashboard", "?tab=rooms")).toBe("team");
  });
});

describe("dashboard query", () => {
  it.each([
    ["?tab=rooms&filter=dms&agent=a1", { tab: "rooms", filter: "dms", agent: "a1" }],
    ["?tab=agents", { tab: "people" }],
    ["?tab=bogus&filter=skills&agent=", {}],
    ["?filter=whatsapp", { filter: "whatsapp" }],
    ["", {}],
  ])("%s reads as %o", (search, expected) => {
    expect(parseDashboardQuery(search)).toEqual(expected);
  });

  it.each<[DashboardFilter, string]>([
    ["dms", "/dashboard?tab=rooms&filter=dms"],
    ["groups", "/dashboard?tab=rooms&filter=groups"],
    ["whatsapp", "/dashboard?tab=rooms&filter=whatsapp"],
    ["tasks", "/dashboard?tab=work&filter=tasks"],
    ["docs", "/dashboard?tab=work&filter=docs"],
  ])("filterPath of %s is %s", (filter, path) => {
    expect(filterPath(filter)).toBe(path);
  });

  it.each([
    ["?filter=skills", true],
    ["?tab=skills&filter=skill_sets", true],
    ["?tab=skills", false],
  ])("isSkillsFilter %s is %s", (search, expected) => {
    expect(isSkillsFilter(search)).toBe(expected);
  });

  it.each([
    [{ agent_id: "u 1", agent_type: "user" }, "/dashboard?tab=people&agent=u%201"],
    [{ agent_id: "bot/1", agent_type: "bot" }, "/dashboard/agents?agent=bot%2F1"],
  ])("a profile path encodes the id", (agent, path) => {
    expect(agentProfilePath(agent)).toBe(path);
  });
});

describe("counts", () => {
  const wa = { type: "group", channel: "whatsapp" };
  it.each([
    ["nothing", [], 0],
    ["unread and thread replies", [room("g1", { unread_count: 2, thread_unread_count: 3 })], 5],
    [
      "a muted room adds nothing",
      [room("g1", { unread_count: 2, muted: true }), room("dm.a.b", { unread_count: 1 })],
      1,
    ],
  ])("sumUnread: %s", (_name, rooms, total) => {
    expect(sumUnread(rooms)).toBe(total);
  });

  it("business badges split WhatsApp customers from the team's talk", () => {
    const rooms = [
      room("c1", { kind: wa, unread_count: 4 }),
      room("c2", { kind: wa, unread_count: 5, muted: true }),
      room("g1", { kind: { type: "group" }, unread_count: 2, thread_unread_count: 1 }),
      room("dm.me.b", { unread_count: 1 }),
      room("t1", { kind: { type: "task" }, unread_count: 7 }),
      room("g2", { unread_count: 3, muted: true }),
    ];
    expect(businessBadges(rooms)).toEqual({ inbox: 4, team: 4 });
  });

  it("the Inbox count adds unmuted thread replies, reviews asked of me and unread doc talk", () => {
    const doc = (fields: Record<string, unknown>) => ({ type: "doc", ...fields });
    const rooms = [
      room("g1", { thread_unread_count: 2 }),
      room("g2", { thread_unread_count: 5, muted: true }),
      room("d1", { kind: doc({ status: "in_review", reviewers: ["me"] }), unread_count: 3 }),
      room("d2", { kind: doc({ status: "in_review", reviewers: ["other"] }), unread_count: 1 }),
      room("d3", { kind: doc({ status: "draft" }), unread_count: 2, muted: true }),
      room("d4", { kind: doc({ status: "approved", reviewers: ["me"] }) }),
    ];
    // 2 thread replies + d1 awaiting my review + d2 unread discussion
    expect(inboxCount(rooms, "me")).toBe(4);
    // without an id nothing awaits me, so d1 counts as an unread discussion
    expect(inboxCount(rooms, null)).toBe(4);
    expect(inboxCount([room("d1", { kind: doc({}), unread_count: 0 })], "me")).toBe(0);
  });

  it.each([
    [9, 9, "9"],
    [10, 9, "9+"],
    [99, 99, "99"],
    [100, 99, "99+"],
  ])("countLabel %d with cap %d is %s", (count, cap, shown) => {
    expect(countLabel(count, cap)).toBe(shown);
  });
});

describe("frame paths", () => {
  it.each([
    ["/dashboard/menu", true],
    ["/dashboard/rooms/r1", true],
    ["/dashboard/documents", true],
    ["/dashboard/documents/d1", true],
    ["/dashboard/skills/s1", true],
    ["/dashboard/skill-sets/s1", true],
    ["/dashboard/connections/mcp", true],
    ["/dashboard/usage", true],
    ["/dashboard/logs/x", true],
    ["/dashboard", false],
    ["/dashboard/works", false],
    ["/dashboard/agents", false],
    ["/dashboard/logsx", false],
  ])("%s draws its own header: %s", (pathname, expected) => {
    expect(pageDrawsOwnHeader(pathname)).toBe(expected);
  });

  it.each([
    [false, "/dashboard/menu", true, "drawer"],
    [true, "/dashboard/menu", true, "back"],
    [true, "/dashboard/menu", false, "menu"],
    [true, "/dashboard", true, "menu"],
    [true, undefined, true, "menu"],
  ] as const)("phone %s, came from %s, can go back %s: %s", (phone, from, back, action) => {
    expect(drawerOpenAction(phone, from, back)).toBe(action);
  });

  it("remembers where each entry came from across pushes and replaces", () => {
    const map = new Map<string, string>();
    noteCameFrom(map, null, "k1", "POP");
    noteCameFrom(map, { key: "k1", pathname: "/dashboard/menu" }, "k2", "PUSH");
    expect(map.get("k2")).toBe("/dashboard/menu");
    noteCameFrom(map, { key: "k2", pathname: "/dashboard/works" }, "k3", "REPLACE");
    expect(map.get("k3")).toBe("/dashboard/menu");
    noteCameFrom(map, { key: "k1", pathname: "/dashboard" }, "k4", "REPLACE");
    expect(map.has("k4")).toBe(false);
  });
});
