// The document editor, loaded on first use: the editor library stays out of
// the entry chunk.

import { lazy } from "react";

export const LazyDocEditor = lazy(() => import("./DocEditor"));
