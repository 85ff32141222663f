// The object store: uploads are PUT to a pre-signed address with the headers
// the engine handed out; downloads use signed addresses that expire.

import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";
import type { Reply, Router } from "../http";
import type { Service } from "../service";

interface StoredObject {
  contentType: string;
  bytes: Buffer;
}

export class ObjectStore {
  origin = "";
  readonly objects = new Map<string, StoredObject>();
  /** What each pending upload must be sent with. */
  readonly expected = new Map<string, { contentType: string; maxSize: number }>();
  private readonly secret = randomBytes(32);

  constructor(readonly ttlMs: number) {}

  private signature(method: string, key: string, expires: number): string {
    return createHmac("sha256", this.secret).update(`${method}\n${key}\n${expires}`).digest("hex");
  }

  signedUrl(
    method: "PUT" | "GET",
    key: string,
    ttlMs = this.ttlMs,
  ): { url: string; expiresAt: number } {
    const expires = Date.now() + ttlMs;
    const sig = this.signature(method, key, expires);
    return {
      url: `${this.origin}/o/${encodeURIComponent(key)}?expires=${expires}&sig=${sig}`,
      expiresAt: expires,
    };
  }

  /** "ok", "expired" or "invalid" for a request's signature. */
  verify(method: string, key: string, query: URLSearchParams): "ok" | "expired" | "invalid" {
    const expires = Number(query.get("expires"));
    const sig = query.get("sig") ?? "";
    const want = this.signature(method, key, expires);
    if (sig.length !== want.length || !timingSafeEqual(Buffer.from(sig), Buffer.from(want))) {
      return "invalid";
    }
    return Date.now() > expires ? "expired" : "ok";
  }
}

function refusal(check: "expired" | "invalid"): Reply {
  return {
    status: 403,
    text: check === "expired" ? "Request has expired" : "Signature does not match",
  };
}

export function registerStore(router: Router, svc: Service): void {
  router.put("/o/:key", (ctx) => {
    const store = svc.store;
    const key = ctx.params.key!;
    const check = store.verify("PUT", key, ctx.query);
    if (check !== "ok") return refusal(check);
    const want = store.expected.get(key);
    if (!want) return { status: 404, text: "No such upload" };
    const type = ctx.headers["content-type"] ?? "";
    if (type !== want.contentType)
      return { status: 400, text: "Content-Type does not match the signed upload" };
    if (ctx.rawBody.length > want.maxSize)
      return { status: 400, text: "Body is larger than the signed upload" };
    store.objects.set(key, { contentType: type, bytes: Buffer.from(ctx.rawBody) });
    return { status: 200, headers: { ETag: `"${ctx.rawBody.length}"` } };
  });

  router.get("/o/:key", (ctx) => {
    const store = svc.store;
    const key = ctx.params.key!;
    const check = store.verify("GET", key, ctx.query);
    if (check !== "ok") return refusal(check);
    const object = store.objects.get(key);
    if (!object) return { status: 404, text: "No such object" };
    ctx.tookOver = true;
    ctx.res.writeHead(200, {
      ...svc.cors(ctx.req),
      "Content-Type": object.contentType,
      "Content-Length": String(object.bytes.length),
      "Cache-Control": "private, max-age=60",
    });
    ctx.res.end(object.bytes);
    return undefined;
  });
}
