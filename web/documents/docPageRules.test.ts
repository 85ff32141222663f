import { describe, expect, it } from "vitest";
import type { DocIndexEntry } from "./documentsApi";
import {
  backlinkSummary,
  breadcrumbHasGap,
  changedSinceApproval,
  docRights,
  docStatusLine,
  liveVersionAction,
  saveRefusal,
  SAVE_EMPTY,
  SAVE_FAILED_UPLOAD,
  SAVE_WAIT_UPLOADS,
} from "./docPageRules";

describe("docRights", () => {
  it.each([
    ["owner", "member", false, { role: "owner", canEdit: true, canManage: true, canDelete: true }],
    ["admin", "member", false, { role: "admin", canEdit: true, canManage: true, canDelete: false }],
    [
      "member",
      "member",
      false,
      { role: "member", canEdit: true, canManage: false, canDelete: false },
    ],
    [
      "readonly",
      "member",
      false,
      { role: "readonly", canEdit: false, canManage: false, canDelete: false },
    ],
    [null, "member", false, { role: null, canEdit: false, canManage: false, canDelete: false }],
    // An organisation admin who is a plain member of the room counts as its owner.
    ["member", "admin", false, { role: "owner", canEdit: true, canManage: true, canDelete: true }],
    [null, "owner", false, { role: null, canEdit: false, canManage: false, canDelete: false }],
    // A failed room read grants nothing.
    ["owner", "owner", true, { role: null, canEdit: false, canManage: false, canDelete: false }],
  ])("room role %s, org role %s, read failed %s", (roomRole, orgRole, readFailed, expected) => {
    expect(docRights({ roomRole, orgRole, doc: "doc-1", readFailed })).toEqual(expected);
  });
});

describe("liveVersionAction", () => {
  const base = { index: 7, base: 5, myRunningSave: false, dirty: false, viewing: false };
  it.each([
    ["the base itself", { index: 5 }, "ignore"],
    ["older than the base", { index: 3 }, "ignore"],
    ["my running save's echo", { myRunningSave: true }, "ignore"],
    ["newer while clean", {}, "reload"],
    ["newer while dirty", { dirty: true }, "notice"],
    ["newer while viewing a version", { viewing: true }, "notice"],
    ["any while no base is held and clean", { base: null, index: 1 }, "reload"],
  ])("%s", (_name, change, expected) => {
    expect(liveVersionAction({ ...base, ...change })).toBe(expected);
  });
});

describe("saveRefusal", () => {
  it.each([
    ["idle", "# Text", null],
    ["idle", "  \n ", SAVE_EMPTY],
    ["uploading", "# Text", SAVE_WAIT_UPLOADS],
    ["failed", "# Text", SAVE_FAILED_UPLOAD],
    ["uploading", "", SAVE_WAIT_UPLOADS],
  ] as const)("uploads %s, markdown %j", (uploads, markdown, expected) => {
    expect(saveRefusal(uploads, markdown)).toBe(expected);
  });
});

describe("docStatusLine", () => {
  const idle = {
    saving: false,
    viewingNumber: null,
    dirty: false,
    hasVersion: true,
    changedSinceApproval: false,
  };
  it.each([
    [{}, ""],
    [{ saving: true, dirty: true }, "Saving…"],
    [{ viewingNumber: 3, dirty: true }, "Viewing v3"],
    [{ dirty: true }, "Unsaved changes"],
    [{ hasVersion: false }, "Not saved yet"],
    [{ changedSinceApproval: true }, "Changed since approval"],
    [{ changedSinceApproval: true, dirty: true }, "Changed since approval • Unsaved changes"],
  ])("%j", (change, expected) => {
    expect(docStatusLine({ ...idle, ...change })).toBe(expected);
  });

  it.each([
    [{ status: "approved", current_version: 9, approved_version: 7 }, true],
    [{ status: "approved", current_version: 9, approved_version: 9 }, false],
    [{ status: "approved" }, false],
    [{ status: "in_review", current_version: 9, approved_version: 7 }, false],
  ] as const)("changed since approval: %j", (kind, expected) => {
    expect(changedSinceApproval({ reviewers: [], ...kind })).toBe(expected);
  });
});

describe("backlinkSummary", () => {
  const link = (kind: "conversation" | "task" | "doc") => ({
    source: { kind, id: "r", name: "r" },
    by: "a",
    at_ms: 0,
  });
  it.each([
    [[], ""],
    [[link("task")], "1 task"],
    [[link("doc"), link("conversation"), link("conversation")], "2 conversations, 1 doc"],
    [[link("task"), link("task"), link("doc"), link("doc")], "2 tasks, 2 docs"],
  ])("%#", (links, expected) => {
    expect(backlinkSummary(links)).toBe(expected);
  });
});

describe("breadcrumbHasGap", () => {
  const entry = (id: string, parent?: string): DocIndexEntry => ({
    id,
    title: id,
    position: 0,
    status: "draft",
    owner: "",
    version_count: 0,
    updated_at_ms: 0,
    ...(parent ? { parent_id: parent } : {}),
  });
  it.each([
    ["a top-level doc", entry("d"), [], false],
    ["a page whose parent is hidden", entry("d", "hidden"), [], true],
    ["visible ancestors reaching the top", entry("d", "b"), [entry("b")], false],
    ["visible ancestors under a hidden one", entry("d", "b"), [entry("b", "hidden")], true],
  ])("%s", (_name, doc, ancestors, expected) => {
    const known = new Set([doc.id, ...ancestors.map((a) => a.id)]);
    expect(breadcrumbHasGap(doc, ancestors, known)).toBe(expected);
  });
});
