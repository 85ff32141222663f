// A production page with the real style sheet that mounts message bodies
// and attachments for the browser tests, through `window.bodies`.

import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter } from "react-router";
import "../../../web/ui/styles.css";
import { EngineClient } from "../../../web/core/engineClient";
import { signInPage } from "../pageSignIn";
import type { FileRef } from "../../../web/core/attachmentRules";
import { AttachmentList } from "../../../web/conversations/AttachmentList";
import { MessageBody } from "../../../web/conversations/MessageBody";
import { UploadRoomContext } from "../../../web/conversations/UploadRoomContext";

let root: Root | null = null;

function mount(view: React.ReactNode): void {
  root?.unmount();
  root = createRoot(document.getElementById("root")!);
  root.render(
    <StrictMode>
      <MemoryRouter>
        <UploadRoomContext.Provider
          value={{ space: EngineClient.getSession().space, room: "design" }}
        >
          {view}
        </UploadRoomContext.Provider>
      </MemoryRouter>
    </StrictMode>,
  );
}

const bodies = {
  /** Signs in through the app backend and hands the engine token to the client. */
  signIn: signInPage,
  mountTexts(texts: string[]): void {
    mount(
      <div style={{ maxWidth: 640, padding: 16 }}>
        {texts.map((text, i) => (
          <div key={i} data-body-index={i}>
            <MessageBody text={text} variant="desktop" />
          </div>
        ))}
      </div>,
    );
  },
  mountFiles(files: FileRef[]): void {
    mount(<AttachmentList files={files} />);
  },
};

declare global {
  interface Window {
    bodies: typeof bodies;
  }
}

window.bodies = bodies;
document.body.dataset.ready = "1";
