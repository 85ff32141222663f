import { createContext } from "react";

/** The space and room attachments and cards load from. */
export interface UploadRoom {
  space: string | null;
  room: string | null;
}

export const UploadRoomContext = createContext<UploadRoom>({ space: null, room: null });
