// The pane context lives with the UI kit (its portal reads it); the tab
// screens keep importing it from here.
export { TabContext, type TabContextValue } from "../ui/TabContext";
