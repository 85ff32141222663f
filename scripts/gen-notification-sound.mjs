#!/usr/bin/env node
// Writes web/public/notif.mp3, the short chime of mention notifications: two
// soft sine tones (E6 then A6) with a quick attack and an exponential decay,
// synthesised here and encoded by the `lame` command (Debian package "lame").
// Run: node scripts/gen-notification-sound.mjs
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const RATE = 44100;
const TONES = [
  { freq: 1318.5, start: 0, length: 0.22 },
  { freq: 1760.0, start: 0.11, length: 0.32 },
];
const TOTAL = 0.45;

const samples = new Float64Array(Math.round(TOTAL * RATE));
for (const tone of TONES) {
  const first = Math.round(tone.start * RATE);
  const count = Math.round(tone.length * RATE);
  for (let i = 0; i < count && first + i < samples.length; i += 1) {
    const t = i / RATE;
    const attack = Math.min(1, t / 0.006);
    const decay = Math.exp(-t / (tone.length / 4));
    // A little of the octave above keeps it bell-like rather than a bare beep.
    const wave =
      Math.sin(2 * Math.PI * tone.freq * t) + 0.2 * Math.sin(4 * Math.PI * tone.freq * t);
    samples[first + i] += 0.35 * attack * decay * wave;
  }
}

const pcm = Buffer.alloc(44 + samples.length * 2);
pcm.write("RIFF", 0);
pcm.writeUInt32LE(36 + samples.length * 2, 4);
pcm.write("WAVEfmt ", 8);
pcm.writeUInt32LE(16, 16);
pcm.writeUInt16LE(1, 20); // PCM
pcm.writeUInt16LE(1, 22); // mono
pcm.writeUInt32LE(RATE, 24);
pcm.writeUInt32LE(RATE * 2, 28);
pcm.writeUInt16LE(2, 32);
pcm.writeUInt16LE(16, 34);
pcm.write("data", 36);
pcm.writeUInt32LE(samples.length * 2, 40);
samples.forEach((s, i) =>
  pcm.writeInt16LE(Math.round(Math.max(-1, Math.min(1, s)) * 32767), 44 + i * 2),
);

const dir = mkdtempSync(join(tmpdir(), "notif-"));
try {
  const wav = join(dir, "notif.wav");
  writeFileSync(wav, pcm);
  const out = fileURLToPath(new URL("../web/public/notif.mp3", import.meta.url));
  execFileSync("lame", ["--quiet", "-m", "m", "-b", "64", "--noreplaygain", wav, out]);
  console.log(`wrote ${out}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
