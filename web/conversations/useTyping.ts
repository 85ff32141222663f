// Typing in one room: tells the engine when the member starts and stops
// typing (one "true" per burst, "false" 3 s after the last keystroke), and
// keeps the list of others typing, re-read every 15 s while it is not empty.

import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type Dispatch,
  type SetStateAction,
} from "react";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { getTyping, setTyping } from "../core/roomMessages";

export const TYPING_IDLE_MS = 3000;
export const TYPING_RECHECK_MS = 15000;

const TAG = "typing";

export interface Typing {
  typingAgents: string[];
  setTypingAgents: Dispatch<SetStateAction<string[]>>;
  handleInputChange: (text: string) => void;
  sendTypingStatus: (typing: boolean) => void;
  clear: () => void;
}

export function useTyping(room: string | null | undefined): Typing {
  const { token, space } = useAuthState();
  const [typingAgents, setTypingAgents] = useState<string[]>([]);
  const current = useRef({ token, space, room });
  current.current = { token, space, room };
  const lastSent = useRef(false);
  const idleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelIdle = () => {
    if (idleTimer.current !== null) clearTimeout(idleTimer.current);
    idleTimer.current = null;
  };

  const sendTypingStatus = useCallback((typing: boolean) => {
    const { token: t, space: s, room: r } = current.current;
    if (!t || !s || !r || typing === lastSent.current) return;
    lastSent.current = typing;
    setTyping(s, r, typing).catch((error: unknown) =>
      logger.warn(TAG, "Failed to send typing status:", error),
    );
  }, []);

  const handleInputChange = useCallback(
    (text: string) => {
      cancelIdle();
      if (text.trim() === "") {
        sendTypingStatus(false);
        return;
      }
      sendTypingStatus(true);
      idleTimer.current = setTimeout(() => {
        idleTimer.current = null;
        sendTypingStatus(false);
      }, TYPING_IDLE_MS);
    },
    [sendTypingStatus],
  );

  const clear = useCallback(() => {
    cancelIdle();
    sendTypingStatus(false);
  }, [sendTypingStatus]);

  // Leaving the room (or unmounting) stops the member's typing there.
  useEffect(() => {
    if (!room) return;
    const left = room;
    return () => {
      setTypingAgents([]);
      cancelIdle();
      if (!lastSent.current) return;
      lastSent.current = false;
      const { token: t, space: s } = current.current;
      if (!t || !s) return;
      setTyping(s, left, false).catch((error: unknown) =>
        logger.warn(TAG, "Failed to clear typing status:", error),
      );
    };
  }, [room]);

  // Typing events can be missed; while someone types, the list is re-read.
  const someoneTyping = typingAgents.length > 0;
  useEffect(() => {
    if (!someoneTyping || !token || !space || !room) return;
    const timer = setInterval(() => {
      getTyping(space, room, { silent: true }).then(
        (answer) => {
          if (current.current.room === room && current.current.space === space)
            setTypingAgents(answer.typing);
        },
        (error: unknown) => logger.warn(TAG, "Failed to re-check typing state:", error),
      );
    }, TYPING_RECHECK_MS);
    return () => clearInterval(timer);
  }, [someoneTyping, token, space, room]);

  return { typingAgents, setTypingAgents, handleInputChange, sendTypingStatus, clear };
}
