/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly [key: string]: string | undefined;
  readonly OVELA_ENGINE_ORIGIN?: string;
  readonly OVELA_APP_ORIGIN?: string;
  readonly OVELA_PUBLIC_SITE_ORIGIN?: string;
  readonly OVELA_MCP_ORIGIN?: string;
  readonly OVELA_DEFAULT_ENGINE_ORIGIN?: string;
  readonly OVELA_ENGINE_HOSTS?: string;
  readonly OVELA_PUSH_API_KEY?: string;
  readonly OVELA_PUSH_AUTH_DOMAIN?: string;
  readonly OVELA_PUSH_PROJECT_ID?: string;
  readonly OVELA_PUSH_STORAGE_BUCKET?: string;
  readonly OVELA_PUSH_MESSAGING_SENDER_ID?: string;
  readonly OVELA_PUSH_APP_ID?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
