import { describe, expect, it } from "vitest";
import {
  isExternalWhatsAppSender,
  isWhatsAppSenderId,
  senderName,
  whatsAppSenderName,
} from "./whatsAppSender";

describe("WhatsApp senders", () => {
  it.each<[unknown, boolean]>([
    ["wa-0123456789abcdef", true],
    ["wa-0123456789ABCDEF", false],
    ["wa-0123456789abcde", false],
    ["wa-0123456789abcdef0", false],
    ["xwa-0123456789abcdef", false],
    [42, false],
    [undefined, false],
  ])("isWhatsAppSenderId(%j) = %s", (id, ok) => {
    expect(isWhatsAppSenderId(id)).toBe(ok);
  });

  const customer = {
    sender: "wa-0123456789abcdef",
    sender_kind: "external",
    sender_name: "  Marta  ",
  };

  it("takes only external senders with a WhatsApp id as customers", () => {
    expect(isExternalWhatsAppSender(customer)).toBe(true);
    expect(isExternalWhatsAppSender({ ...customer, sender_kind: "user" })).toBe(false);
    expect(isExternalWhatsAppSender({ ...customer, sender: "agent-1" })).toBe(false);
  });

  it.each<[unknown, string]>([
    ["  Marta  ", "Marta"],
    ["", "WhatsApp"],
    ["   ", "WhatsApp"],
    [undefined, "WhatsApp"],
    ["é".repeat(70), "é".repeat(64)],
    ["😀".repeat(70), "😀".repeat(64)],
  ])("the name of %j is %j", (name, shown) => {
    expect(whatsAppSenderName({ ...customer, sender_name: name })).toBe(shown);
  });

  it("names customers by their own name and everyone else by the fallback", () => {
    expect(senderName(customer, "Someone")).toBe("Marta");
    expect(
      senderName({ sender: "agent-1", sender_kind: "user", sender_name: "Bot" }, "Reviewer"),
    ).toBe("Reviewer");
  });
});
