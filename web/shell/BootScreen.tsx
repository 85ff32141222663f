import { BrandMark } from "../ui/BrandMark";
import { PageLoader } from "../ui/MascotLoader";

export default function BootScreen() {
  return (
    <main
      className="flex min-h-screen flex-col items-center justify-center gap-6 text-ink"
      data-ready="1"
    >
      <BrandMark size={36} />
      <PageLoader label="Your team workspace is starting." />
    </main>
  );
}
