// One template in the marketplace's lists: its mascot, name (a link that
// covers the card), category and installs, description and tags. In the
// browse view each tag is a button that filters by it; the mine view shows
// the template's status instead.

import { Link } from "react-router";
import { Chip } from "../ui/Chip";
import { MascotAvatar } from "../ui/MascotAvatar";
import { categoryLabel, type MarketplaceTemplate } from "./marketplaceRules";
import { installsLabel, statusLabel, statusTone, templatePath } from "./templatePageRules";

export interface TemplateCardProps {
  template: MarketplaceTemplate;
  /** Shown in the mine view. */
  showStatus?: boolean;
  /** Sets the tag filter; without it the tags are plain text. */
  onTag?: (tag: string) => void;
}

export function TemplateCard({ template, showStatus = false, onTag }: TemplateCardProps) {
  const tags = Array.isArray(template.tags) ? template.tags : [];
  return (
    <li
      data-template={template.id}
      className="relative flex flex-col gap-2 rounded-xl border border-line bg-surface p-4 hover:border-(--border-strong)"
    >
      <div className="flex items-start gap-3">
        <MascotAvatar name={template.name} size={40} animated={false} />
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-2">
            <Link
              to={templatePath(template.id)}
              className="truncate text-[15px] font-semibold text-ink after:absolute after:inset-0 after:content-['']"
            >
              {template.name}
            </Link>
            {showStatus && (
              <Chip tone={statusTone(template.status)}>{statusLabel(template.status)}</Chip>
            )}
          </div>
          <p className="text-xs text-ink-3">
            {categoryLabel(template.category) ?? "Skill set"}
            {" · "}
            {installsLabel(template.install_count)}
          </p>
        </div>
      </div>
      {template.description && (
        <p className="line-clamp-2 text-[13px] text-ink-2">{template.description}</p>
      )}
      {tags.length > 0 && (
        <div className="flex flex-wrap gap-1.5">
          {tags.map((tag) =>
            onTag ? (
              <button
                key={tag}
                type="button"
                title={`Show templates tagged ${tag}`}
                aria-label={`Show templates tagged ${tag}`}
                className="relative z-10 rounded-md bg-surface-2 px-1.5 py-0.5 text-xs text-ink-2 hover:bg-(--bg-hover) hover:text-ink"
                onClick={() => onTag(tag)}
              >
                #{tag}
              </button>
            ) : (
              <span key={tag} className="rounded-md bg-surface-2 px-1.5 py-0.5 text-xs text-ink-3">
                #{tag}
              </span>
            ),
          )}
        </div>
      )}
    </li>
  );
}
