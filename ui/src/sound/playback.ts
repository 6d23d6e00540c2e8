/**
 * Sound playback for the whole page: one audio context and master gain made on first need and kept for
 * the page's life, the five buffers of the current set rendered once per set, and a minimum gap per sound
 * measured on the audio clock. Without Web Audio every call is silent.
 */
import { renderSound, SAMPLE_RATE, SOUND_NAMES, SOUND_SETS, type SoundName, type SoundSet } from './synth';

const MIN_GAP_S: Record<SoundName, number> = { move: 0.04, switch: 0.07, confirm: 0.05, back: 0.05, open: 0.05 };

/** Makes the page's audio context; none when the web view has no Web Audio. */
export type ContextFactory = () => AudioContext | null;

function browserContext(): AudioContext | null {
  return typeof AudioContext === 'function' ? new AudioContext() : null;
}

interface SoundState {
  makeContext: ContextFactory;
  set: SoundSet;
  volume: number;
  context: AudioContext | null;
  gain: GainNode | null;
  buffers: Map<SoundName, AudioBuffer> | null;
  lastStart: Map<SoundName, number>;
}

const state: SoundState = {
  makeContext: browserContext,
  set: 'wood',
  volume: 0.6,
  context: null,
  gain: null,
  buffers: null,
  lastStart: new Map(),
};

export function asSoundSet(value: string | undefined): SoundSet {
  return (SOUND_SETS as readonly string[]).includes(value ?? '') ? (value as SoundSet) : 'wood';
}

export function prepareSounds(set: SoundSet): void {
  if (state.buffers !== null && state.set === set) return;
  if (state.context === null) {
    const context = state.makeContext();
    if (context === null) return;
    state.context = context;
    state.gain = context.createGain();
    state.gain.gain.value = state.volume;
    state.gain.connect(context.destination);
  }
  state.set = set;
  const buffers = new Map<SoundName, AudioBuffer>();
  for (const name of SOUND_NAMES) {
    const samples = renderSound(set, name);
    const buffer = state.context.createBuffer(1, samples.length, SAMPLE_RATE);
    buffer.getChannelData(0).set(samples);
    buffers.set(name, buffer);
  }
  state.buffers = buffers;
}

export function setSoundVolume(volume: number): void {
  state.volume = volume;
  if (state.gain !== null) state.gain.gain.value = volume;
}

export function playSound(name: SoundName): void {
  const { context, gain, buffers } = state;
  if (state.volume <= 0 || context === null || gain === null || buffers === null) return;
  const buffer = buffers.get(name);
  if (!buffer) return;
  const now = context.currentTime;
  const last = state.lastStart.get(name);
  if (last !== undefined && now - last < MIN_GAP_S[name]) return;
  state.lastStart.set(name, now);
  if (context.state === 'suspended') void context.resume().catch(() => {});
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(gain);
  source.start();
}

/** Starts the page's sound state over with another context maker; for tests, which run many page lives. */
export function resetSounds(makeContext: ContextFactory = browserContext): void {
  state.makeContext = makeContext;
  state.set = 'wood';
  state.volume = 0.6;
  state.context = null;
  state.gain = null;
  state.buffers = null;
  state.lastStart = new Map();
}
