import { describe, expect, it } from "vitest";
import { detectBrand, shortUrl } from "./connectorBrands";

describe("detectBrand", () => {
  it.each([
    ["postgres://app@db.northwind.test:5432/app", "postgres"],
    ["postgresql://app@db/app", "postgres"],
    ["mysql://app@db:3306/shop", "mysql"],
    // The kind decides for a MariaDB string, not the address.
    ["mariadb://app@db:3306/shop", null],
    ["https://github.com/api", "github"],
    ["https://api.github.com", "github"],
    ["https://sentry.io/api/0", "sentry"],
    ["https://northwind.atlassian.net/rest/api/3", "jira"],
    ["https://api.linear.app", "linear"],
    ["https://api.notion.com/v1", "notion"],
    ["https://slack.com/api", "slack"],
    ["https://northwind.slack.com/api", "slack"],
    ["https://HOOKS.Slack.COM/x", "slack"],
    // Look-alikes that end in the brand's name without the dot.
    ["https://notslack.com/api", null],
    ["https://evilgithub.com", null],
    ["https://slack.com.evil.test/api", null],
    ["https://api.example.com/v1", null],
    ["not a url", null],
    ["", null],
    ["mailto:ops@northwind.test", null],
  ])("%j gives %j", (url, brand) => {
    expect(detectBrand(url)).toBe(brand);
  });
});

describe("shortUrl", () => {
  it.each([
    ["https://sentry.io/api/0", "sentry.io/api/0"],
    ["https://sentry.io/api/0/", "sentry.io/api/0"],
    ["https://slack.com/api//", "slack.com/api/"],
    ["https://api.linear.app", "api.linear.app"],
    ["https://api.linear.app/", "api.linear.app"],
    ["https://api.example.com:8443/v1?x=1", "api.example.com:8443/v1"],
    ["postgres://app@db.northwind.test:5432/app", "db.northwind.test:5432/app"],
    ["not a url", "not a url"],
    ["mailto:ops@northwind.test", "mailto:ops@northwind.test"],
  ])("%j reads %j", (url, short) => {
    expect(shortUrl(url)).toBe(short);
  });
});
