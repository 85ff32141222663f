// Stands in for the signed-in frame until it exists: the product mark and
// the member's organisation.

import { useAuthState } from "../core/AuthProvider";
import { BrandMark } from "../ui/BrandMark";

export function DashboardPlaceholder() {
  const { org } = useAuthState();
  return (
    <main
      className="flex min-h-[calc(100*var(--vh))] flex-col items-center justify-center gap-4 bg-(--bg-base) text-ink"
      data-ready="1"
    >
      <BrandMark size={36} />
      {org?.name ? <p className="text-lg font-semibold">{org.name}</p> : null}
    </main>
  );
}
