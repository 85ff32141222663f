import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { AuthProvider } from "../core/AuthProvider";
import { storeSession } from "../conversations/testing/roomHarness";
import { ToastProvider } from "../ui/ToastProvider";
import {
  createCollection,
  createDoc,
  deleteCollection,
  getDocument,
  linkDocToRoom,
  updateDocument,
} from "./documentsApi";
import { DocumentIndexStore, reloadDocumentIndex, useDocumentIndex } from "./documentIndexStore";
import { useLinkedDocs } from "./useLinkedDocs";

const control = useLocalService();
const INDEX = "/v1/spaces/northwind/documents";

afterEach(cleanup);

const Wrapper = ({ children }: { children: ReactNode }) => (
  <ToastProvider>
    <AuthProvider>{children}</AuthProvider>
  </ToastProvider>
);

const indexRequests = async () => (await control.requests({ path: INDEX, method: "GET" })).length;

describe("useDocumentIndex", () => {
  it("two hooks mounted together share one request and the cached index", async () => {
    await storeSession(control);
    const view = renderHook(() => [useDocumentIndex(), useDocumentIndex()], { wrapper: Wrapper });
    await waitFor(() => expect(view.result.current[0]!.index).not.toBeNull());
    expect(view.result.current[1]!.index).toBe(view.result.current[0]!.index);
    expect(await indexRequests()).toBe(1);
    const titles = view.result.current[0]!.index!.documents.map((d) => d.title);
    expect(titles).toContain("Onboarding");
    // A later screen shows the cached index at once.
    const later = renderHook(() => useDocumentIndex(), { wrapper: Wrapper });
    expect(later.result.current.index).not.toBeNull();
    view.unmount();
    later.unmount();
  });

  it("an answer arriving after the last listener left is not kept", async () => {
    await storeSession(control);
    await control.script({ method: "GET", path: INDEX, delayMs: 300 });
    const view = renderHook(() => useDocumentIndex(), { wrapper: Wrapper });
    await control.waitForRequests({ path: INDEX, method: "GET" });
    view.unmount();
    await new Promise((r) => setTimeout(r, 500));
    expect(DocumentIndexStore.getSnapshot("northwind")).toBeNull();
  });

  it("a newer load wins over an older answer that comes later", async () => {
    await storeSession(control);
    const view = renderHook(() => useDocumentIndex(), { wrapper: Wrapper });
    await waitFor(() => expect(view.result.current.index).not.toBeNull());
    // The older request is slow and still sees the old title; the newer one sees the rename.
    await control.script({
      method: "GET",
      path: INDEX,
      delayMs: 400,
      status: 200,
      body: { documents: [{ id: "doc-old", title: "Old answer", position: 1 }], collections: [] },
    });
    const older = reloadDocumentIndex("northwind");
    const newer = reloadDocumentIndex("northwind");
    await act(() => newer);
    await act(() => older);
    const ids = view.result.current.index!.documents.map((d) => d.id);
    expect(ids).not.toContain("doc-old");
    expect(ids).toContain("doc-onboarding");
    view.unmount();
  });

  it("a failed load raises the error flag and keeps the cached index", async () => {
    await storeSession(control);
    const first = renderHook(() => useDocumentIndex(), { wrapper: Wrapper });
    await waitFor(() => expect(first.result.current.index).not.toBeNull());
    await control.script({ method: "GET", path: INDEX, status: 500, body: {} });
    const second = renderHook(() => useDocumentIndex(), { wrapper: Wrapper });
    await waitFor(() => expect(second.result.current.error).toBe(true));
    expect(second.result.current.index?.documents.length).toBeGreaterThan(0);
    second.unmount();
    first.unmount();
  });
});

describe("document requests", () => {
  it("create with content, place, collections and links round the service", async () => {
    await signIn();
    const id = await createDoc("northwind", "Launch plan", "# Launch", false);
    await updateDocument("northwind", id, { collection_id: "col-handbook", position: 512 });
    let index = await listed();
    expect(index.find((d) => d.id === id)).toMatchObject({
      collection_id: "col-handbook",
      position: 512,
    });
    await updateDocument("northwind", id, { collection_id: "" });
    index = await listed();
    expect(index.find((d) => d.id === id)?.collection_id).toBeUndefined();

    const collection = await createCollection("northwind", { name: "Ops", position: 3 });
    await updateDocument("northwind", id, { collection_id: collection.id });
    await expect(
      deleteCollection("northwind", collection.id, { silent: true }),
    ).rejects.toMatchObject({ status: 409 });
    await updateDocument("northwind", id, { collection_id: "" });
    await deleteCollection("northwind", collection.id);

    await linkDocToRoom("northwind", id, "general");
    const linked = renderHook(() => useLinkedDocs("general"), { wrapper: Wrapper });
    await waitFor(() => expect(linked.result.current.loaded).toBe(true));
    expect(linked.result.current.unavailable).toBe(false);
    expect(linked.result.current.docs.map((d) => d.document.id)).toContain(id);
    linked.unmount();

    expect((await getDocument("northwind", id)).backlinks).toEqual([]);
    const body = (
      await control.requests({ path: "/v1/spaces/northwind/rooms", method: "POST" })
    )[0]!.body;
    expect(body).toEqual({
      name: "Launch plan",
      room_type: "doc",
      content: "# Launch",
      is_public: false,
    });
  });

  it("a collection may be deleted only by its creator or an admin", async () => {
    const session = await signIn();
    const collection = await createCollection("northwind", { name: "Alice's", position: 9 });
    session.unmount();
    await signIn("chen@northwind.test");
    await expect(
      deleteCollection("northwind", collection.id, { silent: true }),
    ).rejects.toMatchObject({ status: 403 });
  });

  it("createDoc fails when no id comes back", async () => {
    await signIn();
    await control.script({
      method: "POST",
      path: "/v1/spaces/northwind/rooms",
      status: 201,
      body: {},
    });
    await expect(createDoc("northwind", "X", undefined, false)).rejects.toThrow(
      "The doc was created but no id came back",
    );
  });

  it("linked documents that fail to load are marked unavailable", async () => {
    await storeSession(control);
    await control.script({
      method: "GET",
      path: "/v1/spaces/northwind/rooms/general/documents",
      status: 500,
      body: {},
    });
    const linked = renderHook(() => useLinkedDocs("general"), { wrapper: Wrapper });
    await waitFor(() => expect(linked.result.current.loaded).toBe(true));
    expect(linked.result.current).toMatchObject({ docs: [], unavailable: true });
    linked.unmount();
  });
});

/** A signed-in session the engine client reads its token from. */
async function signIn(email?: string) {
  await storeSession(control, email);
  const view = renderHook(() => useDocumentIndex(), { wrapper: Wrapper });
  await waitFor(() => expect(view.result.current.index).not.toBeNull());
  return view;
}

async function listed() {
  return (await reloadDocumentIndex("northwind")).documents;
}
