// The browse list of published templates, page by page: a filter change
// clears it and loads the first page; "Show more" asks from the number
// loaded and appends only templates not shown yet. An answer for an older
// filter is dropped.

import { BROWSE_PAGE_SIZE, appendUnseen, errorText } from "./templatePageRules";
import { marketplaceApi } from "./marketplaceApi";
import type { MarketplaceTemplate } from "./marketplaceRules";

export interface BrowseFilter {
  category: string | null;
  tag: string | null;
}

export interface BrowseSnapshot {
  templates: MarketplaceTemplate[];
  total: number;
  /** How many the pages held so far (the next page's offset). */
  loaded: number;
  loading: boolean;
  loadingMore: boolean;
  error: string | null;
  moreError: string | null;
}

const IDLE: BrowseSnapshot = {
  templates: [],
  total: 0,
  loaded: 0,
  loading: false,
  loadingMore: false,
  error: null,
  moreError: null,
};

export class MarketplaceBrowse {
  private snapshot = IDLE;
  private filter: BrowseFilter = { category: null, tag: null };
  private generation = 0;
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): BrowseSnapshot => this.snapshot;

  private set(patch: Partial<BrowseSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    for (const listener of this.listeners) listener();
  }

  private query(offset?: number) {
    return {
      ...(this.filter.category ? { category: this.filter.category } : {}),
      ...(this.filter.tag ? { tags: [this.filter.tag] } : {}),
      limit: BROWSE_PAGE_SIZE,
      ...(offset !== undefined ? { offset } : {}),
    };
  }

  /** Clears the list and loads the first page for `filter`. */
  async load(filter: BrowseFilter): Promise<void> {
    this.filter = filter;
    const generation = ++this.generation;
    this.set({ ...IDLE, loading: true });
    try {
      const page = await marketplaceApi.list(this.query());
      if (generation !== this.generation) return;
      this.set({
        templates: page.templates,
        total: page.total,
        loaded: page.templates.length,
        loading: false,
      });
    } catch (error) {
      if (generation !== this.generation) return;
      this.set({ loading: false, error: errorText(error, "Failed to load the marketplace") });
    }
  }

  /** The next page, from the number loaded. */
  async more(): Promise<void> {
    const { loaded, total, loading, loadingMore } = this.snapshot;
    if (loading || loadingMore || loaded >= total) return;
    const generation = this.generation;
    this.set({ loadingMore: true, moreError: null });
    try {
      const page = await marketplaceApi.list(this.query(loaded));
      if (generation !== this.generation) return;
      this.set({
        templates: appendUnseen(this.snapshot.templates, page.templates),
        loaded: this.snapshot.loaded + page.templates.length,
        total: page.total,
        loadingMore: false,
      });
    } catch (error) {
      if (generation !== this.generation) return;
      this.set({ loadingMore: false, moreError: "Failed to load more" });
    }
  }

  /** Drops whatever is still on its way. */
  stop(): void {
    this.generation += 1;
  }
}
