// The avatar records live with the client core, which reads them off the
// stream and the agent list; screens that import them from the UI kit get
// the same ones here.

export type { AgentUpdate, Avatar } from "../core/avatarRecords";
