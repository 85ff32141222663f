/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly [key: string]: string | undefined;
  readonly OVELA_ENGINE_ORIGIN?: string;
  readonly OVELA_APP_ORIGIN?: string;
  readonly OVELA_PUBLIC_SITE_ORIGIN?: string;
  readonly OVELA_MCP_ORIGIN?: string;
  readonly OVELA_DEFAULT_ENGINE_ORIGIN?: string;
  readonly OVELA_ENGINE_HOSTS?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
