// The step record of a Work as the engine sends it (in a Work room's kind
// and in "steps_update" events). The rules over steps live with the screens.

/** A reviewer: the Work's owner, a named person or agent, or an automated check. */
export type Reviewer = "owner" | { agent: { reviewer: string } } | { automated: unknown };

export type StepVerifier = "none" | "default" | { custom: Reviewer };

export type StepStatus = string | { needs_revision: { feedback?: string } } | null | undefined;

export interface EvidenceRef {
  room_id: string;
  index: number;
  by: string;
}

export interface Step {
  id: string;
  description?: string;
  status?: StepStatus;
  verifier?: StepVerifier;
  depends_on?: string[];
  assignees?: string[];
  started_at_ms?: number;
  evidence?: EvidenceRef[];
}
