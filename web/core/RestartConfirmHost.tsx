// Mounted once near the page root: answers the restart questions of
// `withRestartConfirm` with a confirmation dialog. It draws a plain dialog of
// its own until the UI kit's confirmation dialog exists.

import { useEffect, useRef, useState } from "react";
import { restartReasonLine, setRestartAsker } from "./restartConfirm";

interface OpenQuestion {
  reason: string;
  answer: (yes: boolean) => void;
}

export const RESTART_TITLE = "Restart the agent?";
export const RESTART_DESCRIPTION =
  "The agent is working right now. Saving this restarts its run, and the turn in progress starts over on the new settings.";

export function RestartConfirmHost() {
  const [question, setQuestion] = useState<OpenQuestion | null>(null);
  const open = useRef<OpenQuestion | null>(null);

  useEffect(() => {
    const unregister = setRestartAsker(
      (reason) =>
        new Promise<boolean>((resolve) => {
          const next = { reason, answer: resolve };
          open.current = next;
          setQuestion(next);
        }),
    );
    return () => {
      unregister();
      open.current?.answer(false);
      open.current = null;
    };
  }, []);

  if (!question) return null;
  const close = (yes: boolean) => {
    open.current = null;
    setQuestion(null);
    question.answer(yes);
  };
  return (
    <div
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="restart-title"
      aria-describedby="restart-description"
    >
      <h2 id="restart-title">{RESTART_TITLE}</h2>
      <p id="restart-description">{RESTART_DESCRIPTION}</p>
      <p data-restart-reason="">{restartReasonLine(question.reason)}</p>
      <button type="button" onClick={() => close(false)}>
        Cancel
      </button>
      <button type="button" onClick={() => close(true)}>
        Save and restart
      </button>
    </div>
  );
}
