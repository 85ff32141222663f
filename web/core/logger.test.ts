import { describe, expect, it, vi } from "vitest";
import { logger } from "./logger";

describe("logger", () => {
  it.each(["info", "warn", "error"] as const)(
    "%s prints the tag in brackets, the message and the values",
    (level) => {
      const out = vi.spyOn(console, level).mockImplementation(() => {});
      const reason = new Error("boom");
      logger[level]("idb-cache", "open failed, running without the cache:", reason);
      expect(out).toHaveBeenCalledWith(
        "[idb-cache] open failed, running without the cache:",
        reason,
      );
    },
  );

  it("debug prints nothing", () => {
    const outs = (["debug", "log", "info", "warn", "error"] as const).map((level) =>
      vi.spyOn(console, level).mockImplementation(() => {}),
    );
    logger.debug("idb-cache", "anything", 1);
    for (const out of outs) expect(out).not.toHaveBeenCalled();
  });
});
