import { useSyncExternalStore } from "react";

export type DocumentTheme = "dark" | "light";

function read(): DocumentTheme {
  if (typeof document === "undefined") return "light";
  return document.documentElement.getAttribute("data-theme") === "dark" ? "dark" : "light";
}

function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
  return () => observer.disconnect();
}

/** The app theme the document element carries ("data-theme"). */
export function useDocumentTheme(): DocumentTheme {
  return useSyncExternalStore(subscribe, read, read);
}
