// The two fields of an invitation, shared by the Space sheet's form and the
// home page's invite dialog: the e-mail address and the role choice.

import { useId } from "react";
import { FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { isOrgRole, ORG_ROLE_LABELS, type OrgRole } from "./orgRoles";

export const INVITE_EMAIL_PLACEHOLDER = "alex@yourcompany.com";

export function InviteEmailField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string;
  onChange: (email: string) => void;
}) {
  const id = useId();
  return (
    <>
      <label htmlFor={id} className={FIELD_LABEL_CLASS}>
        {label}
      </label>
      <input
        id={id}
        type="email"
        required
        autoFocus
        className={INPUT_CLASS}
        placeholder={INVITE_EMAIL_PLACEHOLDER}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </>
  );
}

export function InviteRoleSelect({
  roles,
  value,
  onChange,
}: {
  roles: readonly OrgRole[];
  value: OrgRole;
  onChange: (role: OrgRole) => void;
}) {
  const id = useId();
  return (
    <>
      <label htmlFor={id} className={FIELD_LABEL_CLASS}>
        Role
      </label>
      <select
        id={id}
        className={INPUT_CLASS}
        value={value}
        onChange={(e) => {
          if (isOrgRole(e.target.value)) onChange(e.target.value);
        }}
      >
        {roles.map((r) => (
          <option key={r} value={r}>
            {ORG_ROLE_LABELS[r]}
          </option>
        ))}
      </select>
    </>
  );
}
