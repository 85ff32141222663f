import { describe, expect, it } from "vitest";
import { allowedDomainProblem, blockedDomainProblem, isDomainListFull } from "./egressRules";

describe("blockedDomainProblem", () => {
  it.each([
    [["pastebin.com"], "pastebin.com", "pastebin.com is already blocked"],
    [["pastebin.com"], "paste.pastebin.com", null],
    [[], "pastebin.com", null],
  ])("in %j, %j: %j", (list, domain, problem) => {
    expect(blockedDomainProblem(list, domain)).toBe(problem);
  });
});

describe("allowedDomainProblem", () => {
  const approved = [{ domain: "pypi.org", reason: "packages" }, { domain: "github.com" }];
  it.each([
    ["pypi.org", "pypi.org is already allowed"],
    ["files.pypi.org", "files.pypi.org is already allowed through pypi.org"],
    ["a.b.github.com", "a.b.github.com is already allowed through github.com"],
    // A look-alike is no sub-domain.
    ["notpypi.org", null],
    ["org", null],
    ["npmjs.com", null],
  ])("%j: %j", (domain, problem) => {
    expect(allowedDomainProblem(approved, domain)).toBe(problem);
  });
});

describe("isDomainListFull", () => {
  it.each([
    [0, false],
    [199, false],
    [200, true],
    [201, true],
  ])("with %i domains: %s", (count, full) => {
    expect(isDomainListFull(count)).toBe(full);
  });
});
