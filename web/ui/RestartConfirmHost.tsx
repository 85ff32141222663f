// Mounted once near the page root: answers the restart questions of
// `withRestartConfirm` with the kit's confirmation dialog.

import { useEffect, useRef, useState } from "react";
import { restartReasonLine, setRestartAsker } from "../core/restartConfirm";
import { ConfirmDialog } from "./Dialog";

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
    <ConfirmDialog
      title={RESTART_TITLE}
      description={RESTART_DESCRIPTION}
      confirmLabel="Save and restart"
      busyLabel="Restarting…"
      onCancel={() => close(false)}
      onConfirm={() => close(true)}
    >
      <p data-restart-reason="" className="text-[13px] text-ink">
        {restartReasonLine(question.reason)}
      </p>
    </ConfirmDialog>
  );
}
