import { describe, expect, it } from "vitest";
import { activeSectionOf, isNotificationRoute, phoneScrollKey } from "./dashboardRoutes";

describe("notification routes", () => {
  it.each<[unknown, boolean]>([
    ["/dashboard/rooms/r1", true],
    ["/dashboard/rooms/dm.a.b", true],
    ["/dashboard/rooms/r1?space=s1", true],
    ["/dashboard/rooms/...", true],
    ["/dashboard/rooms/..", false],
    ["/dashboard/rooms/.", false],
    ["/dashboard/rooms/", false],
    ["/dashboard/rooms/a/b", false],
    ["/dashboard/rooms/a b", false],
    ["/dashboard/rooms/r1#x", false],
    ["/dashboard/rooms/r1?space=", false],
    ["/dashboard/rooms/r1?space=s1&x=1", false],
    ["/dashboard/rooms/r1?space=s1/x", false],
    ["/dashboard/rooms/r1?other=1", false],
    ["/dashboard/rooms/r1?space=s1\n", false],
    ["/dashboard/logs", false],
    ["/dashboard", false],
    ["https://evil.test/dashboard/rooms/r1", false],
    [42, false],
    [null, false],
    [undefined, false],
  ])("%j gives %s", (value, expected) => {
    expect(isNotificationRoute(value)).toBe(expected);
  });
});

describe("the active section", () => {
  it.each([
    ["/dashboard", "", "overview"],
    ["/dashboard", "?tab=skills", "skills"],
    ["/dashboard", "?tab=people&agent=a", "people"],
    ["/dashboard", "?tab=work", "work"],
    ["/dashboard", "?tab=rooms", "rooms"],
    ["/dashboard", "?tab=recents", "overview"],
    ["/dashboard/agents", "", "agents"],
    ["/dashboard/usage", "", "usage"],
    ["/dashboard/connections", "", "connections"],
    ["/dashboard/connections/whatsapp", "", "connections"],
    ["/dashboard/logs", "", "logs"],
    ["/dashboard/inbox", "", "inbox"],
    ["/dashboard/works", "", "works"],
    ["/dashboard/documents", "", "documents"],
    ["/dashboard/documents/d1", "", "documents"],
    ["/dashboard/marketplace/t1/edit", "", "marketplace"],
    ["/dashboard/rooms/r1", "", "r1"],
    ["/dashboard/skills/s1", "", "s1"],
    ["/dashboard/skill-sets/set1", "", "set1"],
    ["/dashboard/menu", "", "overview"],
  ])("%s%s is %s", (pathname, search, expected) => {
    expect(activeSectionOf(pathname, search)).toBe(expected);
  });
});

describe("the narrow layouts' scroll key", () => {
  it.each([
    ["/dashboard", "", "/dashboard"],
    ["/dashboard", "?tab=rooms&filter=dms", "/dashboard?tab=rooms"],
    ["/dashboard/works", "?x=1", "/dashboard/works"],
  ])("%s%s is %s", (pathname, search, expected) => {
    expect(phoneScrollKey(pathname, search)).toBe(expected);
  });
});
