// The "Doc size" row of the document's More menu: smaller, actual size, larger.

import { DOC_ZOOM_STEPS } from "./docZoom";

const FIRST = DOC_ZOOM_STEPS[0];
const LAST = DOC_ZOOM_STEPS[5];

export function DocZoomControl({
  zoom,
  step,
  reset,
}: {
  zoom: number;
  step: (direction: 1 | -1) => void;
  reset: () => void;
}) {
  const percent = Math.round(zoom * 100);
  const button = "rounded-md px-2 py-1 text-sm hover:bg-surface-2 disabled:opacity-40";
  return (
    <div role="group" aria-label="Doc size" className="flex items-center justify-between px-2 py-1">
      <span className="text-sm">Doc size</span>
      <span className="flex items-center gap-1">
        <button
          type="button"
          className={button}
          aria-label="Smaller"
          title="Smaller (⌘−)"
          disabled={zoom <= FIRST}
          onClick={() => step(-1)}
        >
          −
        </button>
        <button
          type="button"
          className={button}
          aria-label={`Actual size, now ${percent}%`}
          title="Actual size (⌘0)"
          onClick={reset}
        >
          {percent}%
        </button>
        <button
          type="button"
          className={button}
          aria-label="Larger"
          title="Larger (⌘+)"
          disabled={zoom >= LAST}
          onClick={() => step(1)}
        >
          +
        </button>
      </span>
    </div>
  );
}
