// A page of the web build that hands the service clients to the browser
// tests, which drive them through `window.ovela`.

import { appFetch, appFetchPublic, setSessionExpiredHandler } from "../../../web/core/appFetch";
import { clientEnvironment } from "../../../web/core/clientEnvironment";
import { EngineClient, engineRequest } from "../../../web/core/engineClient";
import { engineJson, jsonInit } from "../../../web/core/engineJson";
import { SESSION_TOKEN_KEY } from "../../../web/core/sessionToken";
import { checkAttachment } from "../../../web/core/attachmentRules";
import { downscaleImage } from "../../../web/core/imageDownscale";
import { getUploadUrl, uploadAttachment } from "../../../web/core/uploads";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { AuthProvider, useAuth, type AuthActions } from "../../../web/core/AuthProvider";
import type { Session } from "../../../web/core/sessionKeys";
import { ToastProvider } from "../../../web/ui/ToastProvider";
import { bindEncryptedCache, readCacheRecord } from "../../../web/core/encryptedCache";
import { AgentAvatar } from "../../../web/ui/AgentAvatar";
import { uploadAgentPhoto } from "../../../web/ui/agentPhotoApi";
import { resetAgentPhotos } from "../../../web/ui/agentPhotoStore";
import type { Avatar } from "../../../web/ui/avatarRecords";

const api = {
  EngineClient,
  engineRequest,
  engineJson,
  jsonInit,
  appFetch,
  appFetchPublic,
  setSessionExpiredHandler,
  clientEnvironment,
  SESSION_TOKEN_KEY,
  checkAttachment,
  downscaleImage,
  uploadAttachment,
  getUploadUrl,
  /** The session store's latest state and actions, once `mountSession` ran. */
  auth: null as (Session & AuthActions) | null,
  mountSession,
  bindEncryptedCache,
  readCacheRecord,
  uploadAgentPhoto,
  resetAgentPhotos,
  mountAvatars,
};

/** Mounts `count` avatars of one agent in a fresh host (replacing an earlier one). */
function mountAvatars(count: number, name: string, agentId: string, avatar: Avatar): void {
  document.getElementById("avatars")?.remove();
  const host = document.createElement("div");
  host.id = "avatars";
  document.body.append(host);
  const avatars = Array.from({ length: count }, (_, i) =>
    createElement(AgentAvatar, { key: i, name, agentId, agentType: "user", avatar, size: 24 }),
  );
  createRoot(host).render(avatars);
}

function Probe() {
  api.auth = useAuth();
  return null;
}

/** Mounts the session store as the app does (under the toasts). */
function mountSession(): void {
  const host = document.createElement("div");
  document.body.append(host);
  createRoot(host).render(
    createElement(ToastProvider, null, createElement(AuthProvider, null, createElement(Probe))),
  );
}

declare global {
  interface Window {
    ovela: typeof api;
  }
}

window.ovela = api;
document.body.dataset.ready = "1";
