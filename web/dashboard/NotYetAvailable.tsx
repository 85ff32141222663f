// Stand-ins for the screens, overlays and dialogs whose real content comes
// with later areas of the app (rooms, home, works, inbox, agents, skills,
// documents, connections, customers, logs, usage, menu and account,
// marketplace, the Space sheet and the share sheet). Each names the screen
// it holds the place of, so that navigation, tabs and the frame work end to
// end until that screen lands.

import { Dialog } from "../ui/Dialog";
import { EmptyState } from "../ui/EmptyState";
import { TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { useTabTitle } from "./useAppNavigate";

export interface NotYetAvailablePageProps {
  /** The screen's name, as the tab and the page show it. */
  screen: string;
}

/** The plain page a route shows until its screen exists. */
export function NotYetAvailablePage({ screen }: NotYetAvailablePageProps) {
  useTabTitle(screen);
  return (
    <section
      data-not-yet-available={screen}
      className="flex min-h-[calc(60*var(--vh))] flex-col items-center justify-center px-6"
    >
      <h1 className="text-lg font-semibold text-ink">{screen}</h1>
      <EmptyState icon="page" title="Not available yet" description="This screen is on its way." />
    </section>
  );
}

export interface NotYetAvailableOverlayProps {
  /** The overlay's or dialog's name. */
  screen: string;
  onClose: () => void;
}

/** The plain dialog an overlay or a dialog shows until its content exists. */
export function NotYetAvailableOverlay({ screen, onClose }: NotYetAvailableOverlayProps) {
  return (
    <Dialog
      title={screen}
      onClose={onClose}
      footer={
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={onClose}>
          Close
        </button>
      }
    >
      <div data-not-yet-available={screen}>
        <EmptyState icon="page" title="Not available yet" />
      </div>
    </Dialog>
  );
}

export default NotYetAvailablePage;
