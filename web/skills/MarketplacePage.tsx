// "/dashboard/marketplace": the published templates of every organisation,
// filtered by category and tag and paged with "Show more", or the
// organisation's own templates in every status. The filters and the view
// live in the address and change it in place.

import { useEffect, useState, useSyncExternalStore } from "react";
import { Link, useLocation } from "react-router";
import { useAuthState } from "../core/AuthProvider";
import { SKILLS_PATH } from "../dashboard/navRules";
import { useOrgRole } from "../dashboard/useOrgRole";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { EmptyState } from "../ui/EmptyState";
import { Icon } from "../ui/Icon";
import { MascotAvatar } from "../ui/MascotAvatar";
import {
  BRAND_BUTTON_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  underlineTabClass,
} from "../ui/styleClasses";
import { MarketplaceBrowse } from "./marketplaceBrowse";
import { marketplaceApi } from "./marketplaceApi";
import { MARKETPLACE_CATEGORIES, type MarketplaceTemplate } from "./marketplaceRules";
import { isOwnerOrAdmin } from "./skillSetRules";
import { TemplateCard } from "./TemplateCard";
import { readBrowseQuery, withQueryKey } from "./templatePageRules";

const MASCOTS = ["Engineer", "Support", "Ops", "Writer", "Analyst", "Reviewer"];
const GRID_CLASS = "grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3";

function BrowseList({
  category,
  tag,
  onQuery,
}: {
  category: string | null;
  tag: string | null;
  onQuery: (key: string, value: string | null) => void;
}) {
  const [browse] = useState(() => new MarketplaceBrowse());
  const list = useSyncExternalStore(browse.subscribe, browse.getSnapshot);
  useEffect(() => {
    void browse.load({ category, tag });
  }, [browse, category, tag]);
  useEffect(() => () => browse.stop(), [browse]);

  const filtered = category !== null || tag !== null;
  return (
    <>
      <div className="flex flex-wrap items-center gap-2">
        <select
          aria-label="Category"
          className={INPUT_CLASS + " w-auto"}
          value={category ?? ""}
          onChange={(e) => onQuery("category", e.target.value || null)}
        >
          <option value="">All categories</option>
          {MARKETPLACE_CATEGORIES.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
        {tag !== null && (
          <span className="inline-flex items-center gap-1 rounded-full bg-accent-wash py-0.5 pr-1 pl-2.5 text-xs text-accent-ink">
            #{tag}
            <button
              type="button"
              aria-label={`Clear tag ${tag}`}
              className="rounded-full p-0.5 hover:bg-(--bg-hover)"
              onClick={() => onQuery("tag", null)}
            >
              <Icon name="close" size={12} />
            </button>
          </span>
        )}
      </div>
      {list.loading ? (
        <p className="py-8 text-center text-[13px] text-ink-3">Loading templates…</p>
      ) : list.error !== null ? (
        <p role="alert" className="py-8 text-center text-[13px] text-bad">
          {list.error}
        </p>
      ) : list.templates.length === 0 ? (
        filtered ? (
          <EmptyState
            title="Nothing matches these filters"
            description="Try another category or tag."
          />
        ) : (
          <EmptyState
            title="Nothing published yet"
            description="Skill sets other organizations publish show up here."
          />
        )
      ) : (
        <>
          <ul aria-label="Templates" className={GRID_CLASS}>
            {list.templates.map((t) => (
              <TemplateCard key={t.id} template={t} onTag={(tag) => onQuery("tag", tag)} />
            ))}
          </ul>
          {list.moreError !== null && (
            <p role="alert" className="text-center text-[13px] text-bad">
              {list.moreError}
            </p>
          )}
          {list.loaded < list.total && (
            <div className="flex justify-center">
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                disabled={list.loadingMore}
                onClick={() => void browse.more()}
              >
                {list.loadingMore ? "Loading…" : `Show more (${list.total - list.loaded})`}
              </button>
            </div>
          )}
        </>
      )}
    </>
  );
}

function MineList({ author }: { author: boolean }) {
  const [state, setState] = useState<{ templates: MarketplaceTemplate[] | null; error: boolean }>({
    templates: null,
    error: false,
  });
  useEffect(() => {
    let live = true;
    marketplaceApi.mine().then(
      (answer) => live && setState({ templates: answer.templates ?? [], error: false }),
      () => live && setState({ templates: null, error: true }),
    );
    return () => {
      live = false;
    };
  }, []);
  if (state.error)
    return (
      <p role="alert" className="py-8 text-center text-[13px] text-bad">
        Failed to load
      </p>
    );
  if (state.templates === null)
    return <p className="py-8 text-center text-[13px] text-ink-3">Loading your templates…</p>;
  if (state.templates.length === 0)
    return (
      <EmptyState
        title="Your organization hasn't written any templates"
        description={
          author
            ? "Package a skill or a skill set your agents use so other organizations can install it."
            : "Owners and admins can publish skills and skill sets here."
        }
      />
    );
  return (
    <ul aria-label="Your templates" className={GRID_CLASS}>
      {state.templates.map((t) => (
        <TemplateCard key={t.id} template={t} showStatus />
      ))}
    </ul>
  );
}

export default function MarketplacePage() {
  const { org } = useAuthState();
  const author = isOwnerOrAdmin(useOrgRole());
  const { search } = useLocation();
  const navigate = useAppNavigate();
  const { category, tag, view } = readBrowseQuery(search, org !== null);

  const setQuery = (key: string, value: string | null) =>
    navigate(
      { pathname: "/dashboard/marketplace", search: withQueryKey(search, key, value) },
      { replace: true },
    );

  return (
    <section data-page="Marketplace" className="flex flex-col gap-5 p-4 lg:p-6">
      <div className="flex flex-wrap items-center justify-between gap-4 rounded-2xl border border-line bg-surface p-5">
        <div className="min-w-0 flex-1 basis-80">
          <div className="mb-1 text-xs font-semibold tracking-wide text-ink-3">Marketplace</div>
          <h1 className="text-2xl leading-8 font-[650] tracking-[-0.02em] text-ink">
            Ready-made mandates for your agents
          </h1>
          <p className="mt-1.5 max-w-[70ch] text-sm text-ink-2">
            Skill sets other organizations share. Install one, attach it to an agent, and it follows
            the whole set: the skills, their order, and what's required.
          </p>
          <div className="mt-4 flex flex-wrap items-center gap-2">
            {author && (
              <button
                type="button"
                className={BRAND_BUTTON_CLASS}
                onClick={() => navigate("/dashboard/marketplace/new")}
              >
                New template
              </button>
            )}
            <Link to={SKILLS_PATH} className={SECONDARY_BUTTON_CLASS}>
              Your skills
            </Link>
          </div>
        </div>
        <div aria-hidden="true" data-mascots="" className="flex gap-2 max-[575px]:hidden">
          {MASCOTS.map((name) => (
            <span key={name} title={name}>
              <MascotAvatar name={name} size={40} />
            </span>
          ))}
        </div>
      </div>

      {org !== null && (
        <div
          role="tablist"
          aria-label="Marketplace views"
          className="flex gap-4 border-b border-line"
        >
          <button
            type="button"
            role="tab"
            aria-selected={view === "browse"}
            className={underlineTabClass(view === "browse")}
            onClick={() => setQuery("tab", null)}
          >
            Browse
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={view === "mine"}
            className={underlineTabClass(view === "mine")}
            onClick={() => setQuery("tab", "mine")}
          >
            {`${org.name}'s templates`}
          </button>
        </div>
      )}

      {view === "mine" ? (
        <MineList author={author} />
      ) : (
        <BrowseList category={category} tag={tag} onQuery={setQuery} />
      )}
    </section>
  );
}
