import { describe, expect, it } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { ApiError } from "../core/apiError";
import {
  DocConflictError,
  getDoc,
  getDocVersion,
  InvalidUploadRefError,
  listDocVersions,
  saveDocContent,
  TOO_MANY_IMAGES_TEXT,
  updateDocRoom,
} from "./docContentApi";
import { changedSinceApproval } from "./docPageRules";

const control = useLocalService();
const DOC = "doc-onboarding";
const ref = (n: number) => `ovela-upload://up_${n.toString(16).padStart(32, "0")}`;

describe("saving against a base version", () => {
  it("refuses the second of two saves on v5 with the newer version, and takes it on that base", async () => {
    await signedInEngine(control, "alice@northwind.test");
    const read = await getDoc("northwind", DOC);
    expect(read.version?.number).toBe(5);
    const v5 = read.version!.index;

    await signedInEngine(control, "bruno@northwind.test");
    const theirs = await saveDocContent("northwind", DOC, "# Onboarding\n\nBruno's.", v5);
    expect(theirs.version.number).toBe(6);

    await signedInEngine(control, "alice@northwind.test");
    const refused = await saveDocContent("northwind", DOC, "# Mine", v5).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(DocConflictError);
    expect((refused as DocConflictError).currentVersion).toBe(theirs.version.index);

    const mine = await saveDocContent("northwind", DOC, "# Mine", theirs.version.index);
    expect(mine.version.number).toBe(7);
    expect(mine.room.name).toBe("Onboarding");
    const now = await getDoc("northwind", DOC);
    expect(now).toMatchObject({ content: "# Mine", version: { number: 7, author: "nw-alice" } });
  });

  it("reads a scripted conflict without a version as one without currentVersion", async () => {
    await signedInEngine(control);
    await control.script({
      method: "PUT",
      path: `/v1/spaces/northwind/docs/${DOC}/content`,
      status: 409,
      body: { error: { code: "version_conflict", message: "stale" } },
    });
    const refused = await saveDocContent("northwind", DOC, "# X", 1).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(DocConflictError);
    expect((refused as DocConflictError).currentVersion).toBeUndefined();
  });

  it.each([
    ["an upload of another room", `![a](${ref(1)})`, InvalidUploadRefError],
    ["101 images", Array.from({ length: 101 }, (_, i) => `![a](${ref(i)})`).join("\n"), ApiError],
  ])("refuses %s", async (_name, content, type) => {
    await signedInEngine(control);
    const { version } = await getDoc("northwind", DOC);
    const refused = await saveDocContent("northwind", DOC, content, version!.index).catch(
      (e: unknown) => e,
    );
    expect(refused).toBeInstanceOf(type);
    if (refused instanceof InvalidUploadRefError)
      expect(refused.uploadId).toBe(`up_${"0".repeat(31)}1`);
    else expect((refused as Error).message).toBe(TOO_MANY_IMAGES_TEXT);
  });

  it("keeps the approved version and shows a later save as changed since approval", async () => {
    await signedInEngine(control);
    await updateDocRoom("northwind", DOC, { doc_status: "approved" });
    const approved = await getDoc("northwind", DOC);
    expect(approved.room.kind.approved_version).toBe(approved.version!.index);
    expect(changedSinceApproval(approved.room.kind)).toBe(false);
    const saved = await saveDocContent("northwind", DOC, "# Later", approved.version!.index);
    expect(changedSinceApproval(saved.room.kind)).toBe(true);
  });
});

describe("versions", () => {
  it("pages newest first with next, and reads one version", async () => {
    await signedInEngine(control);
    const first = await listDocVersions("northwind", "doc-code-review", undefined, 20);
    expect(first.versions.map((v) => v.number)).toEqual(
      Array.from({ length: 20 }, (_, i) => 45 - i),
    );
    const second = await listDocVersions("northwind", "doc-code-review", first.next, 20);
    const third = await listDocVersions("northwind", "doc-code-review", second.next, 20);
    expect([second.versions.length, third.versions.length, third.next]).toEqual([20, 5, undefined]);
    const oldest = await getDocVersion(
      "northwind",
      "doc-code-review",
      third.versions.at(-1)!.index,
    );
    expect(oldest.version?.number).toBe(1);
    expect(oldest.content).toContain("Draft 1.");
  });
});
