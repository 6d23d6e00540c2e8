/** A stand-in audio context for the page's sound playback in tests. */
import { resetSounds } from '../sound/playback';

/** Just enough of an audio context to see buffers made, sources started and the gain set. */
export class FakeAudio {
  currentTime = 0;
  state: 'running' | 'suspended' = 'suspended';
  resumed = 0;
  started = 0;
  buffers = 0;
  readonly gainNode = { gain: { value: -1 }, connect: () => {} };
  readonly destination = {};
  createGain() {
    return this.gainNode;
  }
  createBuffer(_channels: number, length: number, rate: number) {
    this.buffers += 1;
    const data = new Float32Array(length);
    return { length, sampleRate: rate, getChannelData: () => data };
  }
  createBufferSource() {
    return { buffer: null, connect: () => {}, start: () => (this.started += 1) };
  }
  resume() {
    this.resumed += 1;
    this.state = 'running';
    return Promise.resolve();
  }
}

/** Makes the page's sounds play into a new stand-in context. */
export function withFakeAudio() {
  const audio = new FakeAudio();
  resetSounds(() => audio as unknown as AudioContext);
  return audio;
}
