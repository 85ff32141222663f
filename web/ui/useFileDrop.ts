import { useEffect, useRef, useState } from "react";

function carriesFiles(e: DragEvent): boolean {
  return Array.from(e.dataTransfer?.types ?? []).includes("Files");
}

/**
 * Makes an element a drop zone for files; answers whether files are being
 * dragged over it. Drags of anything but files are left alone.
 */
export function useFileDrop(
  element: HTMLElement | null,
  onFiles: (files: File[]) => void,
  enabled = true,
): boolean {
  const [dragging, setDragging] = useState(false);
  const callback = useRef(onFiles);
  useEffect(() => {
    callback.current = onFiles;
  });

  useEffect(() => {
    if (!element || !enabled) return;
    // Enter and leave fire for every child crossed, so count them.
    let depth = 0;
    const reset = () => {
      depth = 0;
      setDragging(false);
    };
    const onEnter = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      depth += 1;
      setDragging(true);
    };
    const onLeave = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setDragging(false);
    };
    const onOver = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = "copy";
    };
    const onDrop = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      reset();
      e.preventDefault();
      const files = Array.from(e.dataTransfer?.files ?? []);
      if (files.length > 0) callback.current(files);
    };
    element.addEventListener("dragenter", onEnter);
    element.addEventListener("dragleave", onLeave);
    element.addEventListener("dragover", onOver);
    element.addEventListener("drop", onDrop);
    window.addEventListener("dragend", reset);
    return () => {
      element.removeEventListener("dragenter", onEnter);
      element.removeEventListener("dragleave", onLeave);
      element.removeEventListener("dragover", onOver);
      element.removeEventListener("drop", onDrop);
      window.removeEventListener("dragend", reset);
      setDragging(false);
    };
  }, [element, enabled]);

  return dragging;
}
