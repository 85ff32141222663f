// An attachment's image full screen: zoom 1 to 6 (double click and wheel),
// panning while zoomed, and on touch a drag down that closes past 80 px.

import { useEffect, useRef, useState, type TouchEvent } from "react";
import { TransformComponent, TransformWrapper } from "react-zoom-pan-pinch";
import { useTabActive } from "../dashboard/useAppNavigate";
import { CloseButton } from "../ui/CloseButton";
import { Portal } from "../ui/Portal";
import { useUploadImageSrc } from "./useUploadImageSrc";

export const VIEWER_MIN_ZOOM = 1;
export const VIEWER_MAX_ZOOM = 6;
export const DOUBLE_CLICK_STEP = 1.5;
export const WHEEL_STEP = 0.2;
export const SWIPE_CLOSE_PX = 80;

/** The backdrop's opacity while the image is dragged down by `distance` px. */
export function backdropOpacity(distance: number): number {
  return 0.85 * (1 - Math.min(Math.max(distance, 0) / 240, 0.6));
}

export interface ImageViewerProps {
  uploadId: string;
  name: string;
  onClose: () => void;
}

export function ImageViewer({ uploadId, name, onClose }: ImageViewerProps) {
  const image = useUploadImageSrc(uploadId);
  const tabActive = useTabActive();
  const [scale, setScale] = useState(1);
  const [drag, setDrag] = useState(0);
  const start = useRef<number | null>(null);
  const distance = useRef(0);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    if (!tabActive) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && close.current();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tabActive]);

  const zoomed = scale > 1.01;
  const onTouchStart = (e: TouchEvent) => {
    distance.current = 0;
    if (zoomed || e.touches.length !== 1) {
      start.current = null;
      setDrag(0);
      return;
    }
    start.current = e.touches[0]!.clientY;
  };
  const onTouchMove = (e: TouchEvent) => {
    if (start.current === null) return;
    if (e.touches.length !== 1) {
      start.current = null;
      setDrag(0);
      return;
    }
    distance.current = Math.max(0, e.touches[0]!.clientY - start.current);
    setDrag(distance.current);
  };
  const onTouchEnd = () => {
    if (start.current !== null && distance.current > SWIPE_CLOSE_PX) onClose();
    start.current = null;
    distance.current = 0;
    setDrag(0);
  };

  return (
    <Portal>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={name}
        data-image-viewer=""
        className="fixed inset-0 z-50 flex flex-col items-center justify-center"
        style={{ background: `rgba(0, 0, 0, ${backdropOpacity(drag)})` }}
        onClick={(e) => {
          if (
            e.target === e.currentTarget ||
            (e.target as HTMLElement).dataset.viewerStage !== undefined
          )
            onClose();
        }}
        onTouchStart={onTouchStart}
        onTouchMove={onTouchMove}
        onTouchEnd={onTouchEnd}
        onTouchCancel={onTouchEnd}
      >
        <CloseButton
          onClick={onClose}
          iconSize={20}
          className="absolute top-3 right-3 z-10 size-10 text-white"
        />
        {image.failed ? (
          <p className="text-sm text-white">This image could not be loaded</p>
        ) : (
          <div
            className="flex min-h-0 w-full flex-1 items-center justify-center"
            data-viewer-stage=""
            style={{ transform: drag ? `translateY(${drag}px)` : undefined }}
          >
            <TransformWrapper
              minScale={VIEWER_MIN_ZOOM}
              maxScale={VIEWER_MAX_ZOOM}
              doubleClick={{ mode: "toggle", step: DOUBLE_CLICK_STEP }}
              wheel={{ step: WHEEL_STEP }}
              panning={{ disabled: !zoomed }}
              onTransform={(_, state) => setScale(state.scale)}
            >
              <TransformComponent
                wrapperStyle={{ width: "100%", height: "100%" }}
                contentStyle={{
                  width: "100%",
                  height: "100%",
                  justifyContent: "center",
                  alignItems: "center",
                }}
              >
                {image.src && (
                  <img
                    src={image.src}
                    alt={name}
                    data-viewer-image=""
                    draggable={false}
                    onError={image.onError}
                    onLoad={image.onLoad}
                    className="max-h-[85vh] max-w-[95vw] object-contain"
                  />
                )}
              </TransformComponent>
            </TransformWrapper>
          </div>
        )}
        <p className="pb-4 text-sm text-white/80">{name}</p>
      </div>
    </Portal>
  );
}
