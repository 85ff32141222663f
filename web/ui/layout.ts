/** The path of the phone menu page. */
export const MOBILE_MENU_PATH = "/dashboard/menu";

/** Whether the window is narrower than 640 px (a phone). */
export function isPhoneWidth(): boolean {
  return typeof window !== "undefined" && window.innerWidth < 640;
}
