/**
 * The Lounge's five sounds in three sets, rendered from notes into mono samples at 44100 Hz: struck notes
 * with partials (wood, glass), frequency-modulated notes with a noise burst and a reverb (air), each then
 * normalised to a 0.5 peak with a 10 ms fade at the end. The same input gives the same samples every run.
 */
export const SAMPLE_RATE = 44100;
export const SOUND_SETS = ['wood', 'glass', 'air'] as const;
export const SOUND_NAMES = ['move', 'switch', 'confirm', 'back', 'open'] as const;
export type SoundSet = (typeof SOUND_SETS)[number];
export type SoundName = (typeof SOUND_NAMES)[number];

export const NOISE_SEED = 625341585;
const PEAK = 0.5;
const FADE_SAMPLES = 441;

const pitch = (n: number) => 440 * 2 ** (n / 12);
const C5 = pitch(3);
const E5 = pitch(7);
const G5 = pitch(10);
const C6 = pitch(15);
const E6 = pitch(19);
const G6 = pitch(22);
const B6 = pitch(26);
const C7 = pitch(27);
const E7 = pitch(31);

interface Note {
  at: number;
  freq: number;
  decay: number;
  gain?: number;
  attack?: number;
}

interface SoundRecipe {
  duration: number;
  notes: Note[];
  /** Reverb mix of the air set. */
  mix?: number;
}

const note = (at: number, freq: number, decay: number, gain = 1): Note => ({ at, freq, decay, gain });
const arpeggio = (freqs: number[], step: number, decay: number, gains: number[]): Note[] =>
  freqs.map((freq, i) => note(i * step, freq, decay, gains[i]));

const RECIPES: Record<SoundSet, Record<SoundName, SoundRecipe>> = {
  wood: {
    move: { duration: 0.15, notes: [note(0, G5, 0.05)] },
    switch: { duration: 0.22, notes: [note(0, E5, 0.06, 0.8), note(0.035, G5, 0.07)] },
    confirm: { duration: 0.55, notes: [note(0, C5, 0.2), note(0.03, E5, 0.18, 0.8), note(0.06, G5, 0.2, 0.8)] },
    back: { duration: 0.28, notes: [note(0, G5, 0.07), note(0.05, C5, 0.1, 0.9)] },
    open: { duration: 0.55, notes: arpeggio([C5, E5, G5, C6], 0.04, 0.15, [0.7, 0.78, 0.86, 0.94]) },
  },
  glass: {
    move: { duration: 0.12, notes: [note(0, C7, 0.035)] },
    switch: { duration: 0.2, notes: [note(0, G6, 0.05, 0.7), note(0.03, C7, 0.06)] },
    confirm: { duration: 0.45, notes: [note(0, C6, 0.18), note(0.012, G6, 0.16, 0.7), note(0.024, C7, 0.14, 0.5)] },
    back: { duration: 0.25, notes: [note(0, G6, 0.06), note(0.045, C6, 0.08, 0.8)] },
    open: { duration: 0.5, notes: arpeggio([C6, E6, G6, C7], 0.035, 0.14, [0.6, 0.72, 0.84, 0.96]) },
  },
  air: {
    move: { duration: 0.25, notes: [{ ...note(0, B6, 0.05), attack: 0.004 }], mix: 0.25 },
    switch: { duration: 0.4, notes: [note(0, E6, 0.08, 0.7), note(0.04, B6, 0.09)], mix: 0.35 },
    confirm: { duration: 0.75, notes: [note(0, E6, 0.3), note(0.02, B6, 0.28, 0.6)], mix: 0.35 },
    back: { duration: 0.45, notes: [note(0, B6, 0.08), note(0.05, E6, 0.12, 0.8)], mix: 0.35 },
    open: { duration: 0.8, notes: arpeggio([E6, G6, B6, E7], 0.05, 0.2, [0.5, 0.62, 0.74, 0.86]), mix: 0.35 },
  },
};

const PARTIALS: Record<'wood' | 'glass', ReadonlyArray<[ratio: number, amp: number]>> = {
  glass: [
    [1, 1],
    [2.76, 0.25],
    [5.4, 0.08],
  ],
  wood: [
    [1, 1],
    [3.93, 0.35],
    [9.2, 0.06],
  ],
};

export function envelope(t: number, attack: number, decay: number): number {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return Math.exp(-(t - attack) / decay);
}

/** The noise generator's values in order from the seed: each step's state scaled to −1 … 1. */
export function* noiseValues(): Generator<number> {
  let s = NOISE_SEED;
  for (;;) {
    // Math.imul keeps the product exact in 32 bits; a plain multiply would lose the low bits past 2^53.
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    yield (s / 4294967295) * 2 - 1;
  }
}

function addStruck(out: Float32Array, n: Note, partials: ReadonlyArray<[number, number]>): void {
  const attack = n.attack ?? 0.002;
  const gain = n.gain ?? 1;
  const first = Math.floor(n.at * SAMPLE_RATE);
  // After the attack each partial's envelope falls by a constant factor per sample: one multiply instead
  // of an exp, equal to exp(−(t − attack)/decay) far below the 32-bit samples' precision.
  const decays = partials.map(([ratio]) => n.decay / Math.sqrt(ratio));
  const steps = decays.map((d) => Math.exp(-1 / (SAMPLE_RATE * d)));
  const levels: Array<number | null> = partials.map(() => null);
  for (let i = first; i < out.length; i++) {
    const t = i / SAMPLE_RATE - n.at;
    let sum = 0;
    for (let p = 0; p < partials.length; p++) {
      const [ratio, amp] = partials[p]!;
      let env: number;
      if (t < attack) {
        env = envelope(t, attack, decays[p]!);
      } else {
        const level = levels[p] ?? null;
        env = level === null ? envelope(t, attack, decays[p]!) : level * steps[p]!;
        levels[p] = env;
      }
      sum += amp * Math.sin(2 * Math.PI * n.freq * ratio * t) * env;
    }
    out[i]! += gain * sum;
  }
}

function addModulated(out: Float32Array, n: Note): void {
  const attack = n.attack ?? 0.006;
  const gain = n.gain ?? 1;
  for (let i = 0; i < out.length; i++) {
    const t = i / SAMPLE_RATE - n.at;
    const index = 2.2 * Math.exp(-t / (n.decay * 0.35));
    const phase = 2 * Math.PI * n.freq * t + index * Math.sin(2 * Math.PI * n.freq * 1.4 * t);
    out[i]! += gain * envelope(t, attack, n.decay) * Math.sin(phase);
  }
}

export function addNoise(out: Float32Array, start: number, gain: number, decay: number, cutoff: number): void {
  const c = Math.exp((-2 * Math.PI * cutoff) / SAMPLE_RATE);
  let s = NOISE_SEED;
  let y = 0;
  for (let i = Math.floor(start * SAMPLE_RATE); i < out.length; i++) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    y = y * c + ((s / 4294967295) * 2 - 1) * (1 - c);
    const t = i / SAMPLE_RATE - start;
    out[i]! += y * gain * Math.exp(-t / decay);
  }
}

const COMB_DELAYS = [1557, 1617, 1491, 1422];
const ALLPASS_DELAYS = [225, 556];

/** Four parallel combs, then two all-pass stages, added to the dry signal in place. */
export function applyReverb(out: Float32Array, mix: number): void {
  const combs = COMB_DELAYS.map((d) => ({ line: new Float32Array(d), at: 0 }));
  const passes = ALLPASS_DELAYS.map((d) => ({ line: new Float32Array(d), at: 0 }));
  for (let i = 0; i < out.length; i++) {
    const dry = out[i]!;
    let sum = 0;
    for (const comb of combs) {
      const old = comb.line[comb.at]!;
      comb.line[comb.at] = dry + old * 0.78;
      comb.at = (comb.at + 1) % comb.line.length;
      sum += old;
    }
    let x = sum / combs.length;
    for (const pass of passes) {
      const b = pass.line[pass.at]!;
      pass.line[pass.at] = x + b * 0.5;
      pass.at = (pass.at + 1) % pass.line.length;
      x = b - x * 0.5;
    }
    out[i] = dry + x * mix;
  }
}

export function finish(out: Float32Array): void {
  let peak = 0;
  for (const v of out) peak = Math.max(peak, Math.abs(v));
  if (peak !== 0) {
    const scale = PEAK / peak;
    for (let i = 0; i < out.length; i++) out[i]! *= scale;
  }
  const fade = Math.min(out.length, FADE_SAMPLES);
  for (let k = 0; k < fade; k++) out[out.length - 1 - k]! *= k / FADE_SAMPLES;
}

export function soundLength(set: SoundSet, name: SoundName): number {
  return Math.ceil(RECIPES[set][name].duration * SAMPLE_RATE);
}

export function renderSound(set: SoundSet, name: SoundName): Float32Array {
  const recipe = RECIPES[set][name];
  const out = new Float32Array(soundLength(set, name));
  if (set === 'air') {
    for (const n of recipe.notes) addModulated(out, n);
    addNoise(out, 0, 0.05, 0.03, 6000);
    applyReverb(out, recipe.mix ?? 0.35);
  } else {
    for (const n of recipe.notes) {
      addStruck(out, n, PARTIALS[set]);
      if (set === 'wood') addNoise(out, n.at, 0.35 * (n.gain ?? 1), 0.004, 2500);
    }
  }
  finish(out);
  return out;
}
