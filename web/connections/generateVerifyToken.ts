// The verify token Meta echoes when it checks the callback address: 24
// characters of A-Z, a-z and 0-9 from cryptographically random bytes. Bytes
// of 248 and above are skipped, so that every character is equally likely
// (248 is the largest multiple of 62 that fits a byte).

export const VERIFY_TOKEN_LENGTH = 24;

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const BATCH = 48;
const LIMIT = 248;

export type ByteSource = (bytes: Uint8Array) => void;

const cryptoBytes: ByteSource = (bytes) => {
  crypto.getRandomValues(bytes);
};

export function generateVerifyToken(fill: ByteSource = cryptoBytes): string {
  let token = "";
  const bytes = new Uint8Array(BATCH);
  while (token.length < VERIFY_TOKEN_LENGTH) {
    fill(bytes);
    for (const byte of bytes) {
      if (byte >= LIMIT) continue;
      token += ALPHABET[byte % ALPHABET.length];
      if (token.length === VERIFY_TOKEN_LENGTH) break;
    }
  }
  return token;
}
