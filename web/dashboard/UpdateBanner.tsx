// The offer of a newer desktop or Android build, above every signed-in page.
// macOS and Linux get the one-line install command; Windows and Android
// download the file outside the app.

import { useEffect, useState } from "react";
import { PRODUCT_NAME } from "../core/buildSettings";
import { openExternal } from "../core/externalLink";
import { Icon } from "../ui/Icon";
import { SECONDARY_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { copyToClipboard } from "./copyToClipboard";
import {
  checkForUpdate,
  scheduleUpdateChecks,
  UPDATE_DISMISSED_KEY,
  updateCommand,
  updatePlatform,
  type UpdateOffer,
} from "./updateCheck";

function readDismissed(): string | null {
  try {
    return globalThis.localStorage?.getItem(UPDATE_DISMISSED_KEY) ?? null;
  } catch {
    return null;
  }
}

function writeDismissed(version: string): void {
  try {
    localStorage.setItem(UPDATE_DISMISSED_KEY, version);
  } catch {
    // not remembered past this page
  }
}

/** Keeps the latest check's offer; a failed check clears it until the next one. */
function useUpdateOffer(): UpdateOffer | null {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  useEffect(() => {
    if (!updatePlatform()) return;
    let live = true;
    let run = 0;
    const stop = scheduleUpdateChecks(() => {
      const mine = ++run;
      void checkForUpdate().then((next) => {
        if (live && mine === run) setOffer(next);
      });
    });
    return () => {
      live = false;
      stop();
    };
  }, []);
  return offer;
}

export function UpdateBanner() {
  const offer = useUpdateOffer();
  const [dismissed, setDismissed] = useState(readDismissed);
  const [copied, setCopied] = useState<{ version: string; ok: boolean } | null>(null);
  if (!offer || offer.version === dismissed) return null;

  const command = updateCommand();
  const byCommand = offer.platform === "macos" || offer.platform === "linux";
  const copyResult = copied?.version === offer.version ? copied.ok : null;

  const copy = async () => {
    const ok = await copyToClipboard(command);
    setCopied({ version: offer.version, ok });
  };
  const dismiss = () => {
    writeDismissed(offer.version);
    setDismissed(offer.version);
  };

  return (
    <div
      role="status"
      data-banner="update"
      className="flex flex-wrap items-center gap-x-3 gap-y-1 border-b border-(--info) bg-(--info-wash) px-4 py-2 text-sm text-ink"
    >
      <Icon name="download" className="shrink-0 text-(--info)" />
      <span className="min-w-0 flex-1">
        <strong>
          {PRODUCT_NAME} {offer.version} is out
        </strong>
        {` · you have ${offer.current}`}
        {copyResult === true && " · copied, paste it in a terminal and press Return"}
        {copyResult === false && (
          <>
            {" · in a terminal, run "}
            <code className="font-mono select-all">{command}</code>
          </>
        )}
      </span>
      {byCommand ? (
        <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => void copy()}>
          Copy update command
        </button>
      ) : (
        <button
          type="button"
          className={SECONDARY_BUTTON_CLASS}
          onClick={() => void openExternal(offer.url)}
        >
          Download
        </button>
      )}
      <button type="button" className={TEXT_BUTTON_CLASS} onClick={dismiss}>
        Dismiss
      </button>
    </div>
  );
}
