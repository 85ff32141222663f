// Frame times of a benchmark page: the time between animation frames while
// recording is on.

const frames: number[] = [];
let recording = false;
let lastFrame = 0;

const tick = (t: number) => {
  if (recording && lastFrame > 0) frames.push(t - lastFrame);
  lastFrame = t;
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);

export const frameTimes = {
  start(): void {
    frames.length = 0;
    recording = true;
  },
  /** Stops recording; answers the frame times since start(). */
  stop(): number[] {
    recording = false;
    return [...frames];
  },
  get recording(): boolean {
    return recording;
  },
};
