import { createContext, useContext } from "react";

/** The frame's create openers, for pages that offer "new" buttons of their own. */
export interface DashboardLayoutActions {
  openCreateRoom: () => void;
  openCreateTask: () => void;
  openCreateSkill: () => void;
  openCreateDoc: () => void;
  /** Only for organisation owners and admins. */
  openCreateSkillSet?: () => void;
}

export const DashboardLayoutActionsContext = createContext<DashboardLayoutActions | null>(null);

/** The frame's create openers; nothing outside the frame. */
export function useDashboardLayoutActions(): DashboardLayoutActions | null {
  return useContext(DashboardLayoutActionsContext);
}
