import { PRODUCT_NAME } from "../core/buildSettings";

export default function BootScreen() {
  return (
    <main className="boot-screen" data-ready="1">
      <h1>{PRODUCT_NAME}</h1>
      <p>Your team workspace is starting.</p>
    </main>
  );
}
