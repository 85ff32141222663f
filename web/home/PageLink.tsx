import type { ComponentProps, MouseEvent } from "react";
import { Link } from "react-router";
import { isPlainClick } from "../dashboard/navRules";
import { useAppNavigate } from "../dashboard/useAppNavigate";

export type PageLinkProps = Omit<ComponentProps<typeof Link>, "to"> & {
  to: string;
  tour?: string;
};

/** A link whose plain click goes through the tab-aware navigate; other clicks follow the link. */
export function PageLink({ to, tour, onClick, ...rest }: PageLinkProps) {
  const navigate = useAppNavigate();
  const click = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    if (event.defaultPrevented || !isPlainClick(event)) return;
    event.preventDefault();
    navigate(to);
  };
  return <Link to={to} onClick={click} data-tour={tour} {...rest} />;
}
