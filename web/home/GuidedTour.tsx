// The first-visit tour: a spotlight over each step's target (the first
// element marked with its `data-tour` name that has a size) and a card with
// the step's text, Back, Next and the final actions.

import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { Portal } from "../ui/Portal";
import {
  cx,
  BRAND_BUTTON_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { getUiZoom } from "../dashboard/getUiZoom";
import { useTabActive } from "../dashboard/useAppNavigate";
import {
  CARD_MARGIN,
  CARD_WIDTH,
  spotlightOf,
  tourCardPlacement,
  type Box,
  type TourStep,
} from "./tourRules";

export interface TourAction {
  label: string;
  run: () => void;
}

export interface GuidedTourProps {
  steps: readonly TourStep[];
  finalActions?: readonly TourAction[];
  /** Called once by every way of ending, before a final action runs. */
  onClose: () => void;
}

function findTarget(name: string): HTMLElement | null {
  for (const el of document.querySelectorAll<HTMLElement>(`[data-tour="${CSS.escape(name)}"]`)) {
    const r = el.getBoundingClientRect();
    if (r.width > 0 && r.height > 0) return el;
  }
  return null;
}

function useSpotlight(target: string | null): Box | null {
  const [box, setBox] = useState<Box | null>(null);
  useLayoutEffect(() => {
    if (!target) {
      setBox(null);
      return;
    }
    findTarget(target)?.scrollIntoView({ block: "nearest", inline: "nearest" });
    const measure = () => {
      const el = findTarget(target);
      setBox(el ? spotlightOf(el.getBoundingClientRect(), getUiZoom()) : null);
    };
    measure();
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [target]);
  return box;
}

function viewSize(): { width: number; height: number } {
  const zoom = getUiZoom();
  return { width: window.innerWidth / zoom, height: window.innerHeight / zoom };
}

export function GuidedTour({ steps, finalActions = [], onClose }: GuidedTourProps) {
  const [index, setIndex] = useState(0);
  const step = steps[index]!;
  const last = index === steps.length - 1;
  const spot = useSpotlight(step.target);
  const active = useTabActive();
  const card = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const bodyId = useId();
  const closed = useRef(false);

  const end = useCallback(
    (then?: () => void) => {
      if (closed.current) return;
      closed.current = true;
      onClose();
      then?.();
    },
    [onClose],
  );

  useEffect(() => {
    card.current?.focus();
  }, [index]);

  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        end();
      } else if (e.key === "ArrowRight") {
        setIndex((i) => Math.min(i + 1, steps.length - 1));
      } else if (e.key === "ArrowLeft") {
        setIndex((i) => Math.max(i - 1, 0));
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, end, steps.length]);

  const placement = tourCardPlacement(spot, viewSize());
  const cardStyle: React.CSSProperties =
    placement.type === "phone"
      ? {
          left: `calc(${CARD_MARGIN}px + env(safe-area-inset-left))`,
          right: `calc(${CARD_MARGIN}px + env(safe-area-inset-right))`,
          ...(placement.edge === "top"
            ? { top: `calc(${CARD_MARGIN}px + env(safe-area-inset-top))` }
            : { bottom: `calc(${CARD_MARGIN}px + env(safe-area-inset-bottom))` }),
        }
      : placement.type === "centred"
        ? { width: CARD_WIDTH, left: "50%", top: "50%", transform: "translate(-50%, -50%)" }
        : placement.type === "below"
          ? { width: CARD_WIDTH, left: placement.left, top: placement.top }
          : { width: CARD_WIDTH, left: placement.left, bottom: placement.bottom };

  return (
    <Portal>
      <div data-guided-tour="" className="fixed inset-0 z-[80]">
        {spot ? (
          <div
            aria-hidden="true"
            data-tour-spotlight=""
            className="pointer-events-none fixed rounded-xl ring-2 ring-accent transition-all duration-300"
            style={{
              left: spot.left,
              top: spot.top,
              width: spot.width,
              height: spot.height,
              boxShadow: "0 0 0 9999px rgba(0, 0, 0, 0.62)",
            }}
          />
        ) : (
          <div aria-hidden="true" className="fixed inset-0 bg-black/62" />
        )}
        <div
          ref={card}
          role="dialog"
          aria-modal="true"
          aria-labelledby={titleId}
          aria-describedby={bodyId}
          tabIndex={-1}
          data-tour-card={placement.type === "phone" ? placement.edge : placement.type}
          className="fixed rounded-2xl bg-(--bg-raised) p-4 shadow-xl outline-none"
          style={cardStyle}
        >
          <div className="flex items-center justify-between text-[12px] text-(--text-tertiary)">
            <span>{`${index + 1} of ${steps.length}`}</span>
            <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => end()}>
              Skip tour
            </button>
          </div>
          <h2 id={titleId} className="mt-1 text-base font-semibold text-ink">
            {step.title}
          </h2>
          <p id={bodyId} className="mt-1 text-[13px] text-(--text-secondary)">
            {step.body}
          </p>
          <div className="mt-4 flex items-center gap-2">
            <span className="flex flex-1 items-center gap-1" aria-hidden="true">
              {steps.map((s, i) => (
                <span
                  key={s.title}
                  className={cx(
                    "h-1.5 rounded-full",
                    i === index ? "w-4 bg-accent" : "w-1.5 bg-(--border-strong)",
                  )}
                />
              ))}
            </span>
            {index > 0 && (
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                onClick={() => setIndex(index - 1)}
              >
                Back
              </button>
            )}
            {!last && (
              <button
                type="button"
                className={BRAND_BUTTON_CLASS}
                onClick={() => setIndex(index + 1)}
              >
                Next
              </button>
            )}
            {last &&
              finalActions.map((action) => (
                <button
                  key={action.label}
                  type="button"
                  className={BRAND_BUTTON_CLASS}
                  onClick={() => end(action.run)}
                >
                  {action.label}
                </button>
              ))}
            {last && finalActions.length === 0 && (
              <button type="button" className={BRAND_BUTTON_CLASS} onClick={() => end()}>
                Done
              </button>
            )}
          </div>
        </div>
      </div>
    </Portal>
  );
}
