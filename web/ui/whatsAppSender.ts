// Senders of WhatsApp customer messages: external ids "wa-" plus 16 hex digits.

/** The fields of an entry that name its sender. */
export interface SenderFields {
  sender?: unknown;
  sender_kind?: unknown;
  sender_name?: unknown;
}

const WHATSAPP_ID = /^wa-[0-9a-f]{16}$/;

export function isWhatsAppSenderId(id: unknown): boolean {
  return typeof id === "string" && WHATSAPP_ID.test(id);
}

export function isExternalWhatsAppSender(entry: SenderFields): boolean {
  return entry.sender_kind === "external" && isWhatsAppSenderId(entry.sender);
}

/** The customer's own name (at most 64 code points), else "WhatsApp". */
export function whatsAppSenderName(entry: SenderFields): string {
  const name = typeof entry.sender_name === "string" ? entry.sender_name.trim() : "";
  if (name === "") return "WhatsApp";
  return Array.from(name).slice(0, 64).join("");
}

export function senderName(entry: SenderFields, fallback: string): string {
  return isExternalWhatsAppSender(entry) ? whatsAppSenderName(entry) : fallback;
}
