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
};

declare global {
  interface Window {
    ovela: typeof api;
  }
}

window.ovela = api;
document.body.dataset.ready = "1";
