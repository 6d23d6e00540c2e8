// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  addNoise,
  applyReverb,
  envelope,
  noiseValues,
  renderSound,
  SAMPLE_RATE,
  SOUND_NAMES,
  SOUND_SETS,
  type SoundName,
  type SoundSet,
} from './synth';

const durations: Record<SoundSet, Record<SoundName, number>> = {
  wood: { move: 0.15, switch: 0.22, confirm: 0.55, back: 0.28, open: 0.55 },
  glass: { move: 0.12, switch: 0.2, confirm: 0.45, back: 0.25, open: 0.5 },
  air: { move: 0.25, switch: 0.4, confirm: 0.75, back: 0.45, open: 0.8 },
};

describe('rendered sounds', () => {
  const all = SOUND_SETS.flatMap((set) => SOUND_NAMES.map((name) => [set, name] as const));

  it.each(all)('%s %s: ceil(duration × 44100) samples, a 0.5 peak, silent last sample', (set, name) => {
    const samples = renderSound(set, name);
    expect(samples.length).toBe(Math.ceil(durations[set][name] * SAMPLE_RATE));
    let peak = 0;
    for (const v of samples) peak = Math.max(peak, Math.abs(v));
    expect(peak).toBe(0.5);
    expect(Math.abs(samples[samples.length - 1]!)).toBe(0);
    expect(samples.every(Number.isFinite)).toBe(true);
  });

  it('renders the same samples every run', () => {
    expect(renderSound('wood', 'confirm')).toEqual(renderSound('wood', 'confirm'));
    expect(renderSound('air', 'open')).toEqual(renderSound('air', 'open'));
  });

  it('measures a later note from its own start (glass "back", second note at 45 ms)', () => {
    // The reference: both notes with t counted from each note's start, the glass partials, then the finish.
    const partials = [
      [1, 1],
      [2.76, 0.25],
      [5.4, 0.08],
    ];
    const notes = [
      { at: 0, freq: 440 * 2 ** (22 / 12), decay: 0.06, gain: 1 },
      { at: 0.045, freq: 440 * 2 ** (15 / 12), decay: 0.08, gain: 0.8 },
    ];
    const n = Math.ceil(0.25 * SAMPLE_RATE);
    const ref = new Float64Array(n);
    for (const note of notes) {
      for (let i = Math.floor(note.at * SAMPLE_RATE); i < n; i++) {
        const t = i / SAMPLE_RATE - note.at;
        for (const [ratio, amp] of partials) {
          ref[i]! +=
            note.gain *
            amp! *
            Math.sin(2 * Math.PI * note.freq * ratio! * t) *
            envelope(t, 0.002, note.decay / Math.sqrt(ratio!));
        }
      }
    }
    const peak = ref.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    const got = renderSound('glass', 'back');
    for (const i of [10, 1984, 1985, 2000, 3000, 6000]) {
      expect(got[i]).toBeCloseTo((ref[i]! * 0.5) / peak, 5);
    }
  });
});

describe('noise', () => {
  it('follows s ← (s × 1664525 + 1013904223) mod 2^32 from the seed 625341585', () => {
    let s = 625341585n;
    const expected: number[] = [];
    for (let i = 0; i < 5; i++) {
      s = (s * 1664525n + 1013904223n) % 4294967296n;
      expected.push((Number(s) / 4294967295) * 2 - 1);
    }
    const values = noiseValues();
    expect(Array.from({ length: 5 }, () => values.next().value)).toEqual(expected);
  });

  it('starts afresh at each burst, timed from the burst\u2019s own start', () => {
    const early = new Float32Array(2000);
    const late = new Float32Array(2000);
    addNoise(early, 0, 0.35, 0.004, 2500);
    addNoise(late, 441 / SAMPLE_RATE, 0.35, 0.004, 2500);
    expect(Array.from(late.subarray(0, 441)).every((v) => v === 0)).toBe(true);
    expect(Array.from(late.subarray(441, 941))).toEqual(Array.from(early.subarray(0, 500)));
    expect(early[0]).not.toBe(0);
  });
});

describe('reverb', () => {
  it('fed an impulse, its wet part is silent until sample 1422 (the shortest comb) and not after', () => {
    const samples = new Float32Array(4000);
    samples[0] = 1;
    applyReverb(samples, 1);
    expect(samples[0]).toBe(1);
    expect(Array.from(samples.subarray(1, 1422)).every((v) => v === 0)).toBe(true);
    // 0.25 from the comb average, −0.125 out of the first stage, 0.0625 out of the second.
    expect(samples[1422]).toBeCloseTo(0.0625, 6);
    expect(Array.from(samples.subarray(1422, 2000)).some((v) => v !== 0)).toBe(true);
  });
});
